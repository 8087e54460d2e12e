/*
 * Shows one contact as a card that can be viewed and edited, leaving most of the work to a helper
 * and a table data source that the constructor wires together. Change callbacks from the database
 * handle arrive here and go either straight to the helper or, during editing, into a sender that
 * holds them back. Ending an edit saves first and then releases the held messages, after a short
 * timer if the end is animated. The handle has to be changed through setKinroll, which moves the
 * callback registrations with it. State restoration finds the person again by record identifier
 * and compares the stored name.
 */
#include "KRPersonViewController_Legacy.h"

#include "KRAuviContactContextProvider.h"
#include "KRCardContentProvider.h"
#include "KRCustomAppearanceProvider.h"
#include "KRDelayedNotificationSender.h"
#include "KRFrameworkBundles.h"
#include "KRPeoplePickerNavigationController.h"
#include "KRPersonTableViewActionsDelegate.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonTableViewLinkingDelegate.h"
#include "KRStyleProviderProtocol.h"

#include "Base/Format.h"
#include "Base/Log.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "Toolkit/Application.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"

using base::Ref;
using base::RefPtr;

namespace {

constexpr const char* kRestorationIdentifier = "PeoplePickerPersonRestorationIdentifier";
constexpr const char* kRestorationClass = "KRPersonViewController_Legacy";
// Both keys are written by encodeRestorableStateWithCoder and read by
// viewControllerWithRestorationIdentifierPath_coder. Changing one loses that setting from state
// already saved.
constexpr const char* kShowLinkingUIKey = "kKRDisplayedPersonShowLinkingUI";
constexpr const char* kShowLinkedPeopleKey = "kKRDisplayedPersonShowLinkedPeople";
constexpr const char* kEditAnimationTimerTag = "editAnimation";
// How long change messages stay held after an animated end of editing.
constexpr double kEditAnimationDelay = 0.3;

// The lambda converts the card pointer to the base type the registry expects; a null result stays
// null and means that nothing is restored.
const bool kRestorationRegistered = [] {
    tk::ViewController::registerRestorationClass(
        kRestorationClass, [](const std::vector<std::string>& path, tk::StateRestorationCoder& coder) {
            return RefPtr<tk::ViewController>(
                KRPersonViewController_Legacy::viewControllerWithRestorationIdentifierPath_coder(path, coder));
        });
    return true;
}();

// Gives nothing when the property holds no text. The text is copied out because the value it lives
// in ends with this function.
std::optional<std::string> stringValue(KRRecordRef record, KRPropertyID property) {
    base::Value value = KRRecordCopyValue(record, property);
    if (const std::string* text = value.asString()) return *text;
    return std::nullopt;
}

}  // namespace

// ---- Making ----------------------------------------------------------------------------

Ref<KRPersonViewController_Legacy> KRPersonViewController_Legacy::initWithFormfileName_bundle_kinroll_style(
    const std::optional<std::string>&, base::Bundle*, KRKinrollRef kinroll, int64_t style) {
    // The form file name and the bundle are accepted but have no effect; only the handle and the
    // style reach the constructor.
    return base::adoptRef(new KRPersonViewController_Legacy(kinroll, style));
}

// The order of the steps matters: the helper gets its handle first, then the data source takes
// handle and style from the helper, and last the helper is given the data source and its linking
// delegate.
KRPersonViewController_Legacy::KRPersonViewController_Legacy(KRKinrollRef kinroll, int64_t style)
    : m_helper(KRPersonViewControllerHelper::initWithViewController_style(this, style)),
      m_dataSource(KRPersonTableViewDataSource::init()) {
    setTitle(KRLocalizedFrameworkString("INFO"));
    RefPtr<KRKinroll> handle = kinroll;
    // A caller without a handle gets a card with one of its own. The local reference keeps it
    // until the helper has been given it.
    if (!handle) handle = KRKinrollCreateWithOptionsAndPolicy(nullptr, 1);
    setKinroll(handle.get());
    setAllowsCancel(false);
    // External changes end up registered exactly once, whatever the flag starts as. If it was off,
    // setKinroll registered only the local callback and this adds the other; if it was on,
    // setKinroll registered both and this returns at once.
    setObservesExternalChanges(true);

    // Taken from the helper and not from the argument, which may have been null, so both objects
    // work on one handle.
    m_dataSource->setKinroll(m_helper->kinroll());
    m_dataSource->setDelegate(m_helper.ptr());
    m_dataSource->setStyleProvider(m_helper->styleProvider());
    m_helper->setLinkingDelegate(m_dataSource->linkingDelegate());
    m_helper->setDataSource(m_dataSource.ptr());

    // The notification blocks hold the card weakly. A strong reference would keep the card alive
    // as long as the centre keeps the block; with the weak one, a notification after the card's
    // end does nothing.
    base::WeakPtr<KRPersonViewController_Legacy> weak = this;
    auto& center = base::NotificationCenter::defaultCenter();
    m_willTerminateObserver =
        center.addObserver(tk::ApplicationWillTerminateNotification, nullptr, [weak](const base::Notification&) {
            if (RefPtr<KRPersonViewController_Legacy> strong = weak.get()) strong->saveChanges();
        });
    m_suspendObserver =
        center.addObserver(tk::ApplicationWillSuspendNotification, nullptr, [weak](const base::Notification&) {
            if (RefPtr<KRPersonViewController_Legacy> strong = weak.get()) strong->applicationWillSuspend();
        });
    m_resumeObserver =
        center.addObserver(tk::ApplicationDidResumeNotification, nullptr, [weak](const base::Notification&) {
            if (RefPtr<KRPersonViewController_Legacy> strong = weak.get()) strong->applicationDidResume();
        });

    // Only an undecided authorization leads to a request. The answer itself is ignored: granted or
    // refused, the card reloads as after an external change and its buttons are worked out again.
    if (KRKinrollGetAuthorizationStatus() == kKRAuthorizationStatusNotDetermined) {
        KRKinrollRequestAccessWithCompletion(nullptr, [weak](bool, RefPtr<KRError>) {
            // The completion need not arrive on the main thread, so the reload is moved there. The
            // weak pointer is resolved only when it runs, by which time the card may be gone.
            base::MainQueue::async([weak] {
                if (RefPtr<KRPersonViewController_Legacy> strong = weak.get()) strong->handleExternalChange();
            });
        });
    }
    setRestorationIdentifier(kRestorationIdentifier);
    setRestorationClass(kRestorationClass);
}

KRPersonViewController_Legacy::~KRPersonViewController_Legacy() {
    // The assistant only compares the identity it removes.
    svc::VoiceAssistant::get().removeContextProvider(this);
    // Held messages have the card as their target, so they are dropped here, not delivered.
    if (m_delayedNotifications) m_delayedNotifications->removeDelegate_andDeliverDelayedNotifications(this, false);
    m_delayedNotifications = nullptr;
    // Cancels what was scheduled with the card as its owner, which includes a pending edit
    // animation timer.
    base::RunLoop::main().cancelAll(this);
    // The handle stores a bare pointer to the card as callback context and may outlive it, so the
    // registrations have to go before the card does.
    if (KRKinrollRef handle = m_helper->existingKinroll()) unregisterCallbacks(handle);
    m_personViewDelegate = nullptr;
    m_dataSource->setDelegate(nullptr);
}

// ---- Handle and change callbacks --------------------------------------------------------

void KRPersonViewController_Legacy::kinrollChangedLocallyCallback(KRKinrollRef, const base::Dictionary* info,
                                                                  void* context) {
    // The context is the bare pointer passed at registration. It stays valid because setKinroll
    // and the destructor both unregister before the card or its handle goes away.
    auto* controller = static_cast<KRPersonViewController_Legacy*>(context);
    // Handling the change may make the host drop the card, so it is held until the callback has
    // finished.
    Ref keep(*controller);
    controller->_handleLocalChange(info);
}

void KRPersonViewController_Legacy::kinrollChangedExternallyCallback(KRKinrollRef, const base::Dictionary*,
                                                                     void* context) {
    auto* controller = static_cast<KRPersonViewController_Legacy*>(context);
    Ref keep(*controller);
    controller->handleExternalChange();
}

// Registration and removal name the same function and the same context, since that pair identifies
// the callback. A change on one side has to be made on the other.
void KRPersonViewController_Legacy::registerCallbacks(KRKinrollRef handle) {
    KRKinrollRegisterChangeCallback(handle, kinrollChangedLocallyCallback, this);
    if (m_observesExternalChanges)
        KRKinrollRegisterExternalChangeCallback(handle, kinrollChangedExternallyCallback, this);
}

void KRPersonViewController_Legacy::unregisterCallbacks(KRKinrollRef handle) {
    // Relies on the flag still having the value it had at registration. setObservesExternalChanges
    // keeps that true by adding or removing the external callback itself whenever the flag flips.
    if (m_observesExternalChanges)
        KRKinrollUnregisterExternalChangeCallback(handle, kinrollChangedExternallyCallback, this);
    KRKinrollUnregisterChangeCallback(handle, kinrollChangedLocallyCallback, this);
}

void KRPersonViewController_Legacy::setKinroll(KRKinrollRef kinroll) {
    KRKinrollRef old = m_helper->existingKinroll();
    // Setting the same handle again must not go on: the steps below would drop the held messages
    // for nothing.
    if (kinroll == old) return;
    // The old handle may go with the helper's reference.
    RefPtr<KRKinroll> keepOld = old;
    // The old handle loses its callbacks before the helper switches, so a change in it can no
    // longer reach a card that shows another database.
    if (old) unregisterCallbacks(old);
    m_helper->setKinroll(kinroll);
    if (kinroll) registerCallbacks(kinroll);
    // Messages held so far belong to the old handle. They are thrown away, and holding starts anew
    // so that an edit in progress stays undisturbed.
    if (isDelayingChangeNotifications()) {
        stopDelayingChangeNotificationsAndDeliverNow(false);
        startDelayingChangeNotifications();
    }
}

void KRPersonViewController_Legacy::setObservesExternalChanges(bool observes) {
    if (observes == m_observesExternalChanges) return;
    // Without a handle only the flag changes, and registerCallbacks acts on it when a handle
    // arrives. With one, just the external callback is added or removed; the local one stays as it
    // is.
    m_observesExternalChanges = observes;
    KRKinrollRef handle = m_helper->existingKinroll();
    if (!handle) return;
    if (observes) KRKinrollRegisterExternalChangeCallback(handle, kinrollChangedExternallyCallback, this);
    else KRKinrollUnregisterExternalChangeCallback(handle, kinrollChangedExternallyCallback, this);
}

void KRPersonViewController_Legacy::_handleLocalChange(const base::Dictionary* info) {
    if (isDelayingChangeNotifications()) {
        // The dictionary belongs to whoever raised the change and may be gone when the message is
        // delivered, so its contents are copied into the block. A null dictionary is remembered as
        // absent and handed on as null.
        std::optional<base::Dictionary> copy;
        if (info) copy = *info;
        // Duplicates are allowed because each local change brings its own information; merging two
        // would lose one of them.
        m_delayedNotifications->addDelayedNotification_withInfo_allowDuplicateNotification(
            KRInvocation::invocationWithTarget_selector_call(*this, "kinrollChangedLocally:",
                                                             [copy](KRPersonViewController_Legacy& controller) {
                                                                 controller.m_helper->kinrollChangedLocally(
                                                                     copy ? &*copy : nullptr);
                                                             }),
            nullptr, true);
        return;
    }
    m_helper->kinrollChangedLocally(info);
}

bool KRPersonViewController_Legacy::handleExternalChange() {
    bool stays;
    if (isDelayingChangeNotifications()) {
        // During editing the work is split: the people data is brought up to date at once, so the
        // return value is current, while the table update waits so that rows do not move under the
        // user.
        stays = m_helper->updatePeopleDataForExternalChange();
        m_delayedNotifications->addDelayedNotification(KRInvocation::invocationWithTarget_selector_call(
            *this, "_updateTableDataForExternalChange",
            [](KRPersonViewController_Legacy& controller) { controller.m_helper->updateTableDataForExternalChange(); }));
    } else {
        stays = m_helper->updateAllDataForExternalChange();
    }
    // The external change may have altered whether the card is read-only or the database
    // available, and the Edit button depends on both.
    updateNavigationButtons();
    return stays;
}

// ---- Holding back ------------------------------------------------------------------------

bool KRPersonViewController_Legacy::isDelayingChangeNotifications() const {
    // The sender stays in place once it has been made, so its existence says nothing; being among
    // its delegates is what marks the card as holding.
    return m_delayedNotifications && m_delayedNotifications->containsDelegate(this);
}

void KRPersonViewController_Legacy::startDelayingChangeNotifications() {
    if (!m_delayedNotifications) m_delayedNotifications = KRDelayedNotificationSender::create();
    m_delayedNotifications->addDelegate(this);
}

void KRPersonViewController_Legacy::stopDelayingChangeNotificationsAndDeliverNow(bool deliver) {
    if (!m_delayedNotifications) return;
    // Delivery runs the held blocks, which reach the helper and through it the host, and any of
    // them may release the card.
    Ref keep(*this);
    m_delayedNotifications->removeDelegate_andDeliverDelayedNotifications(this, deliver);
}

// The reload has just brought the card up to date, so the messages held until now are stale. They
// are dropped, and holding goes on for the edit still under way.
void KRPersonViewController_Legacy::helperDidReloadAfterChangingDisplayedPeople(KRPersonViewControllerHelper*) {
    if (!isDelayingChangeNotifications()) return;
    stopDelayingChangeNotificationsAndDeliverNow(false);
    startDelayingChangeNotifications();
}

// Covers edits made without entering the card's edit mode. Messages are held in the same way, but
// they are delivered as soon as the edit ends, without the timer.
void KRPersonViewController_Legacy::helper_didToggleEditingWhileInViewMode(KRPersonViewControllerHelper*, bool editing) {
    if (editing) startDelayingChangeNotifications();
    else stopDelayingChangeNotificationsAndDeliverNow(true);
}

// The qualified call reaches the toolkit's own implementation directly. Editing a single row
// therefore marks the controller as editing without asking the delegates, saving or holding
// messages, all of which belong to setEditing_saveChanges_animated.
void KRPersonViewController_Legacy::tableView_willBeginEditingRowAtIndexPath(tk::TableView*, tk::IndexPath) {
    tk::ViewController::setEditing_animated(true, true);
}

void KRPersonViewController_Legacy::tableView_didEndEditingRowAtIndexPath(tk::TableView*, tk::IndexPath) {
    tk::ViewController::setEditing_animated(false, true);
}

// ---- Person and settings -----------------------------------------------------------------

KRRecordRef KRPersonViewController_Legacy::displayedPerson() const {
    KRUIPerson* person = m_helper->displayedPerson();
    return person ? person->record() : nullptr;
}

void KRPersonViewController_Legacy::setDisplayedPerson(KRRecordRef person) {
    // The card works on a wrapper around the record; displayedPerson() unwraps it again, and
    // displayedUIPerson() gives the wrapper itself.
    m_helper->setDisplayedPerson(KRUIPerson::personWithKRPerson(person));
}

void KRPersonViewController_Legacy::setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) {
    m_helper->setStyleProvider(std::move(provider));
}

bool KRPersonViewController_Legacy::allowsEditing() const { return m_dataSource->allowsEditing(); }
void KRPersonViewController_Legacy::setAllowsEditing(bool allows) { m_dataSource->setAllowsEditing(allows); }
bool KRPersonViewController_Legacy::allowsActions() const { return m_dataSource->allowsActions(); }
// Unlike the setters around it, this one goes through the helper, although the getter reads the
// data source.
void KRPersonViewController_Legacy::setAllowsActions(bool allows) { m_helper->setAllowsActions(allows); }
bool KRPersonViewController_Legacy::allowsSharing() const { return m_dataSource->allowsSharing(); }
void KRPersonViewController_Legacy::setAllowsSharing(bool allows) { m_dataSource->setAllowsSharing(allows); }
bool KRPersonViewController_Legacy::allowsAddToFavorites() const { return m_dataSource->allowsAddToFavorites(); }
void KRPersonViewController_Legacy::setAllowsAddToFavorites(bool allows) {
    m_dataSource->setAllowsAddToFavorites(allows);
}
bool KRPersonViewController_Legacy::allowsDeletion() const { return m_dataSource->allowsDeletion(); }
void KRPersonViewController_Legacy::setAllowsDeletion(bool allows) { m_dataSource->setAllowsDeletion(allows); }
bool KRPersonViewController_Legacy::allowsSounds() const { return m_dataSource->allowsSounds(); }
void KRPersonViewController_Legacy::setAllowsSounds(bool allows) { m_dataSource->setAllowsSounds(allows); }
bool KRPersonViewController_Legacy::allowsVibrations() const { return m_dataSource->allowsVibrations(); }
void KRPersonViewController_Legacy::setAllowsVibrations(bool allows) { m_dataSource->setAllowsVibrations(allows); }
bool KRPersonViewController_Legacy::allowsConferencing() const { return m_dataSource->allowsConferencing(); }
void KRPersonViewController_Legacy::setAllowsConferencing(bool allows) { m_dataSource->setAllowsConferencing(allows); }

bool KRPersonViewController_Legacy::shouldShowLinkedPeople() const {
    return m_dataSource->linkingDelegate()->shouldShowLinkedPeople();
}

void KRPersonViewController_Legacy::setShouldShowLinkedPeople(bool show) {
    m_dataSource->linkingDelegate()->setShouldShowLinkedPeople(show);
    updateTitle();
}

bool KRPersonViewController_Legacy::shouldShowLinkingUIOnCard() const {
    return m_dataSource->linkingDelegate()->shouldShowLinkingUIOnCard();
}

void KRPersonViewController_Legacy::setShouldShowLinkingUIOnCard(bool show) {
    m_dataSource->linkingDelegate()->setShouldShowLinkingUIOnCard(show);
}

// There is just one provider slot. Setting an appearance provider replaces a style provider set
// earlier, and the reverse, so the last call decides.
void KRPersonViewController_Legacy::setCustomAppearanceProvider(RefPtr<KRCustomAppearanceProvider> provider) {
    setStyleProvider(std::move(provider));
}

void KRPersonViewController_Legacy::setCardContentProvider(RefPtr<KRCardContentProvider> provider) {
    m_helper->setCardContentProvider(std::move(provider));
}

// ---- The card header's and footer's settings ------------------------------------------

std::optional<std::string> KRPersonViewController_Legacy::message() const { return m_dataSource->message(); }
void KRPersonViewController_Legacy::setMessage(std::optional<std::string> message) {
    m_dataSource->setMessage(std::move(message));
}
tk::Font* KRPersonViewController_Legacy::messageFont() const { return m_dataSource->messageFont(); }
void KRPersonViewController_Legacy::setMessageFont(RefPtr<tk::Font> font) {
    m_dataSource->setMessageFont(std::move(font));
}
std::optional<std::string> KRPersonViewController_Legacy::messageDetail() const { return m_dataSource->messageDetail(); }
void KRPersonViewController_Legacy::setMessageDetail(std::optional<std::string> detail) {
    m_dataSource->setMessageDetail(std::move(detail));
}
tk::Font* KRPersonViewController_Legacy::messageDetailFont() const { return m_dataSource->messageDetailFont(); }
void KRPersonViewController_Legacy::setMessageDetailFont(RefPtr<tk::Font> font) {
    m_dataSource->setMessageDetailFont(std::move(font));
}
RefPtr<tk::View> KRPersonViewController_Legacy::customMessageView() const { return m_dataSource->customMessageView(); }
void KRPersonViewController_Legacy::setCustomMessageView(RefPtr<tk::View> view) {
    m_dataSource->setCustomMessageView(std::move(view));
}
tk::View* KRPersonViewController_Legacy::personHeaderView() const { return m_dataSource->personHeaderView(); }
void KRPersonViewController_Legacy::setPersonHeaderView(RefPtr<tk::View> view) {
    m_dataSource->setPersonHeaderView(std::move(view));
}
bool KRPersonViewController_Legacy::shouldAlignPersonHeaderViewToImage() const {
    return m_dataSource->shouldAlignPersonHeaderViewToImage();
}
void KRPersonViewController_Legacy::setShouldAlignPersonHeaderViewToImage(bool aligns) {
    m_dataSource->setShouldAlignPersonHeaderViewToImage(aligns);
}
bool KRPersonViewController_Legacy::badgeEmailPropertiesForMailVIP() const {
    return m_dataSource->badgeEmailPropertiesForMailVIP();
}
void KRPersonViewController_Legacy::setBadgeEmailPropertiesForMailVIP(bool badge) {
    m_dataSource->setBadgeEmailPropertiesForMailVIP(badge);
}
tk::View* KRPersonViewController_Legacy::customHeaderView() const { return m_dataSource->customPersonTableHeaderView(); }
void KRPersonViewController_Legacy::setCustomHeaderView(RefPtr<tk::View> view) {
    m_dataSource->setCustomPersonTableHeaderView(std::move(view));
}
tk::View* KRPersonViewController_Legacy::customFooterView() const { return m_dataSource->customPersonTableFooterView(); }
void KRPersonViewController_Legacy::setCustomFooterView(RefPtr<tk::View> view) {
    m_dataSource->setCustomPersonTableFooterView(std::move(view));
}
KRPersonTableHeaderView* KRPersonViewController_Legacy::tableHeaderView() const {
    return m_dataSource->tableHeaderView();
}
std::optional<std::string> KRPersonViewController_Legacy::attribution() const { return m_dataSource->attribution(); }
// The attribution is always passed as enabled; this interface offers no way to show it disabled.
void KRPersonViewController_Legacy::setAttribution_target_selector(std::optional<std::string> attribution,
                                                                   base::Object* target, tk::Selector selector) {
    m_dataSource->setAttribution_enabled_target_action(std::move(attribution), true, target, std::move(selector));
}

// ---- Sharing ---------------------------------------------------------------------------

KRPersonTableViewActionsDelegate* KRPersonViewController_Legacy::actionsDelegate() const {
    return m_dataSource->actionsDelegate();
}
// The sharing accessors below all go through here and use the result without a null test, so the
// helper has to return a delegate for this data source.
KRPersonTableViewSharingDelegate* KRPersonViewController_Legacy::sharingDelegate() const {
    return m_helper->sharingDelegate(m_dataSource.ptr());
}
bool KRPersonViewController_Legacy::shareMessageBodyIsHTML() const { return sharingDelegate()->shareMessageBodyIsHTML(); }
void KRPersonViewController_Legacy::setShareMessageBodyIsHTML(bool html) {
    sharingDelegate()->setShareMessageBodyIsHTML(html);
}
std::optional<std::string> KRPersonViewController_Legacy::shareMessageBody() const {
    return sharingDelegate()->shareMessageBody();
}
void KRPersonViewController_Legacy::setShareMessageBody(std::optional<std::string> body) {
    sharingDelegate()->setShareMessageBody(std::move(body));
}
std::string KRPersonViewController_Legacy::shareMessageSubject() const {
    return sharingDelegate()->shareMessageSubject();
}
void KRPersonViewController_Legacy::setShareMessageSubject(std::string subject) {
    sharingDelegate()->setShareMessageSubject(std::move(subject));
}
std::optional<std::string> KRPersonViewController_Legacy::shareLocationURL() const {
    return sharingDelegate()->shareLocationURL();
}
void KRPersonViewController_Legacy::setShareLocationURL(std::optional<std::string> url) {
    sharingDelegate()->setShareLocationURL(std::move(url));
}
tk::Image* KRPersonViewController_Legacy::shareLocationSnapshotImage() const {
    return sharingDelegate()->shareLocationSnapshotImage();
}
void KRPersonViewController_Legacy::setShareLocationSnapshotImage(RefPtr<tk::Image> image) {
    sharingDelegate()->setShareLocationSnapshotImage(std::move(image));
}
const KRPersonTableViewSharingDelegate::SocialCallback& KRPersonViewController_Legacy::willTweetLocationCallback() const {
    return sharingDelegate()->willTweetLocationCallback();
}
void KRPersonViewController_Legacy::setWillTweetLocationCallback(
    KRPersonTableViewSharingDelegate::SocialCallback callback) {
    sharingDelegate()->setWillTweetLocationCallback(std::move(callback));
}
const KRPersonTableViewSharingDelegate::SocialCallback& KRPersonViewController_Legacy::willWeiboLocationCallback() const {
    return sharingDelegate()->willWeiboLocationCallback();
}
void KRPersonViewController_Legacy::setWillWeiboLocationCallback(
    KRPersonTableViewSharingDelegate::SocialCallback callback) {
    sharingDelegate()->setWillWeiboLocationCallback(std::move(callback));
}
void KRPersonViewController_Legacy::shareContactByEmail(base::Object* sender) {
    // Sharing may call out to the host, which could let go of the card before the call returns.
    Ref keep(*this);
    sharingDelegate()->shareContactByEmail(sender);
}

// ---- Linking ---------------------------------------------------------------------------

bool KRPersonViewController_Legacy::appearsInLinkingPeoplePicker() const {
    return m_dataSource->linkingDelegate()->appearsInLinkingPeoplePicker();
}
void KRPersonViewController_Legacy::setAppearsInLinkingPeoplePicker(bool appears) {
    m_dataSource->linkingDelegate()->setAppearsInLinkingPeoplePicker(appears);
}
bool KRPersonViewController_Legacy::manuallyLinkPerson(KRRecordRef person) {
    return m_dataSource->linkingDelegate()->manuallyLinkPerson(person);
}
void KRPersonViewController_Legacy::forceUseLinkedInfos_currentIndexInLinkedInfos(
    const KRPersonTableViewLinkingDelegate::LinkedInfoList& infos, int64_t currentIndex) {
    m_dataSource->linkingDelegate()->forceUseLinkedInfos_currentIndexInLinkedInfos(infos, currentIndex);
}

void KRPersonViewController_Legacy::setHighlightedItemForProperty_withIdentifier_person_important(
    KRPropertyID property, KRMultiValueIdentifier identifier, KRRecordRef person, bool important) {
    m_dataSource->setHighlightedItemForProperty_withIdentifier_person_important(property, identifier, person, important);
}

// ---- Editing and saving ------------------------------------------------------------------

void KRPersonViewController_Legacy::setEditing_saveChanges_animated(bool editing, bool save, bool animated) {
    // The one path into and out of edit mode. Beginning starts holding change messages; ending
    // asks the edit delegate, saves if wanted, and only then leaves the mode and releases the
    // messages. If the delegate refuses or the save fails, the card simply stays in edit mode.
    Ref keep(*this);
    {
        auto delegate = m_personViewDelegate.lock();
        using Opt = KRPersonViewControllerDelegate::Opt_personViewController_willSetEditing_animated;
        // The host is told before anything changes, and also before the edit delegate has agreed
        // and the save has succeeded. An announced end of editing may therefore not take place.
        if (auto* d = delegate.optional<Opt>()) d->personViewController_willSetEditing_animated(this, editing, animated);
    }
    bool saved = true;
    if (editing) {
        tk::ViewController::setEditing_animated(true, animated);
        // While editing, the popover is modal, so that it is not closed by a touch outside it with
        // edits pending; ending the edit lifts this.
        setModalInPopover(true);
        startDelayingChangeNotifications();
    } else {
        {
            auto delegate = m_helper->editDelegate();
            using Opt = KRPersonEditDelegate::Opt_personViewController_shouldContinueAfterEditingConfirmed_forPerson;
            if (auto* d = base::implements<Opt>(delegate)) {
                // An edit delegate with this method must also be a base::Object, because a Ref,
                // unlike the RefPtr used after saving, cannot be empty.
                Ref<base::Object> keepDelegate(*dynamic_cast<base::Object*>(delegate));
                // The delegate learns whether the edits are to be saved or dropped. Its refusal
                // returns before the save, the timer and the button update, leaving the messages
                // held.
                if (!d->personViewController_shouldContinueAfterEditingConfirmed_forPerson(this, save, displayedPerson()))
                    return;
            }
        }
        // When the edits are being dropped no save is tried, and the result keeps its initial
        // true, so the end of editing goes ahead.
        if (save) saved = saveChangesReportingSuccess();
        // A save that failed keeps the card editing, with the edits and the held messages.
        if (!saved) return;
        tk::ViewController::setEditing_animated(false, animated);
        setModalInPopover(false);
    }
    m_dataSource->setEditing_animated(editing, animated);
    // Comes after the mode has changed, because the buttons are chosen by isEditing().
    updateNavigationButtonsAnimated(animated);
    if (!editing) {
        base::RunLoop& loop = base::RunLoop::main();
        // A timer from an earlier end may still be pending. Without the cancel it would release
        // the messages before this end's animation is over.
        if (m_editAnimationTimer) loop.cancel(m_editAnimationTimer);
        m_editAnimationTimer = 0;
        if (animated) {
            base::WeakPtr<KRPersonViewController_Legacy> weak = this;
            // Delivery waits 0.3 seconds, so that a held table update does not run into the
            // animation. The card is also given as owner, by which the destructor cancels the
            // timer.
            m_editAnimationTimer = loop.schedule(
                kEditAnimationDelay,
                [weak] {
                    if (RefPtr<KRPersonViewController_Legacy> strong = weak.get()) strong->editAnimationTimerFired();
                },
                this, kEditAnimationTimerTag);
        } else {
            // Without an animation there is nothing to wait for, and the messages go out before
            // this method returns. Suspension ends editing this way.
            stopDelayingChangeNotificationsAndDeliverNow(true);
        }
    }
    m_helper->kr_updatePopoverSize();
}

void KRPersonViewController_Legacy::editAnimationTimerFired() {
    // Cleared first, so the next end of editing does not try to cancel a timer that has already
    // fired. Suppose editing ends at 0 and begins again at 0.1 seconds: the timer at 0.3 finds the
    // card editing and delivers nothing, and the next end takes care of the messages.
    m_editAnimationTimer = 0;
    // Editing began again: the messages wait for its end.
    if (isEditing()) return;
    stopDelayingChangeNotificationsAndDeliverNow(true);
}

void KRPersonViewController_Legacy::updateRecord() {
    // Writes the edits into the records without saving the handle; saveChangesReportingSuccess
    // does both. A card that cannot be saved is left alone.
    if (m_dataSource->canSave()) m_helper->updateRecord();
}

bool KRPersonViewController_Legacy::saveChangesReportingSuccess() {
    // Returns false only when writing or saving failed. Having no handle, no person, no changes or
    // a card that cannot be saved all count as success, so that setEditing_saveChanges_animated
    // can still end the editing.
    KRKinrollRef handle = m_helper->existingKinroll();
    KRUIPerson* person = m_helper->displayedPerson();
    if (!handle || !person) return true;
    Ref keep(*this);
    Ref<KRUIPerson> keepPerson(*person);
    // Open transactions are closed before the change flags are read; otherwise an edit still in
    // one could be missed and the method would return as if nothing had changed.
    m_dataSource->endEditingTransactions();
    // These three answers are kept because they are needed again after the save, to choose which
    // callbacks the edit delegate gets. By then the data source may no longer report them.
    const bool nameChanges = m_dataSource->hasNameChanges();
    const bool imageChanges = m_dataSource->hasImageChanges();
    const bool linkChanges = m_dataSource->linkingDelegate()->hasLinkChanges();
    // Other changes lead to a save as well, but they have no callback of their own.
    if (!nameChanges && !imageChanges && !linkChanges && !m_dataSource->hasChanges()) return true;
    if (!m_dataSource->canSave()) return true;
    if (!m_helper->updateRecord()) {
        // Nothing was written: the edits stay on the card for another try.
        KR_LOG_ERROR("Saving the person card failed: its edits could not be written into the records");
        return false;
    }
    // Done before the save, so that a kind derived from the new name is stored along with it.
    person->updatePersonKindFromName();
    // Only a save that happens raises a local change to swallow.
    m_helper->ignoreNextLocalChange();
    RefPtr<KRError> error;
    if (!KRKinrollSave(handle, &error)) {
        // A failed save raises no local change. If the request to ignore one were left standing,
        // it would swallow the next genuine change.
        m_helper->cancelIgnoringNextLocalChange();
        // The save may fail without giving an error object, and the log line then ends with an
        // empty description.
        KR_LOG_ERROR(base::format("Saving the person card failed: %@", error ? error->description() : std::string()));
        return false;
    }
    KRRecordRef record = person->record();
    // The name is reloaded before the delegate hears of it, so a delegate that looks at the card
    // from its callback finds the new name there.
    if (nameChanges) m_helper->reloadNameData();
    auto delegate = m_helper->editDelegate();
    // Up to three callbacks follow, and an earlier one could release the delegate that the later
    // ones need.
    RefPtr<base::Object> keepDelegate = dynamic_cast<base::Object*>(delegate);
    // Each callback depends on its own flag. A save with a new name and a new image but unchanged
    // links tells the delegate of the name, then of the image, and nothing else.
    if (nameChanges)
        if (auto* d = base::implements<KRPersonEditDelegate::Opt_nameUpdatedForPerson>(delegate))
            d->nameUpdatedForPerson(record);
    if (imageChanges)
        if (auto* d = base::implements<KRPersonEditDelegate::Opt_imageUpdatedForPerson>(delegate))
            d->imageUpdatedForPerson(record);
    if (linkChanges)
        if (auto* d = base::implements<KRPersonEditDelegate::Opt_linksUpdatedForPerson>(delegate))
            d->linksUpdatedForPerson(record);
    return true;
}

void KRPersonViewController_Legacy::cancelEditing(bool endEditing) {
    // The edits are discarded by loading the card again from its people. That comes before the
    // mode ends, and the end is asked for without saving, so the old values are what the view mode
    // shows.
    Ref keep(*this);
    m_helper->updateDisplayedPeopleAndReloadData();
    if (endEditing) setEditing_saveChanges_animated(false, false, true);
}

// ---- The host's own actions --------------------------------------------------------------

RefPtr<KRPersonTableAction> KRPersonViewController_Legacy::
    addActionWithTitle_shortTitle_target_selector_forProperty_withActionGrouping_ordering(
        std::string title, std::optional<std::string> shortTitle, base::Object* target,
        const KRPersonTableAction::Selector& selector, KRPropertyID property, int32_t grouping, int32_t ordering) {
    // The grouping decides which actions stand together and the ordering their place within the
    // group. The returned action is the one the card shows, so the host can go on working with it.
    return m_dataSource->actionsDelegate()
        ->addActionWithTitle_shortTitle_target_selector_property_actionGrouping_ordering(
            std::move(title), std::move(shortTitle), target, selector, property, grouping, ordering);
}

RefPtr<KRPersonTableAction> KRPersonViewController_Legacy::
    addActionWithTitle_content_target_selector_forProperty_withActionGrouping_ordering(
        std::string title, base::RefPtr<tk::View> content, base::Object* target,
        const KRPersonTableAction::Selector& selector, KRPropertyID property, int32_t grouping, int32_t ordering) {
    return m_dataSource->actionsDelegate()->addActionWithTitle_content_target_selector_property_actionGrouping_ordering(
        std::move(title), std::move(content), target, selector, property, grouping, ordering);
}

void KRPersonViewController_Legacy::removeActionWithSelector_target_forProperty_withActionGrouping_ordering(
    const KRPersonTableAction::Selector& selector, base::Object* target, KRPropertyID property, int32_t grouping,
    int32_t ordering) {
    // The action is named by the values it was added with: selector, target, property, grouping
    // and ordering. The host has to pass the same ones again.
    m_dataSource->actionsDelegate()->removeActionWithSelector_target_property_actionGrouping_ordering(
        selector, target, property, grouping, ordering);
}

void KRPersonViewController_Legacy::setActionShouldPickHighlightedItem(bool pick) {
    m_dataSource->actionsDelegate()->setActionShouldPickHighlightedValue(pick);
}

KRButtonRef KRPersonViewController_Legacy::newActionButton() {
    // Without a style provider there is no button, so callers have to expect null.
    KRStyleProviderProtocol* style = m_helper->styleProvider();
    return style ? style->newCardActionButton() : nullptr;
}

// ---- Navigation --------------------------------------------------------------------------

void KRPersonViewController_Legacy::updateNavigationButtonsAnimated(bool animated) {
    tk::NavigationItem* item = navigationItem();
    RefPtr<tk::BarButtonItem> right;
    if (m_dataSource->allowsEditing()) {
        // An editable card gets Edit only if it is not read-only and its database is available. If
        // either fails the spot stays empty here; the picker's Cancel is not tried, since that
        // branch is for cards that do not allow editing.
        if (!m_helper->isReadonly() && KRKinrollIsAvailable(m_helper->existingKinroll()) == 1) right = editButtonItem();
    } else if (m_helper->showsPeoplePickerCancelButton()) {
        right = m_helper->reusableCancelButton();
        // The cancel button is reused, so it may still carry the target of its last use. It is
        // pointed at pickerCancel here and at editCancel further down.
        right->setTarget_action(this, TK_SELECTOR(KRPersonViewController_Legacy, pickerCancel));
    }
    item->setRightBarButtonItem_animated(right, animated);
    // In a linking people picker the free spot keeps its Link button.
    if (!right) m_helper->updateLinkBarButtonItem();
    if (isEditing()) {
        tk::BarButtonItem* cancel = m_helper->reusableCancelButton();
        cancel->setTarget_action(this, TK_SELECTOR(KRPersonViewController_Legacy, editCancel));
        item->setLeftBarButtonItem_animated(cancel, animated);
    } else {
        // Leaving edit mode has to put something back here, or the Cancel button of the edit would
        // remain.
        item->setLeftBarButtonItem_animated(item->backBarButtonItem(), animated);
    }
    // Posted at the end of every update, whether or not a button changed, and with the card as
    // sender, so observers can listen to one card alone.
    base::NotificationCenter::defaultCenter().post(KRNavigationButtonsUpdatedNotificationName, this);
}

void KRPersonViewController_Legacy::updateTitle() { setTitle(KRLocalizedFrameworkString("INFO")); }

void KRPersonViewController_Legacy::pickerCancel(base::Object* sender) {
    // Acts only while the card sits in a people picker; under another navigation controller, or
    // none, the tap does nothing.
    if (auto* picker = dynamic_cast<KRPeoplePickerNavigationController*>(navigationController()))
        picker->_performCancel(sender);
}

void KRPersonViewController_Legacy::peoplePickerLinkButtonTapped() {
    auto delegate = m_personViewDelegate.lock();
    using Opt = KRPersonViewControllerDelegate::Opt_personViewController_requestedLinkForPerson;
    if (auto* d = delegate.optional<Opt>()) d->personViewController_requestedLinkForPerson(this, displayedUIPerson());
}

// ---- View life cycle ---------------------------------------------------------------------

void KRPersonViewController_Legacy::loadView() {
    // The helper builds the view from the person and settings already on the card, so whatever the
    // host set before the view was needed takes effect now.
    m_helper->loadViewWithPerson_allowDeletion_allowActions(displayedUIPerson(), allowsDeletion(), allowsActions());
    updateNavigationButtons();
}

void KRPersonViewController_Legacy::viewDidLoad() {
    KRPersonViewController::viewDidLoad();
    m_helper->viewDidLoad();
}

void KRPersonViewController_Legacy::viewDidUnload() {
    KRPersonViewController::viewDidUnload();
    m_helper->viewDidUnload();
}

void KRPersonViewController_Legacy::viewWillAppear(bool animated) {
    KRPersonViewController::viewWillAppear(animated);
    m_helper->viewWillAppear(animated);
    // Paired with the removal in viewDidDisappear, so the assistant can ask for the card's contact
    // from just before it appears until it has fully gone.
    svc::VoiceAssistant::get().addContextProvider(this);
}

void KRPersonViewController_Legacy::viewDidAppear(bool animated) {
    KRPersonViewController::viewDidAppear(animated);
    m_helper->viewDidAppear(animated);
}

void KRPersonViewController_Legacy::viewWillDisappear(bool animated) {
    KRPersonViewController::viewWillDisappear(animated);
    m_helper->viewWillDisappear(animated);
}

void KRPersonViewController_Legacy::viewDidDisappear(bool animated) {
    KRPersonViewController::viewDidDisappear(animated);
    // The destructor removes the provider as well, which covers a card destroyed without this
    // call.
    svc::VoiceAssistant::get().removeContextProvider(this);
}

void KRPersonViewController_Legacy::dismissViewControllerAnimated_completion(bool animated, tk::Completion completion) {
    // Dismisses what the card itself has presented, if anything, and otherwise the card. The
    // completion is moved into whichever call is made, and the helper is told of the dismissal in
    // both cases. The host may drop the card meanwhile, hence the reference.
    Ref keep(*this);
    tk::ViewController* presenter = m_helper->viewControllerToPresentModal();
    if (presenter && presenter->presentedViewController())
        presenter->dismissViewControllerAnimated_completion(animated, std::move(completion));
    else tk::ViewController::dismissViewControllerAnimated_completion(animated, std::move(completion));
    m_helper->didDismissModalViewController();
}

std::optional<base::Array> KRPersonViewController_Legacy::getCurrentContext() {
    KRRecordRef record = displayedPerson();
    // A card without a person offers the assistant no context at all.
    if (!record) return std::nullopt;
    return KRAuviContactContextProvider::currentContextForRecord(m_helper->existingKinroll(), record);
}

void KRPersonViewController_Legacy::applicationWillSuspend() {
    Ref keep(*this);
    m_helper->applicationWillSuspend();
    // Ends editing with a save and without animation, so the held messages go out during this
    // call. On a card that was not being edited, the save normally finds no changes and reports
    // success. If the save fails, the card is still in edit mode on resume.
    setEditing_saveChanges_animated(false, true, false);
}

void KRPersonViewController_Legacy::applicationDidResume() { m_helper->applicationDidResume(); }

// ---- State restoration -------------------------------------------------------------------

void KRPersonViewController_Legacy::encodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) {
    KRPersonViewController::encodeRestorableStateWithCoder(coder);
    if (KRRecordRef record = displayedPerson()) {
        // The names are stored only as a check on the identifier, and a name the person does not
        // have is left out. Without a person none of the three entries is written, and restoring
        // then finds no identifier and gives up.
        if (auto first = stringValue(record, kKRPersonFirstNameProperty)) coder.encodeString_forKey(*first, "FirstName");
        if (auto last = stringValue(record, kKRPersonLastNameProperty)) coder.encodeString_forKey(*last, "LastName");
        coder.encodeInteger_forKey(KRRecordGetRecordID(record), "Identifier");
    }
    coder.encodeBool_forKey(shouldShowLinkingUIOnCard(), kShowLinkingUIKey);
    coder.encodeBool_forKey(shouldShowLinkedPeople(), kShowLinkedPeopleKey);
}

void KRPersonViewController_Legacy::decodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) {
    KRPersonViewController::decodeRestorableStateWithCoder(coder);
    // Only the buttons are refreshed here. The person and the linking settings were already
    // applied when the card was rebuilt by viewControllerWithRestorationIdentifierPath_coder.
    updateNavigationButtonsAnimated(false);
}

RefPtr<KRPersonViewController_Legacy> KRPersonViewController_Legacy::viewControllerWithRestorationIdentifierPath_coder(
    const std::vector<std::string>&, tk::StateRestorationCoder& coder) {
    (void)kRestorationRegistered;
    // The handle is held here and let go on every path.
    RefPtr<KRKinroll> handle = KRKinrollCreateWithOptionsAndPolicy(nullptr, 1);
    if (!handle) {
        KR_LOG_DIAGNOSTIC("Legacy person card: no database to restore from");
        return nullptr;
    }
    const std::optional<std::string> first = coder.decodeStringForKey("FirstName");
    const std::optional<std::string> last = coder.decodeStringForKey("LastName");
    const KRRecordID identifier = KRRecordID(coder.decodeIntegerForKey("Identifier"));
    // Zero stands for no stored person, which is also how a card encoded while empty comes back.
    if (identifier == 0) {
        KR_LOG_DIAGNOSTIC("Legacy person card: no person stored");
        return nullptr;
    }
    KRRecordRef record = KRKinrollGetPersonWithRecordID(handle.get(), identifier);
    if (!record) {
        KR_LOG_DIAGNOSTIC("Legacy person card: the stored person is gone");
        return nullptr;
    }
    // Makes sure the identifier still leads to the person who was shown. Only stored names are
    // compared: a stored "Ada" against a record with no first name gives up, while a last name
    // added since, where none was stored, is accepted.
    if ((first && stringValue(record, kKRPersonFirstNameProperty) != first) ||
        (last && stringValue(record, kKRPersonLastNameProperty) != last)) {
        KR_LOG_DIAGNOSTIC("Legacy person card: the stored person changed her name");
        return nullptr;
    }
    // The card is built on the handle the record was fetched from, so the record and the card's
    // own database belong together. The card keeps the handle once the local reference ends.
    Ref<KRPersonViewController_Legacy> controller = initWithKinroll(handle.get());
    controller->setDisplayedPerson(record);
    // Overrides the constructor, which switches Cancel off.
    controller->setAllowsCancel(true);
    // The linking settings are read here, from the same keys the encoder wrote, so the card has
    // them before its view is loaded.
    controller->setShouldShowLinkingUIOnCard(coder.decodeBoolForKey(kShowLinkingUIKey));
    controller->setShouldShowLinkedPeople(coder.decodeBoolForKey(kShowLinkedPeopleKey));
    controller->updateTitle();
    return controller;
}

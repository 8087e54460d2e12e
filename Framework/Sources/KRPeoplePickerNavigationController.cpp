/*
 * Runs a navigation stack with a list of members at its root and pushes a card for the person
 * picked, asking the delegate before the card shows and before a value's default action runs. The
 * creation functions share one setup, which makes the model, the root list, the prompt handler and
 * the style provider in that order. Settings are kept here and passed to the controllers on the
 * stack that implement the matching optional interface, while cards read them as they are built.
 * The model, shared with the list and the groups screen, holds the displayed filter and the
 * selected person.
 */
#include "KRPeoplePickerNavigationController.h"

#include "KRPeoplePickerNavigationControllerInternalDelegate.h"

#include "KPUIContact/KPContact.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KRAccountsAndGroupsNavigationController.h"
#include "KRAccountsAndGroupsViewController.h"
#include "KRAutorotation.h"
#include "KRPersonViewController_Legacy.h"
#include "KRUnknownPersonViewController_Legacy.h"
#include "KPUIContact/KRContactViewController.h"
#include "KRContactsFilter.h"
#include "KRHostSwitches.h"
#include "KRMembersViewController.h"
#include "KRModel.h"
#include "KRPeoplePickerNavigationControllerPromptHandler.h"
#include "KRPersonAdditions.h"
#include "KRRefreshController.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonTableViewLinkingDelegate.h"
#include "KRStyleProvider.h"
#include "KRUIDataCollector.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRLinking.h"

#include "Base/DistributedNotificationCenter.h"
#include "Base/Log.h"
#include "Base/Preferences.h"
#include "Base/RunLoop.h"

namespace {

using Delegate = KRPeoplePickerNavigationControllerDelegate;

// Whether every key a filter is read from has the type it is written with.
bool isWellFormedFilterRepresentation(const base::Dictionary& form) {
    // A missing key passes, so an empty dictionary is well formed; only a key that is present with
    // another type fails. The member pointer lets one lambda run any of the type tests.
    auto is = [&](std::string_view key, bool (base::Value::*test)() const) {
        const base::Value* value = form.find(key);
        return !value || (value->*test)();
    };
    // An ID list may be missing or empty, but a single element that is not an integer rejects the
    // whole form: [3, 7] passes, [3, "7"] does not.
    auto isIDList = [&](std::string_view key) {
        const base::Value* value = form.find(key);
        if (!value) return true;
        if (!value->isArray()) return false;
        return std::all_of(value->asArray()->begin(), value->asArray()->end(),
                           [](const base::Value& id) { return id.isInteger(); });
    };
    // The tests cover the keys named here; any other key in the dictionary is ignored and does not
    // make the form malformed.
    return is(kKRContactsFilterDirectorySourceIDKey, &base::Value::isInteger) &&
           isIDList(kKRContactsFilterExcludedSourceIDsKey) && isIDList(kKRContactsFilterExcludedGroupIDsKey) &&
           is("GroupID", &base::Value::isInteger) && is("StoreID", &base::Value::isInteger) &&
           is("Global", &base::Value::isBoolean) && is("AccountIdentifier", &base::Value::isString);
}

// Sends `call` to every controller on the stack that answers the part `Opt`.
template <typename Opt, typename Call> void forEachOnStack(const tk::NavigationController& navigation, const Call& call) {
    // The stack is copied with strong references because `call` may push, pop or replace
    // controllers; a loop over the live stack could then meet a changed vector or a released
    // controller.
    std::vector<base::Ref<tk::ViewController>> stack = navigation.viewControllers();
    for (const auto& controller : stack)
        if (auto* member = dynamic_cast<Opt*>(controller.ptr())) call(*member);
}

}  // namespace

// Creation -----------------------------------------------------------------------------------------

KRPeoplePickerNavigationController::KRPeoplePickerNavigationController() = default;

base::Ref<KRPeoplePickerNavigationController> KRPeoplePickerNavigationController::init() {
    return initAsKinroll_withKinroll_withStyle(false, nullptr, 0);
}
// Both arguments are ignored: the picker is built in code and comes out the same as from init().
base::Ref<KRPeoplePickerNavigationController> KRPeoplePickerNavigationController::initWithFormfileName_bundle(
    const std::optional<std::string>&, base::Bundle*) {
    return initAsKinroll_withKinroll_withStyle(false, nullptr, 0);
}
// A null `kinroll` is allowed here; setup then creates one for the picker.
base::Ref<KRPeoplePickerNavigationController> KRPeoplePickerNavigationController::initWithKinroll(KRKinrollRef kinroll) {
    return initAsKinroll_withKinroll_withStyle(false, kinroll, 0);
}
base::Ref<KRPeoplePickerNavigationController> KRPeoplePickerNavigationController::initWithStyle(int64_t style) {
    return initAsKinroll_withKinroll_withStyle(false, nullptr, style);
}
base::Ref<KRPeoplePickerNavigationController> KRPeoplePickerNavigationController::initAsKinroll(bool asKinroll) {
    return initAsKinroll_withKinroll_withStyle(asKinroll, nullptr, 0);
}
base::Ref<KRPeoplePickerNavigationController> KRPeoplePickerNavigationController::initAsKinroll_withKinroll(
    bool asKinroll, KRKinrollRef kinroll) {
    return initAsKinroll_withKinroll_withStyle(asKinroll, kinroll, 0);
}
base::Ref<KRPeoplePickerNavigationController> KRPeoplePickerNavigationController::initAsKinroll_withStyle(bool asKinroll,
                                                                                                          int64_t style) {
    return initAsKinroll_withKinroll_withStyle(asKinroll, nullptr, style);
}
// The other creation functions end here. Setup runs after adoptRef and not in the constructor,
// because it hands `this` to weak pointers and to the prompt handler, and because typeid(*this)
// names the complete type only once construction is over.
base::Ref<KRPeoplePickerNavigationController> KRPeoplePickerNavigationController::initAsKinroll_withKinroll_withStyle(
    bool asKinroll, KRKinrollRef kinroll, int64_t style) {
    base::Ref<KRPeoplePickerNavigationController> picker = base::adoptRef(new KRPeoplePickerNavigationController);
    picker->setupAsKinroll_withKinroll_withStyle(asKinroll, kinroll, style);
    return picker;
}

void KRPeoplePickerNavigationController::setupAsKinroll_withKinroll_withStyle(bool asKinroll, KRKinrollRef kinroll,
                                                                              int64_t style) {
    // This only logs: a subclass that is not supported is still set up in full.
    if (typeid(*this) != typeid(KRPeoplePickerNavigationController) && !isSupportedSubclass())
        KR_LOG_ERROR("KRPeoplePickerNavigationController does not support subclassing in Ostra 7.0 and later. In the "
                     "future, a nil instance will be returned.");
    if (kinroll) m_kinroll = kinroll;
    else m_kinroll = KRKinrollCreateWithOptionsAndPolicy(nullptr, 1);
    // The model needs the kinroll and the root list needs the model, so this order must stay:
    // kinroll, model, then the stack.
    m_model = KRModel::initWithKinroll(m_kinroll.get());
    m_model->setAutoInvalidateOnDatabaseChange(true);

    // One flag sets the defaults of a whole group. With `asKinroll` true the picker allows
    // editing, actions and conferencing and has no Cancel; with false it has Cancel and none of
    // the three. The members are written directly, without their setters, since there is no stack
    // yet whose buttons would need updating.
    m_asKinroll = asKinroll;
    m_allowsEditing = asKinroll;
    m_allowsCancel = !asKinroll;
    m_allowsActions = asKinroll;
    m_allowsConferencing = asKinroll;
    m_allowsSounds = true;
    m_allowsVibrations = true;
    m_hidesSearchableSources = false;
    if (asKinroll) {
        m_displayedProperties = KRPersonAdditions::copyDefaultDisplayedProperties();
        // The zero delay moves the refresh to a later turn of the main loop, so setup does not
        // wait for it. The weak pointer covers a picker released before then, and `this` as the
        // owner lets the destructor cancel the work.
        base::WeakPtr<KRPeoplePickerNavigationController> weak = this;
        base::RunLoop::main().schedule(
            0,
            [weak] {
                if (base::RefPtr<KRPeoplePickerNavigationController> picker = weak.get())
                    picker->_applicationEnteringForeground();
            },
            this);
    }

    // This runs before the prompt handler and the style provider exist, which is why
    // showMembersOfContactsFilter_animate_loadState tests both for null. The first root list gets
    // its style from setStyleProvider below, which reaches it through the stack.
    setupInitialStackAndLoadState(true);

    m_promptHandler = KRPeoplePickerNavigationControllerPromptHandler::initWithPeoplePickerNavigationController(this);
    setStyleProvider(KRStyleProvider::defaultStyleProviderForStyle(style).ptr());

    base::WeakPtr<KRPeoplePickerNavigationController> weak = this;
    // The block holds the picker weakly, so the notification center does not keep it alive. Unlike
    // the refresh scheduled above, this one is set up for both kinds of picker.
    m_foregroundObserver = base::NotificationCenter::defaultCenter().addObserver(
        tk::ApplicationWillEnterForegroundNotification, nullptr, [weak](const base::Notification&) {
            if (base::RefPtr<KRPeoplePickerNavigationController> picker = weak.get())
                picker->_applicationEnteringForeground();
        });
}

// Drops what was scheduled with `this` as its owner: the first refresh and the turn that ends the
// bar's animation mark.
KRPeoplePickerNavigationController::~KRPeoplePickerNavigationController() { base::RunLoop::main().cancelAll(this); }

// Reached on each return to the foreground and, for a picker made as a kinroll, once shortly after
// setup.
void KRPeoplePickerNavigationController::_applicationEnteringForeground() {
    KRRefreshController::sharedInstance().startRefreshingOrphanedAccountsWithKinroll(m_kinroll.get());
}

// Settings -----------------------------------------------------------------------------------------

void KRPeoplePickerNavigationController::setKinroll(KRKinrollRef kinroll) {
    // A null kinroll is ignored, so this setter cannot take the picker's kinroll away. Setting the
    // same one again is skipped too, which spares the model and the stack a needless reset.
    if (!kinroll || kinroll == m_kinroll.get()) return;
    m_kinroll = kinroll;
    m_model->setKinroll(kinroll);
    forEachOnStack<KRPeoplePickerStackMember::Opt_setKinroll>(*this, [&](auto& member) { member.setKinroll(kinroll); });
}

// Providers are compared by identity, and null is accepted and passed on to the stack like any
// other. Controllers pushed later get the provider in shouldPushViewController, so only those
// already on the stack are told here.
void KRPeoplePickerNavigationController::setStyleProvider(KRStyleProviderProtocol* styleProvider) {
    if (styleProvider == m_styleProvider.get()) return;
    m_styleProvider = styleProvider;
    forEachOnStack<KRPeoplePickerStackMember::Opt_setStyleProvider>(
        *this, [&](auto& member) { member.setStyleProvider(styleProvider); });
}

void KRPeoplePickerNavigationController::_updateNavigationButtonsOfStack() {
    forEachOnStack<KRPeoplePickerStackMember::Opt_updateNavigationButtons>(
        *this, [](auto& member) { member.updateNavigationButtons(); });
}

// Only the navigation buttons are told of a change. This does not call setAllowsEditing on a card
// that is already up, because cards take the flag while they are built in the push methods below.
void KRPeoplePickerNavigationController::setAllowsCardEditing(bool allows) {
    if (allows == m_allowsEditing) return;
    m_allowsEditing = allows;
    _updateNavigationButtonsOfStack();
}

void KRPeoplePickerNavigationController::setAllowsCancel(bool allows) {
    if (allows == m_allowsCancel) return;
    m_allowsCancel = allows;
    _updateNavigationButtonsOfStack();
}

// The answer can differ from the stored flag: after setAllowsCancel(true) it is still false while
// the picker is modal in a popover, and the flag counts again once it is not.
bool KRPeoplePickerNavigationController::allowsCancel() const {
    // A picker shown as the content of a popover of its own offers no Cancel:
    // touching outside the popover ends it.
    if (isModalInPopover()) return false;
    return m_allowsCancel;
}

void KRPeoplePickerNavigationController::setPrompt_forViewControllerType(const std::optional<std::string>& prompt,
                                                                         int32_t type) {
    // The handler is made near the end of setup, so prompts can be set and read only on a picker
    // that has been set up.
    m_promptHandler->setPrompt_forViewControllerType(prompt, type);
}

std::optional<std::string> KRPeoplePickerNavigationController::promptForViewControllerType_orientation(
    int32_t type, tk::InterfaceOrientation orientation) const {
    return m_promptHandler->promptForViewControllerType_orientation(type, orientation);
}

// Cards read the pair while they are built, so it must be set before the card is shown. An empty
// value turns insertion off for KRContactViewController cards whatever the property is, since the
// code there tests the value first.
void KRPeoplePickerNavigationController::setInsertionValue_property(std::optional<base::Value> value,
                                                                    KRPropertyID property) {
    m_insertionValue = std::move(value);
    m_insertionProperty = property;
}

void KRPeoplePickerNavigationController::setBannerTitle_value(const std::optional<std::string>& title,
                                                              const std::optional<std::string>& value) {
    m_bannerTitle = title;
    m_bannerValue = value;
    forEachOnStack<KRViewControllerBannerViewProtocol>(*this,
                                                       [&](auto& member) { member.setBannerTitle_value(title, value); });
}

void KRPeoplePickerNavigationController::kr_setDefaultToolbarItems_animated(
    std::vector<base::Ref<tk::BarButtonItem>> items, bool animated) {
    // Items are compared by identity and order, not by content: a new list with the same objects
    // in the same places is no change, while new objects that look alike are one.
    auto same = [](const auto& a, const auto& b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) { return x.ptr() == y.ptr(); });
    };
    if (same(items, m_defaultToolbarItems)) return;
    m_defaultToolbarItems = std::move(items);
    // A controller that has toolbar items keeps them; the defaults only fill an empty toolbar.
    for (const auto& controller : viewControllers())
        if (controller->toolbarItems().empty()) controller->setToolbarItems_animated(m_defaultToolbarItems, animated);
}

void KRPeoplePickerNavigationController::setContentSizeForViewInPopover(const tk::Size& size) {
    // The root is told first, if there is one. A root list made later copies the size from the
    // picker in showMembersOfContactsFilter_animate_loadState.
    if (!viewControllers().empty()) viewControllers().front()->setContentSizeForViewInPopover(size);
    tk::NavigationController::setContentSizeForViewInPopover(size);
}

// The stack --------------------------------------------------------------------------------------

KRMembersViewController* KRPeoplePickerNavigationController::membersViewController() const {
    // Null when the stack is empty or when the controller at its bottom is not a members list, so
    // the result has to be tested before it is used.
    return viewControllers().empty() ? nullptr : dynamic_cast<KRMembersViewController*>(viewControllers().front().ptr());
}

bool KRPeoplePickerNavigationController::isDefaultViewControllerVisible() const {
    KRMembersViewController* list = membersViewController();
    return list && visibleViewController() == list;
}

void KRPeoplePickerNavigationController::popToDefaultViewController(bool animated) {
    popToRootViewControllerAnimated(animated);
}

// Points the model at the filter, then resets the list at the root or, if there is none, builds
// one. Cards above an existing list stay where they are; a caller that wants the list itself on
// top has to pop to it, as showCardForPerson does.
void KRPeoplePickerNavigationController::showMembersOfContactsFilter_animate_loadState(KRContactsFilter* filter,
                                                                                       bool animate, bool loadState) {
    // `shown` may be replaced by a new filter on the next step, and the strong reference keeps
    // whichever one it is alive through the calls that follow.
    base::RefPtr<KRContactsFilter> shown = filter;
    // A restored state never opens a directory.
    if (loadState && shown && shown->isDirectory()) shown = KRContactsFilter::initWithKinroll(m_kinroll.get());
    m_model->setDisplayedContactsFilter(shown.get());
    // The selection was made in the filter shown before and may not be part of the new one, so it
    // is dropped.
    m_model->setSelectedPerson(nullptr);
    // The list is held strongly while it loads and resets, since either step may change the stack.
    // Saved state is loaded first, so the reset works on the state just loaded.
    if (base::RefPtr<KRMembersViewController> list = membersViewController()) {
        if (loadState) list->loadState();
        list->resetStateForDisplayedFilterChange();
    } else {
        // The list is configured in full before it becomes the root, and it loads its saved state
        // only after it is on the stack.
        base::Ref<KRMembersViewController> root = KRMembersViewController::initWithModel(m_model.get());
        root->setRestorationIdentifier(kKRPeoplePickerMembersRestorationIdentifier);
        root->setContentSizeForViewInPopover(contentSizeForViewInPopover());
        if (m_styleProvider) root->setStyleProvider(m_styleProvider.get());
        if (m_promptHandler) m_promptHandler->applyPromptToViewController_orientation(*root, interfaceOrientation());
        setViewControllers_animated({root}, animate);
        if (loadState) root->loadState();
    }
    // Logs how many groups are shown out of how many there are. With five groups, a filter on two
    // of them logs 2 of 5, one that shows all contacts logs 5 of 5, and a null filter or one
    // without a group list logs 0 of 5.
    const int64_t total = static_cast<int64_t>(m_model->allGroups().size());
    const int64_t groupCount = shown && shown->groups() ? static_cast<int64_t>(shown->groups()->size()) : 0;
    KRUIDataCollector::sharedCollector()->logGroupsShown_totalGroups(
        shown && shown->showsAllContacts() ? total : groupCount, total);
}

// Starts from the filter the model remembers as the last selected one, without animation. With
// `loadState` true a remembered directory is replaced, so the picker does not come up in one.
void KRPeoplePickerNavigationController::setupInitialStackAndLoadState(bool loadState) {
    showMembersOfContactsFilter_animate_loadState(m_model->lastSelectedContactsFilter(), false, loadState);
}

void KRPeoplePickerNavigationController::saveState() {
    forEachOnStack<KRPeoplePickerStackMember::Opt_saveState>(*this, [](auto& member) { member.saveState(); });
}

// The flag is set before the stack is set up again, so the list is loaded with it already in
// place.
void KRPeoplePickerNavigationController::setupAsMePicker() {
    setHidesSearchableSources(true);
    setupInitialStackAndLoadState(true);
}

// The delegate's questions -----------------------------------------------------------------------

bool KRPeoplePickerNavigationController::shouldContinueAfterSelectingPerson_cell(KRRecordRef person, KRMemberCell* cell) {
    // Held for the whole call, since `this` is handed to delegate code that may let go of the
    // picker before it returns.
    base::Ref<KRPeoplePickerNavigationController> keep(*this);
    auto delegate = m_peoplePickerDelegate.lock();
    // The default is yes: a missing delegate, or one that implements none of the three forms
    // below, lets the selection go on.
    if (!delegate) return true;
    using WithCell =
        Delegate::Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_withLinkedPeople_memberCell;
    using WithLinked = Delegate::Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_withLinkedPeople;
    using Plain = Delegate::Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson;
    const std::vector<base::Ref<KRRecord>> linked = KRPersonCopyArrayOfAllLinkedPeople(person);
    // The forms are tried from the most detailed to the plainest, and only the first one found is
    // asked. A delegate that implements both the cell form and the plain form therefore gets one
    // question for a tap, in the cell form.
    if (auto* d = delegate.optional<WithCell>())
        return d->peoplePickerNavigationController_shouldContinueAfterSelectingPerson_withLinkedPeople_memberCell(
            this, person, linked, cell);
    if (auto* d = delegate.optional<WithLinked>())
        return d->peoplePickerNavigationController_shouldContinueAfterSelectingPerson_withLinkedPeople(this, person,
                                                                                                       linked);
    if (auto* d = delegate.optional<Plain>())
        return d->peoplePickerNavigationController_shouldContinueAfterSelectingPerson(this, person);
    return true;
}

// True lets the card run the value's default action, such as it is for that property. The delegate
// is asked only when the behavior is ChoosePerson; for the other behaviors, without a delegate, or
// when the delegate implements neither form, the answer is true. The three kinds of card all come
// through here, so a change affects legacy, unknown-person and contact cards alike.
bool KRPeoplePickerNavigationController::shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(
    KRRecordRef person, KRPropertyID property, KRMultiValueIdentifier identifier, KRMemberCell* cell) {
    if (m_behavior != KRPeoplePickerBehaviorChoosePerson) return true;
    base::Ref<KRPeoplePickerNavigationController> keep(*this);
    auto delegate = m_peoplePickerDelegate.lock();
    if (!delegate) return true;
    // This test must stay ahead of the optional forms: the question is then put once, through the
    // method with a reply. The reply is ignored because the default action has already been
    // declined by the time it comes.
    if (auto* later = dynamic_cast<KRPeoplePickerNavigationControllerInternalDelegate*>(delegate.get())) {
        // The host decides in its own process; nothing runs here meanwhile.
        later->peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier_replyHandler(
            this, person, property, identifier, [](bool) {});
        return false;
    }
    using WithCell = Delegate::
        Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier_withMemberCell;
    using Plain = Delegate::Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier;
    if (auto* d = delegate.optional<WithCell>())
        return d->peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier_withMemberCell(
            this, person, property, identifier, cell);
    if (auto* d = delegate.optional<Plain>())
        return d->peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
            this, person, property, identifier);
    return true;
}

// The delegate is asked on each call and nothing is cached, so its answer may change while the
// picker is up. Without an answer, cards are allowed.
bool KRPeoplePickerNavigationController::allowsShowingPersonsCards() {
    auto delegate = m_peoplePickerDelegate.lock();
    using Opt = Delegate::Opt_peoplePickerNavigationControllerAllowsShowingPersonsCards;
    if (auto* d = delegate.optional<Opt>()) return d->peoplePickerNavigationControllerAllowsShowingPersonsCards(this);
    return true;
}

bool KRPeoplePickerNavigationController::shouldAllowSelectingPersonWithRecordID(KRRecordID recordID) {
    base::Ref<KRPeoplePickerNavigationController> keep(*this);
    auto delegate = m_peoplePickerDelegate.lock();
    using Opt = Delegate::Opt_peoplePickerNavigationController_shouldAllowSelectingPersonWithRecordID;
    // Only a delegate that implements this question can refuse a record; otherwise any record ID
    // may be selected.
    if (auto* d = delegate.optional<Opt>())
        return d->peoplePickerNavigationController_shouldAllowSelectingPersonWithRecordID(this, recordID);
    return true;
}

// The default is the opposite of the questions above: unless the delegate implements this one, the
// answer is false and the three out parameters are left untouched. A caller should read them only
// after a true answer.
bool KRPeoplePickerNavigationController::shouldShowInsertEditorForPerson_insertProperty_copyInsertValue_copyInsertLabel(
    KRRecordRef person, KRPropertyID* property, std::optional<base::Value>* value, std::optional<std::string>* label) {
    base::Ref<KRPeoplePickerNavigationController> keep(*this);
    auto delegate = m_peoplePickerDelegate.lock();
    using Opt = Delegate::
        Opt_peoplePickerNavigationController_shouldShowInsertEditorForPerson_insertProperty_copyInsertValue_copyInsertLabel;
    auto* d = delegate.optional<Opt>();
    return d &&
           d->peoplePickerNavigationController_shouldShowInsertEditorForPerson_insertProperty_copyInsertValue_copyInsertLabel(
               this, person, property, value, label);
}

// The same delegate method is also reached from contactViewController_didCompleteWithContact,
// which reports the end of an insertion on a KRContactViewController.
void KRPeoplePickerNavigationController::insertEditorDidConfirm_forPerson(bool confirmed, KRRecordRef person) {
    base::Ref<KRPeoplePickerNavigationController> keep(*this);
    auto delegate = m_peoplePickerDelegate.lock();
    using Opt = Delegate::Opt_peoplePickerNavigationController_insertEditorDidConfirm_forPerson;
    if (auto* d = delegate.optional<Opt>())
        d->peoplePickerNavigationController_insertEditorDidConfirm_forPerson(this, confirmed, person);
}

// Decides editing for legacy and contact cards from its arguments alone. Adding to an existing
// contact needs the editor, so it overrides allowsCardEditing: with that flag false and an
// editable filter, AddToExistingContact still gives true and ChoosePerson gives false. A forced
// disable, a filter that is not editable, or ChooseCardToLink gives false even when
// allowsCardEditing is true.
bool KRPeoplePickerNavigationController::cardEditingAllowed(bool forceDisableEditing, bool filterEditable,
                                                            bool allowsCardEditing, int64_t behavior) {
    return !forceDisableEditing && filterEditable &&
           (allowsCardEditing || behavior == KRPeoplePickerBehaviorAddToExistingContact) &&
           behavior != KRPeoplePickerBehaviorChooseCardToLink;
}

void KRPeoplePickerNavigationController::_performCancel(base::Object*) {
    // The delegate usually dismisses and releases the picker from inside the call.
    base::Ref<KRPeoplePickerNavigationController> keep(*this);
    auto delegate = m_peoplePickerDelegate.lock();
    // Nothing is dismissed or popped here: taking the picker off the screen is left to the
    // delegate.
    if (delegate) delegate->peoplePickerNavigationControllerDidCancel(this);
}

// Cards ------------------------------------------------------------------------------------------

bool KRPeoplePickerNavigationController::showCardForPerson_withMemberCell_animate_forceDisableEditing(
    KRRecordRef person, KRMemberCell* cell, bool animate, bool forceDisableEditing) {
    (void)animate;  // the current card is always pushed animated
    // False means that no card has been pushed when the call returns. That covers a missing person
    // and a refusal, but also an answer that is still to come, after which a card may yet appear.
    if (!person) return false;
    base::Ref<KRPeoplePickerNavigationController> keep(*this);
    // Adding to an existing contact skips the question and goes straight to the card.
    if (m_behavior != KRPeoplePickerBehaviorAddToExistingContact) {
        auto delegate = m_peoplePickerDelegate.lock();
        if (auto* later = dynamic_cast<KRPeoplePickerNavigationControllerInternalDelegate*>(delegate.get())) {
            // The answer comes later: the card waits for it, and a NO leaves
            // the list as it was before the tap.
            base::WeakPtr<KRPeoplePickerNavigationController> weak = this;
            // The reply may run long after this call has returned. The picker is captured weakly,
            // so a pending question does not keep it alive, while the record is captured strongly,
            // because the caller's plain pointer need not last until then.
            later->peoplePickerNavigationController_shouldContinueAfterSelectingPerson_replyHandler(
                this, person, [weak, person = base::Ref<KRRecord>(*person), forceDisableEditing](bool proceed) {
                    base::RefPtr<KRPeoplePickerNavigationController> picker = weak.get();
                    if (!picker) return;
                    if (proceed) {
                        picker->_pushCardForPerson(person.ptr(), forceDisableEditing);
                    } else if (KRMembersViewController* list = picker->membersViewController()) {
                        list->membersController()->deselectAllRowsWithAnimation(true);
                    }
                });
            return false;
        }
        if (!shouldContinueAfterSelectingPerson_cell(person, cell)) return false;
    }
    return _pushCardForPerson(person, forceDisableEditing);
}

// Builds and pushes the card without asking anyone; the callers have settled that. Legacy UI uses
// one class for directory people and another for contacts, while the current UI uses
// KRContactViewController for both and tells them apart by `directory`.
bool KRPeoplePickerNavigationController::_pushCardForPerson(KRRecordRef person, bool forceDisableEditing) {
    m_model->setSelectedPerson(person);
    KRContactsFilter* filter = m_model->displayedContactsFilter();
    // A missing filter counts as an editable one that is not a directory, so the person is treated
    // as an ordinary contact.
    const bool directory = filter && filter->isDirectory();
    const bool editable = !filter || filter->isEditable();
    if (KRUIShouldUseLegacyUI()) {
        if (directory) return _pushLegacyUnknownCardForPerson(person, forceDisableEditing);
        return _pushLegacyCardForPerson(person, forceDisableEditing, editable);
    }

    base::RefPtr<KPContact> contact;
    // Only a phone value is put on the card in advance, and only for a person who is not from a
    // directory. With another property the plain contact is used, though an insertion value still
    // opens the card for editing below.
    const bool prefill = !directory && m_insertionValue && m_insertionProperty == kKRPersonPhoneProperty;
    if (prefill) {
        // The value is appended to the numbers the contact already has, under the home label: a
        // contact with two numbers shows three, the inserted one last. A contact without numbers
        // starts from an empty list and shows one.
        base::Ref<KPMutableContact> mutableContact = KPMutableContact::contactWithRecord(person);
        KPLabeledValues numbers = mutableContact->phoneNumbers().value_or(KPLabeledValues{});
        std::optional<std::string> text =
            m_insertionValue->asString() ? std::optional<std::string>(*m_insertionValue->asString()) : std::nullopt;
        numbers.push_back(KPLabeledValue::labeledValueWithLabel_value(
            std::string(KPPhoneNumberLabelHome),
            base::Value(base::RefPtr<base::Object>(KPPhoneNumber::phoneNumberWithStringValue(text).ptr()))));
        mutableContact->setPhoneNumbers(numbers);
        contact = mutableContact.ptr();
    } else {
        contact = KPContact::contactWithRecord(person);
    }
    // Only the plain branch can leave this null, when no contact comes back for the record;
    // nothing is pushed then.
    if (!contact) return false;
    base::Ref<KRContactViewController> card = KRContactViewController::initWithContact(*contact);
    // The picker keeps property IDs, which the legacy cards take as they are; this card needs them
    // translated first.
    card->setDisplayedProperties(KPContact::propertiesFromPropertyIDs(m_displayedProperties));
    // A directory person is not editable under any setting. For everyone else the shared rule in
    // cardEditingAllowed decides.
    card->setAllowsEditing(!directory && cardEditingAllowed(forceDisableEditing, editable, m_allowsEditing, m_behavior));
    // While a value is being added to a contact, the card is there for that edit only, so actions
    // here and deletion below are off even when the settings allow them.
    card->setAllowsActions(m_allowsActions && m_behavior != KRPeoplePickerBehaviorAddToExistingContact);
    card->setAllowsConferencing(m_allowsConferencing);
    // A directory person can be offered for adding to the kinroll, whereas deletion, linked
    // contacts and sharing are set only for a person who is already a contact.
    if (directory) {
        card->setAllowsAddingToKinroll(!forceDisableEditing && m_allowsEditing &&
                                       m_behavior != KRPeoplePickerBehaviorChooseCardToLink);
    } else {
        card->setAllowsDeletion(m_allowsEditing && m_behavior != KRPeoplePickerBehaviorAddToExistingContact);
        card->setShouldShowLinkedContacts(true);
        card->setAllowsSharing(true);
    }
    card->setAllowsContactBlocking(m_allowsContactBlocking);
    card->setAllowsOnlyPhoneActions(m_allowsOnlyPhoneActions);
    card->setAllowsOnlyGlimcallActions(m_allowsOnlyGlimcallActions);
    // Through this delegate the card asks before it runs a value's default action and reports when
    // it is done; both calls come back to the contactViewController methods below.
    card->setContactDelegate(this);
    if (m_styleProvider) card->applyStyleProvider(*m_styleProvider);
    m_promptHandler->applyPromptToViewController_orientation(*card, interfaceOrientation());
    pushViewController_animated(card.ptr(), true);
    // Editing starts after the push and without an animation of its own, so the card slides in as
    // an editor. It depends on the insertion value being set, not on m_behavior.
    if (!directory && m_insertionValue) card->setEditing_animated(true, false);
    return true;
}

bool KRPeoplePickerNavigationController::_pushLegacyCardForPerson(KRRecordRef person, bool forceDisableEditing,
                                                                  bool filterEditable) {
    // The editing, action and deletion rules match those of the contact card above, so a rule
    // changed in one place needs the same change in the other.
    base::Ref<KRPersonViewController_Legacy> card = KRPersonViewController_Legacy::initWithKinroll(m_kinroll.get());
    card->setShouldShowLinkedPeople(true);
    card->setDisplayedPerson(person);
    card->setDisplayedProperties(m_displayedProperties);
    card->setAllowsEditing(cardEditingAllowed(forceDisableEditing, filterEditable, m_allowsEditing, m_behavior));
    card->setAllowsActions(m_allowsActions && m_behavior != KRPeoplePickerBehaviorAddToExistingContact);
    card->setAllowsConferencing(m_allowsConferencing);
    card->setAllowsDeletion(m_allowsEditing && m_behavior != KRPeoplePickerBehaviorAddToExistingContact);
    // Cancel is withheld while linking a card or adding to a contact, whatever m_allowsCancel
    // says.
    card->setAllowsCancel(m_allowsCancel && m_behavior != KRPeoplePickerBehaviorChooseCardToLink &&
                          m_behavior != KRPeoplePickerBehaviorAddToExistingContact);
    // A forced disable of editing also takes away the sound and vibration choices, which would
    // otherwise still be ways to change the person.
    card->setAllowsSounds(!forceDisableEditing && m_allowsSounds);
    card->setAllowsVibrations(!forceDisableEditing && m_allowsVibrations);
    card->setShouldShowLinkingUIOnCard(m_behavior != KRPeoplePickerBehaviorChooseCardToLink);
    // A card in the picker that links a contact offers its Link button and names its accounts.
    card->dataSource()->linkingDelegate()->setAppearsInLinkingPeoplePicker(m_behavior ==
                                                                           KRPeoplePickerBehaviorChooseCardToLink);
    card->setObservesExternalChanges(false);
    card->setPersonViewDelegate(this);
    // The list hears what the card saves and deletes, and gives an insertion editor its value.
    card->setEditDelegate(membersViewController());
    if (m_styleProvider) card->setStyleProvider(m_styleProvider);
    m_promptHandler->applyPromptToViewController_orientation(*card, interfaceOrientation());
    pushViewController_animated(card.ptr(), true);
    // Here editing follows the behavior and not the insertion value. It starts after the push,
    // with neither saving nor animation.
    if (m_behavior == KRPeoplePickerBehaviorAddToExistingContact)
        card->setEditing_saveChanges_animated(true, false, false);
    return true;
}

// A directory person is not one of the contacts: the card offers to add her.
bool KRPeoplePickerNavigationController::_pushLegacyUnknownCardForPerson(KRRecordRef person, bool forceDisableEditing) {
    base::Ref<KRUnknownPersonViewController_Legacy> card = KRUnknownPersonViewController_Legacy::init();
    card->setKinroll(m_model->kinroll());
    card->setDisplayedPerson(person);
    card->setDisplayedProperties(m_displayedProperties);
    card->setAllowsActions(m_allowsActions && m_behavior != KRPeoplePickerBehaviorAddToExistingContact);
    // The same condition as for a directory person on the contact card: adding needs
    // m_allowsEditing, and it is off when editing is forced off or a card is being linked.
    card->setAllowsAddingToKinroll(!forceDisableEditing && m_allowsEditing &&
                                   m_behavior != KRPeoplePickerBehaviorChooseCardToLink);
    card->setUnknownPersonViewDelegate(this);
    if (m_styleProvider) card->setStyleProvider(m_styleProvider);
    m_promptHandler->applyPromptToViewController_orientation(*card, interfaceOrientation());
    pushViewController_animated(card.ptr(), true);
    return true;
}

bool KRPeoplePickerNavigationController::
    unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(
        KRUnknownPersonViewController*, KRRecordRef person, KRPropertyID property, KRMultiValueIdentifier identifier,
        tk::TableViewCell* cell) {
    // The cast gives null for a cell of another class as well as for no cell; the shared check
    // passes that null on, so a delegate that takes the cell must expect it.
    return shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(person, property, identifier,
                                                                                  dynamic_cast<KRMemberCell*>(cell));
}

void KRPeoplePickerNavigationController::unknownPersonViewController_didResolveToPerson(KRUnknownPersonViewController*,
                                                                                        KRRecordRef person) {
    base::Ref<KRPeoplePickerNavigationController> keep(*this);
    // The person's card is opened from the list, which means the unknown-person card is popped off
    // the stack first.
    showUnifiedCardForPerson(person);
}

bool KRPeoplePickerNavigationController::
    personViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(
        KRPersonViewController*, KRRecordRef person, KRPropertyID property, KRMultiValueIdentifier identifier,
        tk::TableViewCell* cell) {
    // A legacy card ends in the same check as the other cards, with the same treatment of a cell
    // that is not a KRMemberCell.
    return shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(person, property, identifier,
                                                                                  dynamic_cast<KRMemberCell*>(cell));
}

void KRPeoplePickerNavigationController::personViewController_requestedLinkForPerson(KRPersonViewController*,
                                                                                     KRUIPerson* person) {
    base::Ref<KRPeoplePickerNavigationController> keep(*this);
    auto delegate = m_peoplePickerDelegate.lock();
    using Opt = Delegate::Opt_peoplePickerNavigationController_requestedLinkForPerson;
    // A null person reaches the delegate as a null record; the request itself is still reported.
    if (auto* d = delegate.optional<Opt>())
        d->peoplePickerNavigationController_requestedLinkForPerson(this, person ? person->record() : nullptr);
}

// Returns to the list without animation and lets the list open the card, so that the person's row
// is also selected and scrolled into view. Saved state is not loaded on the way, and a null person
// leaves the stack untouched.
void KRPeoplePickerNavigationController::showCardForPerson(KRRecordRef person) {
    if (!person) return;
    base::Ref<KRPeoplePickerNavigationController> keep(*this);
    showMembersOfContactsFilter_animate_loadState(m_model->selectedContactsFilter(), false, false);
    popToRootViewControllerAnimated(false);
    if (base::RefPtr<KRMembersViewController> list = membersViewController())
        list->showCardForPerson_animate_selectAndScrollToPerson(person, false, true);
}

void KRPeoplePickerNavigationController::showUnifiedCardForPerson(KRRecordRef person) {
    m_model->setDisplayedContactsFilter(KRContactsFilter::initWithKinroll(m_kinroll.get()).ptr());
    // Without a person, the first displayed member stands in, counted after the filter has been
    // changed. If the list is empty the person stays null, and showCardForPerson returns at once.
    if (!person) person = m_model->numberOfDisplayedMembers() ? m_model->displayedMemberAtIndex(0) : nullptr;
    showCardForPerson(person);
}

KRRecordRef KRPeoplePickerNavigationController::displayedPerson() const {
    // Gives a person only while a KRContactViewController with a contact is on top; with the list
    // on top the result is null.
    auto* card = dynamic_cast<KRContactViewController*>(topViewController());
    return card && card->contact() ? card->contact()->record() : nullptr;
}

bool KRPeoplePickerNavigationController::contactViewController_shouldPerformDefaultActionForContact_property_labeledValue(
    KRContactViewController*, KPContact* contact, const std::string& property, KPLabeledValue* labeledValue) {
    // Translates the contact's terms into the record, property ID and identifier the shared check
    // works with. A property without a labeled value goes on with kKRMultiValueInvalidIdentifier,
    // and there is no cell to pass from this card.
    return shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(
        contact ? contact->record() : nullptr, KPContact::propertyIDForProperty(property),
        labeledValue ? labeledValue->multiValueIdentifier() : kKRMultiValueInvalidIdentifier, nullptr);
}

void KRPeoplePickerNavigationController::contactViewController_didCompleteWithContact(KRContactViewController*,
                                                                                      KPContact* contact) {
    // Completion matters only while a value is being inserted; in other cases the card needs
    // nothing from the picker.
    if (!m_insertionValue) return;
    base::Ref<KRPeoplePickerNavigationController> keep(*this);
    // No contact means the insertion was given up: the kinroll's unsaved changes are reverted and
    // the card is popped before the delegate hears. After a confirmed insertion the card stays,
    // and what happens next is up to the delegate.
    if (!contact) {
        KRKinrollRevert(m_kinroll.get());
        popViewControllerAnimated(true);
    }
    auto delegate = m_peoplePickerDelegate.lock();
    using Opt = Delegate::Opt_peoplePickerNavigationController_insertEditorDidConfirm_forPerson;
    // `confirmed` is derived from the contact, so the delegate gets either true with a record from
    // the contact or false with null.
    if (auto* d = delegate.optional<Opt>())
        d->peoplePickerNavigationController_insertEditorDidConfirm_forPerson(this, contact != nullptr,
                                                                             contact ? contact->record() : nullptr);
}

// The groups screen and preferences --------------------------------------------------------------

base::Ref<tk::NavigationController> KRPeoplePickerNavigationController::_setupAccountsAndGroupsController() {
    // The screen starts without a model and gets it only after the style and the hidden-sources
    // flag are set, so both are in place when the model arrives.
    base::Ref<KRAccountsAndGroupsViewController> screen = KRAccountsAndGroupsViewController::initWithModel(nullptr);
    screen->setRestorationIdentifier("PeoplePickerAccountsAndGroups");
    screen->setStyleProvider(m_styleProvider.get());
    screen->setHidesSearchableSources(m_hidesSearchableSources);
    screen->setModel(m_model.get());
    screen->setPeoplePickerNavigationController(this);
    // The prompt may be missing, but the navigation item takes a plain string, so a missing one
    // becomes an empty one.
    screen->navigationItem()->setPrompt(
        promptForViewControllerType_orientation(0, interfaceOrientation()).value_or(std::string()));

    base::Ref<KRAccountsAndGroupsNavigationController> navigation =
        KRAccountsAndGroupsNavigationController::initWithRootViewController(screen.ptr());
    navigation->setRestorationIdentifier("kPeoplePickerAccountsAndGroupsNavigationRestorationIdentifier");
    navigation->setRestorationClass("KRAccountsAndGroupsNavigationController");
    if (m_styleProvider && m_styleProvider->shouldUsePeoplePickerBarStyle())
        navigation->navigationBar()->setBarStyle(static_cast<tk::BarStyle>(m_styleProvider->peoplePickerBarStyle()));
    navigation->setModalPresentationStyle(tk::ModalPresentationCurrentContext);
    return navigation;
}

void KRPeoplePickerNavigationController::presentGroupsViewController() {
    // The screen is built anew for each presentation, so it picks up the current style, prompt and
    // hidden-sources flag.
    base::Ref<tk::NavigationController> groups = _setupAccountsAndGroupsController();
    presentViewController_animated_completion(groups.ptr(), true, nullptr);
}

void KRPeoplePickerNavigationController::groupsViewControllerDidFinish(tk::ViewController*) {
    // The test lets a finish that is reported with nothing presented pass without effect.
    if (presentedViewController()) dismissViewControllerAnimated_completion(true, nullptr);
}

// Takes up a filter stored in the preferences, but only while the picker is off screen and
// presents nothing, so the list does not change under the user. A picker that is on screen ignores
// the call and keeps its filter.
void KRPeoplePickerNavigationController::notePreferencesChanged() {
    base::Preferences::peoplePicker()->synchronize();
    // isViewLoaded() is tested first so that view() is not called on a picker whose view has not
    // been loaded.
    const bool offScreen = !isViewLoaded() || !view()->window();
    if (!offScreen || presentedViewController()) return;
    base::Value stored = base::Preferences::peoplePicker()->valueForKey(kKRDisplayedGroupRepresentationKey);
    base::Ref<KRContactsFilter> filter = KRContactsFilter::newContactsFilterFromDictionaryRepresentation_withKinroll(
        stored.asDictionary(), m_kinroll.get());
    // An equal filter ends the work here, so the list is not reset and the selected person is not
    // cleared for nothing.
    if (filter->isEqual(m_model->selectedContactsFilter())) return;
    showMembersOfContactsFilter_animate_loadState(filter.ptr(), false, true);
}

// Posted through the distributed center, so that listeners in other processes can hear it too.
void KRPeoplePickerNavigationController::notifyPreferencesChanged() {
    base::DistributedNotificationCenter::defaultCenter().postNotificationName(
        kKRPeoplePickerPreferencesSavedNotification);
}

// Toolkit ----------------------------------------------------------------------------------------

bool KRPeoplePickerNavigationController::shouldPushViewController(tk::ViewController* controller) {
    // The base class may refuse the push; the controller is then left as it was and the animation
    // mark is not set.
    if (!tk::NavigationController::shouldPushViewController(controller)) return false;
    if (m_styleProvider)
        if (auto* member = dynamic_cast<KRPeoplePickerStackMember::Opt_setStyleProvider*>(controller))
            member->setStyleProvider(m_styleProvider.get());
    _prepareShownController(controller);
    // The mark stays set from here, or from a pop, until _navigationBarStoppedAnimating clears it
    // a turn after the transition has ended.
    m_navigationBarIsAnimating = true;
    return true;
}

bool KRPeoplePickerNavigationController::shouldPopViewController(tk::ViewController* controller) {
    if (!tk::NavigationController::shouldPopViewController(controller)) return false;
    // The default items are taken off a leaving controller only if it holds exactly those objects
    // in the same order; items of its own stay. The sizes must be compared first, because this
    // form of std::equal has no end for the second range and would read past a shorter list.
    if (!m_defaultToolbarItems.empty() && controller->toolbarItems().size() == m_defaultToolbarItems.size() &&
        std::equal(m_defaultToolbarItems.begin(), m_defaultToolbarItems.end(), controller->toolbarItems().begin(),
                   [](const auto& a, const auto& b) { return a.ptr() == b.ptr(); }))
        controller->setToolbarItems_animated({}, false);
    m_navigationBarIsAnimating = true;
    return true;
}

void KRPeoplePickerNavigationController::_prepareShownController(tk::ViewController* controller) {
    // Only an empty toolbar is filled, so a controller that brings its own items keeps them. This
    // happens before the push, without animation.
    if (controller->toolbarItems().empty() && !m_defaultToolbarItems.empty())
        controller->setToolbarItems_animated(m_defaultToolbarItems, false);
}

void KRPeoplePickerNavigationController::navigationTransitionDidFinish(bool animated) {
    tk::NavigationController::navigationTransitionDidFinish(animated);
    // Nothing is scheduled if no push or pop set the mark, or if another transition is already
    // under way.
    if (!m_navigationBarIsAnimating || isTransitioning()) return;
    // Clear the mark on the next turn, after everything the transition's end runs.
    base::WeakPtr<KRPeoplePickerNavigationController> weak = this;
    base::RunLoop::main().schedule(
        0,
        [weak] {
            if (base::RefPtr<KRPeoplePickerNavigationController> picker = weak.get())
                picker->_navigationBarStoppedAnimating();
        },
        this, "barStoppedAnimating");
}

void KRPeoplePickerNavigationController::_navigationBarStoppedAnimating() {
    if (isTransitioning()) return;  // a later transition reports when it ends
    // The mark is cleared before the members are told, so one that asks the picker about it during
    // the call finds the bar at rest.
    m_navigationBarIsAnimating = false;
    base::Ref<KRPeoplePickerNavigationController> keep(*this);
    forEachOnStack<KRPeoplePickerStackMember::Opt_peoplePickerNavigationControllerNavigationBarStoppedAnimating>(
        *this, [&](auto& member) { member.peoplePickerNavigationControllerNavigationBarStoppedAnimating(this); });
}

void KRPeoplePickerNavigationController::viewWillAppear(bool animated) {
    // The bar is styled here and not when the provider is set, so a provider changed while the
    // picker is visible affects the bar only at the next appearance.
    if (m_styleProvider && m_styleProvider->shouldUsePeoplePickerBarStyle()) {
        navigationBar()->setBarStyle(static_cast<tk::BarStyle>(m_styleProvider->peoplePickerBarStyle()));
        navigationBar()->setTranslucent(m_styleProvider->peoplePickerBarStyleIsTranslucent());
        navigationBar()->setTitleColor(m_styleProvider->memberNameTextColor());
    }
    // The banner is sent again because controllers may have joined the stack since it was set.
    // Both parts are needed; with only a title or only a value nothing is sent.
    if (m_bannerTitle && m_bannerValue) setBannerTitle_value(m_bannerTitle, m_bannerValue);
    // Counts a presentation only when the picker itself is coming up, not when it reappears, for
    // example after the groups screen was dismissed over it.
    if (isBeingPresented() || isMovingToParentViewController()) KRUIDataCollector::sharedCollector()->logPresentation();
    tk::NavigationController::viewWillAppear(animated);
}

void KRPeoplePickerNavigationController::viewWillDisappear(bool animated) {
    tk::NavigationController::viewWillDisappear(animated);
    // State is saved at each disappearance, whatever caused it, so it does not depend on the
    // picker being closed in an orderly way.
    saveState();
}

void KRPeoplePickerNavigationController::willMoveToParentViewController(tk::ViewController* parent) {
    // The old parent is read before the base class runs, since that call might change it.
    tk::ViewController* old = parentViewController();
    tk::NavigationController::willMoveToParentViewController(parent);
    // Leaving a parent or moving to another one sets the list up again from the last selected
    // filter. Going from no parent to a first one does not, because setup has just done that work.
    if (old && parent != old) setupInitialStackAndLoadState(true);
}

void KRPeoplePickerNavigationController::willRotateToInterfaceOrientation_duration(tk::InterfaceOrientation orientation,
                                                                                   double duration) {
    tk::NavigationController::willRotateToInterfaceOrientation_duration(orientation, duration);
    // The handler is told after the base class, so that prompts which depend on the orientation
    // can follow the rotation.
    m_promptHandler->willRotateToInterfaceOrientation_duration(orientation, duration);
}

bool KRPeoplePickerNavigationController::shouldAutorotate() const {
    // Both must agree: the kinroll-wide rule can stop a rotation the base class allows, but it
    // cannot permit one the base class refuses.
    return tk::NavigationController::shouldAutorotate() && KRKinrollShouldAllowAutorotation();
}

// State restoration ------------------------------------------------------------------------------

base::Ref<KRContactsFilter> KRPeoplePickerNavigationController::restoredContactsFilter(const base::Value& stored,
                                                                                       KRKinrollRef kinroll) {
    // What comes back was stored outside the process: anything malformed shows
    // all contacts, and a restored state never opens a directory.
    if (!stored.isDictionary() || !isWellFormedFilterRepresentation(*stored.asDictionary()))
        return KRContactsFilter::initWithKinroll(kinroll);
    // Reached only with a dictionary whose known keys have the right types, which is what the
    // check above is for.
    base::Ref<KRContactsFilter> filter =
        KRContactsFilter::newContactsFilterFromDictionaryRepresentation_withKinroll(stored.asDictionary(), kinroll);
    if (filter->isDirectory()) return KRContactsFilter::initWithKinroll(kinroll);
    return filter;
}

void KRPeoplePickerNavigationController::encodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) {
    tk::NavigationController::encodeRestorableStateWithCoder(coder);
    // Without a selected filter nothing is written under the key. What is written is the
    // dictionary form that restoredContactsFilter reads back.
    if (KRContactsFilter* filter = m_model->selectedContactsFilter())
        coder.encodeObject_forKey(base::Value(filter->copyDictionaryRepresentation()), kKRPeoplePickerContactsFilterKey);
}

void KRPeoplePickerNavigationController::decodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) {
    KRContactsFilter* selected = m_model->selectedContactsFilter();
    // The kinroll for the restored filter comes from the filter selected now; if there is none,
    // the filter part is skipped and the list stays as it is.
    if (selected && selected->kinroll()) {
        base::Ref<KRContactsFilter> filter =
            restoredContactsFilter(coder.decodeObjectForKey(kKRPeoplePickerContactsFilterKey), selected->kinroll());
        // The filter becomes the selected one and is then shown. `loadState` is false because the
        // filter comes from the coder, and loading the list's saved state is not wanted on top of
        // it.
        m_model->setSelectedContactsFilter(filter.ptr());
        showMembersOfContactsFilter_animate_loadState(filter.ptr(), false, false);
    }
    // The base class decodes last, when the list for the restored filter is already at the root of
    // the stack.
    tk::NavigationController::decodeRestorableStateWithCoder(coder);
}

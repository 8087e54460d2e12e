/*
 * Runs the legacy card by joining a helper, which holds the shown person, the database handle and
 * the style provider, to a data source, which holds the actions and the switches for sounds and
 * editing-free display. The constructor connects the two, and later changes go to the helper first
 * and are then copied to the data source. View events are handed on to the helper, which in turn
 * asks this class whether a tapped value may go ahead. For state restoration the person travels as
 * vCard data and comes back through setDisplayedPerson.
 */
#include "KRUnknownPersonViewController_Legacy.h"

#include "KRCardContentProvider.h"
#include "KRFrameworkBundles.h"
#include "KRItemLabelPicker.h"
#include "KRPersonTableViewActionsDelegate.h"
#include "KRPropertyGroup.h"
#include "KRStyleProviderProtocol.h"
#include "KRUIPerson.h"

#include "Base/NotificationCenter.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRVCardRecord.h"
#include "Toolkit/Application.h"

using base::Ref;
using base::RefPtr;

namespace {

constexpr const char* kRecordKey = "kKRUnknownPersonRecordKey";

}  // namespace

// ---- Making ----------------------------------------------------------------------------

Ref<KRUnknownPersonViewController_Legacy> KRUnknownPersonViewController_Legacy::initWithFormfileName_bundle_style(
    const std::optional<std::string>&, base::Bundle*, int64_t style) {
    return base::adoptRef(new KRUnknownPersonViewController_Legacy(style));
}

// The helper is made first because the constructor body takes the database handle and the style
// provider from it to set up the data source.
KRUnknownPersonViewController_Legacy::KRUnknownPersonViewController_Legacy(int64_t style)
    : m_helper(KRPersonViewControllerHelper::initWithViewController_style(this, style)),
      m_dataSource(KRPersonTableViewDataSource::init()) {
    setTitle(KRLocalizedFrameworkString("INFO"));
    m_dataSource->setKinroll(m_helper->kinroll());
    m_dataSource->setDelegate(m_helper.ptr());
    m_dataSource->setStyleProvider(m_helper->styleProvider());
    // A person outside the database rings and vibrates nothing of her own.
    m_dataSource->setAllowsSounds(false);
    m_dataSource->setAllowsVibrations(false);
    // No linking delegate: the card shows no linked cards.
    m_helper->setDataSource(m_dataSource.ptr());

    // Both callbacks below hold the card weakly, so neither the observer nor a pending access
    // request keeps a closed card alive. Each takes a strong reference for the length of its call.
    base::WeakPtr<KRUnknownPersonViewController_Legacy> weak = this;
    m_resumeObserver = base::NotificationCenter::defaultCenter().addObserver(
        tk::ApplicationDidResumeNotification, nullptr, [weak](const base::Notification&) {
            if (RefPtr<KRUnknownPersonViewController_Legacy> strong = weak.get()) strong->applicationDidResume();
        });
    // Access is requested only while the user has not yet decided; with any other status the card
    // starts no request and accessChanged is not called from here.
    if (KRKinrollGetAuthorizationStatus() == kKRAuthorizationStatusNotDetermined) {
        KRKinrollRequestAccessWithCompletion(nullptr, [weak](bool, RefPtr<KRError>) {
            // The card belongs to the main thread, so the answer is moved to the main queue before
            // it touches the helper. The weak reference is tested there, as the card may have gone
            // in the meantime.
            base::MainQueue::async([weak] {
                if (RefPtr<KRUnknownPersonViewController_Legacy> strong = weak.get()) strong->accessChanged();
            });
        });
    }
}

KRUnknownPersonViewController_Legacy::~KRUnknownPersonViewController_Legacy() {
    m_unknownPersonViewDelegate = nullptr;
    // The data source is reference counted and could outlive the card, so it is cut off from the
    // helper that was its delegate.
    m_dataSource->setDelegate(nullptr);
}

// ---- Settings ------------------------------------------------------------------------------

void KRUnknownPersonViewController_Legacy::setKinroll(KRKinrollRef kinroll) {
    m_helper->setKinroll(kinroll);
    // Reads the handle back from the helper instead of reusing the argument, so both objects work
    // with whatever the helper now holds.
    m_dataSource->setKinroll(m_helper->kinroll());
}

void KRUnknownPersonViewController_Legacy::setStyleProvider(RefPtr<KRStyleProviderProtocol> provider) {
    m_helper->setStyleProvider(std::move(provider));
    // The same read-back as for the database handle: the data source follows the helper's
    // provider, including when null was passed in.
    m_dataSource->setStyleProvider(m_helper->styleProvider());
}

KRRecordRef KRUnknownPersonViewController_Legacy::displayedPerson() const {
    KRUIPerson* person = m_helper->displayedPerson();
    return person ? person->record() : nullptr;
}

void KRUnknownPersonViewController_Legacy::setDisplayedPerson(KRRecordRef person) {
    // A null person clears the helper's person. Otherwise each call makes a new wrapper, even for
    // the record already shown.
    m_helper->setDisplayedPerson(person ? KRUIPerson::initWithKRPerson(person) : nullptr);
}

void KRUnknownPersonViewController_Legacy::setCardContentProvider(RefPtr<KRCardContentProvider> provider) {
    m_helper->setCardContentProvider(std::move(provider));
}

// ---- Actions --------------------------------------------------------------------------------

void KRUnknownPersonViewController_Legacy::
    tellHelperToShow_actionWithSelector_target_localizableTitle_property_withActionGrouping_ordering(
        bool show, const KRPersonTableAction::Selector& selector, base::Object* target, const std::string& titleKey,
        KRPropertyID property, int32_t grouping, int32_t ordering) {
    // Removal does not use the title, so the selector, target, property, grouping and ordering
    // have to be the ones the action was added with.
    KRPersonTableViewActionsDelegate* actions = m_dataSource->actionsDelegate();
    if (show)
        actions->addActionWithTitle_shortTitle_target_selector_property_actionGrouping_ordering(
            KRLocalizedFrameworkString(titleKey), std::nullopt, target, selector, property, grouping, ordering);
    else
        actions->removeActionWithSelector_target_property_actionGrouping_ordering(selector, target, property, grouping,
                                                                                  ordering);
}

bool KRUnknownPersonViewController_Legacy::hasActionWithTitle_target_selector_property_actionGrouping_ordering(
    const std::string& title, const base::Object* target, const KRPersonTableAction::Selector& selector,
    KRPropertyID property, int32_t grouping, int32_t ordering) const {
    // The title is passed on as given, while adding an action first turns its key into localised
    // text; ask here with the localised title, not the key.
    return m_dataSource->actionsDelegate()->hasActionWithTitle_target_selector_property_actionGrouping_ordering(
        title, target, selector, property, grouping, ordering);
}

void KRUnknownPersonViewController_Legacy::dismissAnimated(bool animated) {
    dismissFromPopoverOrNavigationAnimated(animated);
}

std::optional<std::vector<std::string>> KRUnknownPersonViewController_Legacy::defaultLabelsForProperty_person_kinroll(
    KRPropertyID property, KRRecordRef person, KRKinrollRef kinroll) {
    // Without a person the picker receives null and is left with the property and the database
    // handle. The wrapper lives only for this call.
    RefPtr<KRUIPerson> wrapped = person ? KRUIPerson::initWithKRPerson(person) : nullptr;
    return KRItemLabelPicker::defaultLabelsForProperty_person_kinroll_outBestLabelIndex_forceIncludeLabels(
        property, wrapped.get(), kinroll, nullptr, std::nullopt);
}

bool KRUnknownPersonViewController_Legacy::
    personViewControllerHelper_shouldContinueAfterSelectingPropertyAtIndex_inPropertyGroup(KRPersonViewControllerHelper*,
                                                                                           int64_t index,
                                                                                           KRPropertyGroup* group) {
    using Ask = KRUnknownPersonViewControllerDelegate::
        Opt_unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier;
    // The local keeps hold of the delegate while the pointer to its optional question is in use.
    auto delegate = m_unknownPersonViewDelegate.lock();
    Ask* asks = delegate.optional<Ask>();
    // No delegate, a delegate that leaves the question out, or a missing group all let the default
    // action go ahead.
    if (!asks || !group) return true;
    // Starts as the invalid identifier, so the delegate gets a defined value even if the group
    // fills in none.
    KRMultiValueIdentifier identifier = kKRMultiValueInvalidIdentifier;
    RefPtr<KRUIPerson> person;
    group->getAnyIdentifier_andPerson_atIndex(&identifier, &person, index);
    // The card's record, whichever linked person holds the value.
    return asks->unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier(
        this, displayedPerson(), group->property(), identifier);
}

// Runs once the access question is answered. viewDidLoad makes the same call, so the actions are
// considered whichever of the two happens last.
void KRUnknownPersonViewController_Legacy::accessChanged() { m_helper->addUnknownPersonActionsIfNeeded(); }

// ---- View life cycle ------------------------------------------------------------------------

void KRUnknownPersonViewController_Legacy::loadView() {
    // The unknown card: actions as allowed, never the add-to-favourites one.
    m_dataSource->setAllowsActions(allowsActions());
    m_dataSource->setAllowsAddToFavorites_andReload(false, false);
    // Comes after the switches above, so the data source already has them when the view is built.
    // The person may still be null here.
    m_helper->prepareViewWithPerson(m_helper->displayedPerson());
}

void KRUnknownPersonViewController_Legacy::viewDidLoad() {
    KRUnknownPersonViewController::viewDidLoad();
    m_helper->viewDidLoad();
    // Follows the helper's own viewDidLoad, so the actions are added to a card that is already set
    // up.
    m_helper->addUnknownPersonActionsIfNeeded();
}

void KRUnknownPersonViewController_Legacy::viewDidUnload() { m_helper->viewDidUnload(); }

void KRUnknownPersonViewController_Legacy::viewWillAppear(bool animated) {
    KRUnknownPersonViewController::viewWillAppear(animated);
    m_helper->viewWillAppear(animated);
}

void KRUnknownPersonViewController_Legacy::viewWillDisappear(bool animated) {
    KRUnknownPersonViewController::viewWillDisappear(animated);
    m_helper->viewWillDisappear(animated);
}

void KRUnknownPersonViewController_Legacy::applicationDidResume() { m_helper->applicationDidResume(); }

// ---- State restoration -------------------------------------------------------------------

void KRUnknownPersonViewController_Legacy::encodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) {
    KRUnknownPersonViewController::encodeRestorableStateWithCoder(coder);
    // An empty card writes no key, which the decoder takes as nothing to restore.
    if (KRRecordRef record = displayedPerson())
        coder.encodeData_forKey(KRVCardRecord::initWithRecord(record)->vCardRepresentationForMode(1), kRecordKey);
}

void KRUnknownPersonViewController_Legacy::decodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) {
    KRUnknownPersonViewController::decodeRestorableStateWithCoder(coder);
    if (!coder.containsValueForKey(kRecordKey)) return;
    // Data that gives no vCard record leaves the displayed person as it was. The wrapper made by
    // setDisplayedPerson holds its own reference to the record, so the vCard object may go when
    // this statement ends.
    if (RefPtr<KRVCardRecord> stored = KRVCardRecord::initWithVCardRepresentation(coder.decodeDataForKey(kRecordKey)))
        setDisplayedPerson(stored->record().ptr());
}

/*
 * Runs the contact list screen: it shows the members table or an access-denied view, chooses the
 * navigation bar buttons, and opens cards and editors, mostly through the enclosing people picker.
 * The members controller owns the table and reports when a search starts and ends. Database
 * changes come from the model, pass through _updateForModel to the table, buttons and title, and
 * then reach the cards open on the navigation stack. The insertion property, value and label are
 * shared: showInsertEditorForPerson_animate fills them, the card reads them, and its confirmation
 * clears them.
 */
#include "KRMembersViewController.h"

#include "KRAccessDeniedView.h"
#include "KPUIContact/KRContactViewController.h"
#include "KRFrameworkBundles.h"
#include "KRHostSwitches.h"
#include "KRNewPersonViewController.h"
#include "KRPersonViewController_Legacy.h"
#include "KRPrivacyAdditions.h"
#include "KRRefreshController.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRRecord.h"

#include "Base/Assert.h"
#include "Base/RunLoop.h"
#include "Toolkit/Screen.h"

namespace {

bool listsAny(const base::Dictionary* info, std::string_view key) {
    // Null info, a missing key, a value that is not an array and an empty array all count as
    // listing nothing.
    const base::Value* value = info ? info->find(key) : nullptr;
    return value && value->isArray() && !value->asArray()->empty();
}

}  // namespace

// Creation ---------------------------------------------------------------------------------------

base::Ref<KRMembersViewController> KRMembersViewController::initWithModel(KRModel* model) {
    base::Ref<KRMembersViewController> controller = base::adoptRef(new KRMembersViewController(model));
    // Held weakly by the access callbacks, so a request still waiting for its answer does not keep
    // a closed screen alive.
    base::WeakPtr<KRMembersViewController> weak = controller.ptr();
    if (KRKinrollGetAuthorizationStatus() == kKRAuthorizationStatusNotDetermined) {
        // The answer may come on any thread: nothing is touched before it is on the main queue.
        KRKinrollRequestAccessWithCompletion(nullptr, [weak](bool, base::RefPtr<KRError>) {
            base::MainQueue::async([weak] {
                base::RefPtr<KRMembersViewController> strong = weak.get();
                if (!strong) return;
                // The order matters: the view is chosen by the new status, then the model takes in
                // the change, and only then does _updateForModel have the list, buttons and title
                // read from it.
                strong->updateView();
                if (KRModel* m = strong->model()) m->updateForMajorKinrollChange();
                strong->_updateForModel();
            });
        });
    }
    return controller;
}

KRMembersViewController::KRMembersViewController(KRModel* model) : KRAbstractViewController(model) {
    m_membersController = KRMembersController::initWithKinroll(model ? model->kinroll() : nullptr);
    m_membersController->setParentViewController(this);
    m_membersController->setMembersControllerDelegate(this);
    m_membersController->setStyleProvider(styleProvider());
    // The model is given a plain pointer to this controller, which the destructor must take back.
    if (model) model->addDatabaseChangeDelegate(this);
    updateTitle();
    base::WeakPtr<KRMembersViewController> weak = this;
    // The two observers are a pair: coming to the foreground schedules the account refresh, and
    // going to the background cancels it. Both hold the controller weakly, so the notification
    // center does not extend its life.
    m_foregroundObserver = base::NotificationCenter::defaultCenter().addObserver(
        tk::ApplicationWillEnterForegroundNotification, nullptr, [weak](const base::Notification&) {
            if (base::RefPtr<KRMembersViewController> strong = weak.get()) strong->startRefreshingAccount();
        });
    m_backgroundObserver = base::NotificationCenter::defaultCenter().addObserver(
        tk::ApplicationDidEnterBackgroundNotification, nullptr, [weak](const base::Notification&) {
            if (base::RefPtr<KRMembersViewController> strong = weak.get()) strong->cancelRefreshingAccount();
        });
}

KRMembersViewController::~KRMembersViewController() {
    // Takes back the pointers to this object that the model and the refresh controller may still
    // hold, and stops delegate calls from the members controller, before the object is gone.
    if (KRModel* m = KRAbstractViewController::model()) m->removeDatabaseChangeDelegate(this);
    m_membersController->setMembersControllerDelegate(nullptr);
    KRRefreshController::sharedInstance().cancelAllScheduledRefreshesWithObserver(this);
}

void KRMembersViewController::setStyleProvider(KRStyleProviderProtocol* provider) {
    // The provider is kept in two places, here for the buttons and editors and in the members
    // controller for the table, so both must be set together. The same goes for the kinroll below.
    KRAbstractViewController::setStyleProvider(provider);
    m_membersController->setStyleProvider(provider);
}

void KRMembersViewController::setKinroll(KRKinrollRef kinroll) {
    KRAbstractViewController::setKinroll(kinroll);
    m_membersController->setKinroll(kinroll);
}

bool KRMembersViewController::shouldShowGroups() { return m_membersController->membersDataSource().shouldShowGroups(); }

bool KRMembersViewController::allowsCancel() const {
    KRPeoplePickerNavigationController* picker = peoplePickerNavigationController();
    // Outside a people picker the answer is no. The next two getters treat a missing picker the
    // same way, so a list without one offers neither Cancel nor Add.
    return picker && picker->allowsCancel();
}

bool KRMembersViewController::allowsCardEditing() const {
    KRPeoplePickerNavigationController* picker = peoplePickerNavigationController();
    return picker && picker->allowsCardEditing();
}

bool KRMembersViewController::allowsShowingPersonsCards() {
    KRPeoplePickerNavigationController* picker = peoplePickerNavigationController();
    return picker && picker->allowsShowingPersonsCards();
}

// Title, view and buttons ------------------------------------------------------------------------

void KRMembersViewController::updateTitle() {
    // While the launch image is being drawn the title is left untouched, and the left button below
    // is kept off for the same case.
    if (tk::Application::shared().isDrawingLaunchImage()) return;
    KRModel* m = KRAbstractViewController::model();
    KRContactsFilter* filter = m ? m->displayedContactsFilter() : nullptr;
    // The filter's name is used only when there is a model, its kinroll is available and a filter
    // is displayed; if one of these is missing, the general title stands in.
    if (!m || KRKinrollIsAvailable(m->kinroll()) != 1 || !filter) setTitle(KRLocalizedFrameworkString("ALL_CONTACTS"));
    else setTitle(filter->name());
}

KRAccessDeniedView* KRMembersViewController::accessDeniedView() {
    // Built on first need. updateView drops it once access is granted, so a later call may build a
    // new one.
    if (!m_accessDeniedView) {
        m_accessDeniedView = KRAccessDeniedView::initWithFrame(tk::Screen::mainScreen().applicationFrame());
        m_accessDeniedView->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    }
    return m_accessDeniedView.get();
}

void KRMembersViewController::updateView() {
    const KRAuthorizationStatus status = KRKinrollGetAuthorizationStatus();
    // Every status but authorized shows the denied view, including one not determined yet. A
    // screen loaded before the user has answered therefore starts with that view, and the
    // completion set up in initWithModel calls this method again to swap in the table.
    if (status == kKRAuthorizationStatusAuthorized) {
        setView(m_membersController->contentView());
        m_accessDeniedView = nullptr;
        return;
    }
    KRAccessDeniedView* denied = accessDeniedView();
    // Done on each call and not just at creation, since the view may have been built for a
    // different status.
    KRPrivacyAdditions::updateAccessDeniedView_forAuthorizationStatus(denied, status);
    setView(denied);
}

void KRMembersViewController::loadView() {
    updateView();
    KRPeoplePickerNavigationController* picker = peoplePickerNavigationController();
    // Either part is enough for a banner; both are passed on, and the one that is not set goes
    // along as it is.
    if (picker && (picker->bannerTitle() || picker->bannerValue()))
        setBannerTitle_value(picker->bannerTitle(), picker->bannerValue());
    // The headless table keeps no restoration identifier of its own.
}

KRMembersRightButton KRMembersViewController::rightButtonKind(bool searchMode, bool allowsCancel,
                                                              bool searchIsAlwaysActive, bool allowsCardEditing,
                                                              bool displayedFilterTakesNewPeople,
                                                              bool databaseAvailable) {
    // The tests run in order of precedence, so Add appears only where cancelling is not allowed.
    // For example, searching with cancel allowed gives Done, which leaves the search; if the
    // search is always active there is nothing to leave, and the same case gives Cancel. Without
    // cancel the search mode makes no difference: card editing, a filter that takes new people and
    // an available database together give Add, and anything less gives None.
    if (searchMode && allowsCancel && !searchIsAlwaysActive) return KRMembersRightButton::Done;
    if (allowsCancel) return KRMembersRightButton::Cancel;
    if (allowsCardEditing && displayedFilterTakesNewPeople && databaseAvailable) return KRMembersRightButton::Add;
    return KRMembersRightButton::None;
}

bool KRMembersViewController::_displayedFilterTakesNewPeople() const {
    // New people go into the filter the list shows; a directory takes none.
    KRModel* m = KRAbstractViewController::model();
    KRContactsFilter* filter = m ? m->displayedContactsFilter() : nullptr;
    // No model or no displayed filter counts as taking nobody, which keeps the Add button away.
    return filter && !filter->isDirectory() && filter->isEditable();
}

void KRMembersViewController::updateNavigationButtonsAnimated(bool animated) {
    // Takes the search mode from the members controller. The search callbacks call the longer form
    // instead, because they run while that state is still changing.
    updateNavigationButtonsInSearchMode_animated(m_membersController->isSearching(), animated);
}

void KRMembersViewController::updateNavigationButtonsInSearchMode_animated(bool searchMode, bool animated) {
    KRModel* m = KRAbstractViewController::model();
    const bool available = m && KRKinrollIsAvailable(m->kinroll()) == 1;
    const bool alwaysActive = styleProvider() && styleProvider()->searchIsAlwaysActive();
    const KRMembersRightButton kind = rightButtonKind(searchMode, allowsCancel(), alwaysActive, allowsCardEditing(),
                                                      _displayedFilterTakesNewPeople(), available);
    // The item is replaced only when its kind changes, so the frequent calls from model changes
    // and appearances do not animate the same button in again. The kind is stored with the change,
    // and m_rightButtonBehavior must stay in step with the item in the bar or a needed update
    // would be skipped.
    if (kind != m_rightButtonBehavior) {
        m_rightButtonBehavior = kind;
        base::RefPtr<tk::BarButtonItem> item;
        switch (kind) {
        // The item stays null, which takes the present button out of the bar.
        case KRMembersRightButton::None: break;
        case KRMembersRightButton::Done:
            item = tk::BarButtonItem::initWithBarButtonSystemItem_target_action(
                tk::BarButtonSystemItemDone, this,
                tk::Selector::make("cancelSearching:", &KRMembersViewController::cancelSearching));
            break;
        case KRMembersRightButton::Cancel:
            item = tk::BarButtonItem::initWithBarButtonSystemItem_target_action(
                tk::BarButtonSystemItemCancel, this, tk::Selector::make("cancel:", &KRMembersViewController::cancel));
            break;
        case KRMembersRightButton::Add:
            item = tk::BarButtonItem::initWithBarButtonSystemItem_target_action(
                tk::BarButtonSystemItemAdd, this, tk::Selector::make("addPerson:", &KRMembersViewController::addPerson));
            break;
        }
        navigationItem()->setRightBarButtonItem_animated(item, animated);
    }
    // Runs even when the right button stays as it was, since the left one depends on other
    // conditions.
    updateLeftNavigationButtonAnimated(animated);
}

void KRMembersViewController::updateLeftNavigationButtonAnimated(bool animated) {
    KRMembersLeftButton kind = KRMembersLeftButton::None;
    KRModel* m = KRAbstractViewController::model();
    // The first match wins: no button on the launch image, then Groups, then Refresh. Refresh
    // needs an available kinroll and sources that can be refreshed, so a list that shows groups
    // never offers it here.
    if (tk::Application::shared().isDrawingLaunchImage()) {
        kind = KRMembersLeftButton::None;
    } else if (shouldShowGroups()) {
        kind = KRMembersLeftButton::Groups;
    } else if (m && KRKinrollIsAvailable(m->kinroll()) == 1 &&
               KRRefreshController::sharedInstance().canRefreshSources(m->allSources())) {
        kind = KRMembersLeftButton::Refresh;
    }
    // As with the right button, an unchanged kind leaves the bar alone. For None the item below
    // stays null and the button is removed.
    if (kind == m_leftButtonBehavior) return;
    m_leftButtonBehavior = kind;
    base::RefPtr<tk::BarButtonItem> item;
    if (kind == KRMembersLeftButton::Refresh)
        item = tk::BarButtonItem::initWithBarButtonSystemItem_target_action(
            tk::BarButtonSystemItemRefresh, this,
            tk::Selector::make("refreshEverythingNow", &KRMembersViewController::refreshEverythingNow));
    else if (kind == KRMembersLeftButton::Groups)
        item = tk::BarButtonItem::initWithTitle_style_target_action(
            KRLocalizedFrameworkString("GROUPS"), tk::BarButtonItemStyleBordered, this,
            tk::Selector::make("presentGroupsViewController", &KRMembersViewController::presentGroupsViewController));
    navigationItem()->setLeftBarButtonItem_animated(item, animated);
}

void KRMembersViewController::_updateForModel() {
    // The list goes first, because the buttons then ask the members controller for its search
    // state and whether it shows groups.
    m_membersController->displayedMembersListChanged();
    updateNavigationButtonsAnimated(false);
    updateTitle();
}

void KRMembersViewController::resetStateForDisplayedFilterChange() {
    // Brings the list, buttons and title over to the new filter before the members controller
    // resets its own state for it.
    _updateForModel();
    m_membersController->resetStateForDisplayedFilterChange();
}

// Actions ----------------------------------------------------------------------------------------

void KRMembersViewController::startRefreshingAccount() {
    KRModel* m = KRAbstractViewController::model();
    // With no displayed filter nothing is scheduled. This controller is passed as the observer,
    // and that is what cancelRefreshingAccount later uses to find and cancel its refreshes.
    if (m && m->displayedContactsFilter())
        KRRefreshController::sharedInstance().scheduleRefreshForContactsFilter_withObserver(m->displayedContactsFilter(),
                                                                                            this);
}

void KRMembersViewController::cancelRefreshingAccount() {
    KRRefreshController::sharedInstance().cancelAllScheduledRefreshesWithObserver(this);
}

void KRMembersViewController::refreshEverythingNow() { KRRefreshController::sharedInstance().refreshEverythingNow(); }

void KRMembersViewController::presentGroupsViewController() {
    if (KRPeoplePickerNavigationController* picker = peoplePickerNavigationController())
        picker->presentGroupsViewController();
}

void KRMembersViewController::cancel(base::Object* sender) {
    // The picker is held for the length of the call, since cancelling may lead to its being
    // released.
    if (base::RefPtr<KRPeoplePickerNavigationController> picker = peoplePickerNavigationController())
        picker->_performCancel(sender);
}

void KRMembersViewController::cancelSearching(base::Object*) {
    m_membersController->cancelSearchingAnimated(true);
    // Search mode is passed as false outright instead of being asked for: the search ends with an
    // animation, and the Done button should go without waiting for it.
    updateNavigationButtonsInSearchMode_animated(false, true);
}

void KRMembersViewController::addPerson(base::Object*) {
    KRModel* m = KRAbstractViewController::model();
    base::RefPtr<KRNewPersonViewController> editor = KRNewPersonViewController::init();
    // The editor needs a model for its group and source and a navigation controller to be
    // presented from; without them the tap does nothing.
    if (!editor || !m || !navigationController()) return;
    // The model decides where the new person goes, so group, source and kinroll must all come from
    // the same model and be set before the editor is shown.
    editor->setParentGroup(m->groupForNewRecords());
    editor->setParentSource(m->sourceForNewRecords());
    editor->setKinroll(m->kinroll());
    editor->setNewPersonViewDelegate(this);
    editor->setSavesNewContactOnSuspend(false);
    if (KRPeoplePickerNavigationController* picker = peoplePickerNavigationController())
        editor->navigationItem()->setPrompt(
            picker->promptForViewControllerType_orientation(3, interfaceOrientation()).value_or(std::string()));
    editor->setStyleProvider(styleProvider());
    // The editor gets a navigation controller of its own, which is what is presented; the styles
    // below are therefore set on that and not on the editor.
    base::Ref<tk::NavigationController> navigation = tk::NavigationController::initWithRootViewController(editor.get());
    if (KRStyleProviderProtocol* provider = styleProvider()) {
        // Bar style and transition are applied only if the provider asks for them, while the
        // presentation style is taken from every provider. Without a provider the toolkit's
        // defaults remain.
        if (provider->shouldUsePeoplePickerBarStyle())
            navigation->navigationBar()->setBarStyle(static_cast<tk::BarStyle>(provider->peoplePickerBarStyle()));
        if (provider->shouldDefinePickerTransitionStyle()) {
            navigation->setDefinesPresentationContext(true);
            navigation->setModalTransitionStyle(static_cast<tk::ModalTransitionStyle>(provider->pickerTransitionStyle()));
        }
        navigation->setModalPresentationStyle(
            static_cast<tk::ModalPresentationStyle>(provider->unknownModalPresentationStyle()));
    }
    navigationController()->presentViewController_animated_completion(navigation.ptr(), true, nullptr);
}

// Cards ------------------------------------------------------------------------------------------

bool KRMembersViewController::showCardForPerson_withMemberCell_animate_selectAndScrollToPerson(KRRecordRef person,
                                                                                               KRMemberCell* cell,
                                                                                               bool animate,
                                                                                               bool selectAndScroll) {
    // Held because showing a card calls out to the picker while this method still has work to do.
    // With no picker there is nowhere to show a card, and the caller gets false.
    base::RefPtr<KRPeoplePickerNavigationController> picker = peoplePickerNavigationController();
    if (!picker) return false;
    if (tk::ViewController* top = picker->topViewController()) {
        // The back button shown over a card belongs to the screen beneath it, so it is set on the
        // present top controller before the card is pushed. Outside a search it is set to null,
        // which clears a search title left from an earlier card.
        if (m_membersController->isSearching())
            top->navigationItem()->setBackBarButtonItem(tk::BarButtonItem::initWithTitle_style_target_action(
                KRLocalizedFrameworkString("SEARCH_NAV_TITLE"), tk::BarButtonItemStylePlain, nullptr, {}));
        else top->navigationItem()->setBackBarButtonItem(nullptr);
    }
    const bool shown = picker->showCardForPerson_withMemberCell_animate_forceDisableEditing(person, cell, animate, false);
    // The list moves to the person only if the card was really shown; a refused card leaves
    // selection and scroll position alone.
    if (shown && selectAndScroll) m_membersController->selectAndScrollMemberVisible(person);
    return shown;
}

bool KRMembersViewController::showInsertEditorForPerson_animate(KRRecordRef person, bool animate) {
    // Cleared before the early returns, so that a refusal cannot leave the values of an earlier
    // insertion behind. The property uses -1 for not set.
    m_insertionProperty = -1;
    m_insertionValue.reset();
    m_insertionLabel.reset();
    base::Ref<KRMembersViewController> keep(*this);
    base::RefPtr<KRPeoplePickerNavigationController> picker = peoplePickerNavigationController();
    if (!picker || picker->behavior() != KRPeoplePickerBehaviorAddToExistingContact) return false;
    // May fill any of the three fields, or return false to show no editor at all.
    if (!picker->shouldShowInsertEditorForPerson_insertProperty_copyInsertValue_copyInsertLabel(
            person, &m_insertionProperty, &m_insertionValue, &m_insertionLabel))
        return false;
    // What the call above left unset is taken from the picker. If it gave a property but no value,
    // for example, the property is kept and only the value comes from the picker. The label has no
    // such fallback and may stay empty.
    if (!m_insertionValue) m_insertionValue = picker->insertionValue();
    if (m_insertionProperty == -1) m_insertionProperty = picker->insertionProperty();
    return showCardForPerson_animate(person, animate);
}

void KRMembersViewController::insertProperty_insertValue_insertLabel(KRPropertyID* property, base::Value* value,
                                                                     std::optional<std::string>* label) {
    // For other behaviors the outputs are left as the caller had them, so the caller must set them
    // beforehand.
    if (KRAbstractViewController::behavior() != KRPeoplePickerBehaviorAddToExistingContact) return;
    // Each output pointer may be null. A value that is not set is written as a default
    // base::Value, while a missing label stays a missing label.
    if (property) *property = m_insertionProperty;
    if (value) *value = m_insertionValue.value_or(base::Value());
    if (label) *label = m_insertionLabel;
}

bool KRMembersViewController::personViewController_shouldContinueAfterEditingConfirmed_forPerson(
    KRPersonViewController* card, bool confirmed, KRRecordRef person) {
    // Outside the add-to-existing flow the card carries on by itself. Within it the result is
    // false whether or not the save worked, because the picker is told the outcome and takes over
    // from there.
    if (behavior() != KRPeoplePickerBehaviorAddToExistingContact) return true;
    base::Ref<KRMembersViewController> keep(*this);
    KRModel* m = KRAbstractViewController::model();
    // Only a stored value counts as added: a refused save reports NO. A
    // legacy card writes its own edits, the inserted value among them.
    bool stored = false;
    // An unconfirmed edit saves nothing and is reported as not stored, and so is a confirmed one
    // on a card that is not legacy when there is no model.
    if (confirmed) {
        if (auto* legacy = dynamic_cast<KRPersonViewController_Legacy*>(card))
            stored = legacy->saveChangesReportingSuccess();
        else stored = m && KRKinrollSave(m->kinroll());
    }
    if (base::RefPtr<KRPeoplePickerNavigationController> picker = peoplePickerNavigationController())
        picker->insertEditorDidConfirm_forPerson(stored, person);
    // Cleared only after the picker has been told, so a call to
    // insertProperty_insertValue_insertLabel made during that report still finds the values.
    m_insertionProperty = -1;
    m_insertionValue.reset();
    m_insertionLabel.reset();
    return false;
}

// Members controller ---------------------------------------------------------------------------

bool KRMembersViewController::membersController_shouldAllowSelectingPersonWithRecordID(KRMembersController*,
                                                                                       KRRecordID recordID) {
    base::RefPtr<KRPeoplePickerNavigationController> picker = peoplePickerNavigationController();
    // Without a picker there is no one to restrict the choice, so every person may be selected.
    return !picker || picker->shouldAllowSelectingPersonWithRecordID(recordID);
}

void KRMembersViewController::membersControllerWillStartSearching(KRMembersController*) {
    updateNavigationButtonsInSearchMode_animated(true, true);
    // A view that is not opaque would let the list's rows show through the search results, so the
    // table is hidden for the length of the search. An opaque view keeps its table unless
    // KRUIIsGlimcall says otherwise. The loaded check comes before view() so that asking does not
    // load the view.
    if (KRUIIsGlimcall() || (isViewLoaded() && !view()->isOpaque()))
        if (tk::TableView* table = m_membersController->tableView()) table->setHidden(true);
}

void KRMembersViewController::membersControllerWillEndSearching(KRMembersController*) {
    // The buttons change as soon as the search begins to end, but the table stays hidden until the
    // end is reported below.
    updateNavigationButtonsInSearchMode_animated(false, true);
}

void KRMembersViewController::membersControllerDidEndSearching(KRMembersController*) {
    // Done without checking whether the table was hidden at the start; showing a visible table
    // changes nothing.
    if (tk::TableView* table = m_membersController->tableView()) table->setHidden(false);
}

void KRMembersViewController::membersControllerDidEndServerSearch(KRMembersController*) { presentGroupsViewController(); }

// Database changes -------------------------------------------------------------------------------

void KRMembersViewController::modelDatabaseChange(KRModel*) {
    // The list is brought up to date before the cards, since a card whose person is gone is popped
    // and may uncover the list.
    _updateForModel();
    handleExternalChangeOnPersonViewControllers();
}

void KRMembersViewController::model_localChangeWithInfo(KRModel* changed, const base::Dictionary* info) {
    // A rename moves and renames rows as much as a deletion removes them.
    if (listsAny(info, kKRChangeCallbackInfoUpdatedPeopleKey) || listsAny(info, kKRChangeCallbackInfoDeletedPeopleKey))
        if (KRModel* m = KRAbstractViewController::model()) m->invalidateDisplayedMembers();
    // Comes after the invalidation above, because it reloads the list at once and would otherwise
    // read the members the model still holds from before the change.
    modelDatabaseChange(changed);
}

void KRMembersViewController::handleExternalChangeOnPersonViewControllers() {
    KRPeoplePickerNavigationController* picker = peoplePickerNavigationController();
    // Popping a controller while the bar is still animating would disturb the running transition,
    // so the check waits for the picker's report that the bar has stopped. A flag is enough:
    // however many changes arrive meanwhile, one pass over the stack covers them all.
    if (picker && picker->navigationBarIsAnimating()) {
        m_shouldHandleExternalChangeOnPersonViewControllers = true;
        return;
    }
    reallyHandleExternalChangeOnPersonViewControllers();
}

void KRMembersViewController::peoplePickerNavigationControllerNavigationBarStoppedAnimating(
    KRPeoplePickerNavigationController*) {
    if (!m_shouldHandleExternalChangeOnPersonViewControllers) return;
    // Cleared before the work, so that a change arriving during it can ask for another pass.
    m_shouldHandleExternalChangeOnPersonViewControllers = false;
    reallyHandleExternalChangeOnPersonViewControllers();
}

void KRMembersViewController::reallyHandleExternalChangeOnPersonViewControllers() {
    base::RefPtr<tk::NavigationController> navigation = navigationController();
    KRModel* m = KRAbstractViewController::model();
    if (!navigation || !m) return;
    base::Ref<KRMembersViewController> keep(*this);
    // A copy that holds its controllers, so the dismissal and pop below can change the real stack
    // without disturbing the loop.
    const std::vector<base::Ref<tk::ViewController>> stack = navigation->viewControllers();
    KR_ASSERT(stack.empty() || !dynamic_cast<KRContactViewController*>(stack.front().ptr()),
              "Shouldn't have a person view controller as the root view controller of this people picker.");
    // Starts above the root, which must not be a card, so stack[i - 1] exists whenever a card has
    // to be left.
    for (size_t i = 1; i < stack.size(); ++i) {
        auto* card = dynamic_cast<KRContactViewController*>(stack[i].ptr());
        // Screens other than cards, and cards without a contact yet, have no person to check.
        if (!card || !card->contact()) continue;
        KRRecordRef person = KRKinrollGetPersonWithRecordID(m->kinroll(), card->contact()->recordID());
        if (person) {
            // The loop goes upward, so the surviving card nearest the top has the last word on the
            // selected person.
            m->setSelectedPerson(person);
            continue;
        }
        // The person is gone: leave its card and everything above it.
        const bool presented = navigation->presentedViewController() != nullptr;
        // Only one of the two moves is animated: with something presented on top, its dismissal is
        // seen and the pop happens without animation beneath it; otherwise the pop itself is
        // animated.
        if (presented) navigation->dismissViewControllerAnimated_completion(true, nullptr);
        // With the list, card A and card B on the stack and A's person deleted, i is 1 and the pop
        // goes to the list, taking B off as well. The loop must then stop, as the rest of the copy
        // is no longer on the stack.
        navigation->popToViewController_animated(stack[i - 1].ptr(), !presented);
        break;
    }
}

// What the cards report ----------------------------------------------------------------------------

void KRMembersViewController::_reloadAfterEdit(KRRecordRef select) {
    // The model's members are dropped before the list reloads, or the reload would show the edit's
    // old names and order.
    if (KRModel* m = KRAbstractViewController::model()) m->invalidateDisplayedMembers();
    m_membersController->displayedMembersListChanged();
    // Selecting comes last, because the person's row may have moved or appeared only with the
    // reload. Null reloads without selecting.
    if (select) m_membersController->selectAndScrollMemberVisible(select);
}

void KRMembersViewController::nameUpdatedForPerson(KRRecordRef person) {
    base::RefPtr<KRRecord> preferred;
    // Among linked records the one preferred for the name may differ from the one edited, so that
    // is the one looked for in the list. A null person still causes the reload.
    if (person) preferred = KRPersonCopyPreferredLinkedPersonForName(person).ptr();
    _reloadAfterEdit(preferred.get());
}

void KRMembersViewController::linksUpdatedForPerson(KRRecordRef person) { nameUpdatedForPerson(person); }

void KRMembersViewController::personWasDeleted() { _reloadAfterEdit(nullptr); }

void KRMembersViewController::preferredPersonDidChangeToPerson(KRRecordRef person) { _reloadAfterEdit(person); }

void KRMembersViewController::newPersonViewController_didCompleteWithNewPerson(KRNewPersonViewController*,
                                                                               KRRecordRef person) {
    base::Ref<KRMembersViewController> keep(*this);
    // The reload comes first so that the new person has a row to select.
    _reloadAfterEdit(person);
    // The card is pushed without animation while the editor still covers the list, so dismissing
    // the editor uncovers the finished card. When no person was made, only the reload and the
    // dismissal happen.
    if (person) showCardForPerson_animate(person, false);
    if (tk::NavigationController* navigation = navigationController())
        if (navigation->presentedViewController()) navigation->dismissViewControllerAnimated_completion(true, nullptr);
}

void KRMembersViewController::setBannerTitle_value(const std::optional<std::string>& title,
                                                   const std::optional<std::string>& value) {
    m_membersController->setBannerTitle_value(title, value);
}

void KRMembersViewController::applicationDidResume() {
    // The title and buttons depend on database availability and the displayed filter, which may
    // have changed while the application was away.
    updateTitle();
    updateNavigationButtonsAnimated(false);
}

std::optional<std::string> KRMembersViewController::defaultPNGName() const {
    // During a search the screen does not look like the stored default picture, so no name is
    // given.
    if (m_membersController->isSearching()) return std::nullopt;
    return std::string("Default");
}

// Toolkit ----------------------------------------------------------------------------------------

void KRMembersViewController::viewWillAppear(bool animated) {
    // Done before the screen is seen and without animation, so the buttons are right from the
    // first frame.
    updateNavigationButtonsAnimated(false);
    tk::NavigationController* navigation = navigationController();
    m_membersController->viewWillAppear(animated, navigation && navigation->lastOperation() == 2);
    startRefreshingAccount();
    KRAbstractViewController::viewWillAppear(animated);
}

void KRMembersViewController::viewDidAppear(bool animated) {
    KRAbstractViewController::viewDidAppear(animated);
    // Once the list itself is on screen no card is open, so the selection left by the last card is
    // cleared.
    if (KRModel* m = KRAbstractViewController::model()) m->setSelectedPerson(nullptr);
    m_membersController->viewDidAppear(animated);
}

void KRMembersViewController::viewWillDisappear(bool animated) {
    KRAbstractViewController::viewWillDisappear(animated);
    // Matches the refresh scheduled in viewWillAppear, so none stays scheduled for a list that is
    // out of sight.
    cancelRefreshingAccount();
}

void KRMembersViewController::getRotationContentSettings(tk::RotationContentSettings* settings) const {
    KRAbstractViewController::getRotationContentSettings(settings);
    settings->rotationDuration = m_membersController->isSearching() ? 1.0f : 24.0f;
}

void KRMembersViewController::decodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) {
    KRAbstractViewController::decodeRestorableStateWithCoder(coder);
    // Buttons and title are not restored themselves but worked out again, after the base class has
    // decoded its state.
    updateNavigationButtonsAnimated(false);
    updateTitle();
}

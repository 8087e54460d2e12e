/*
 * Runs a person card for a view controller it holds weakly: it builds the table and its container,
 * feeds the data source the database handle, style and people, and passes table events on to the
 * owner and the delegates. The list of people is derived from the displayed person in one method
 * and stored by another, which then refreshes the table, the title and the owner. The data source,
 * linking delegate and controller can go away at any time, so they are looked up on use and
 * checked for null. Handle, style and people are kept here, so a data source or view that comes
 * later still receives them.
 */
#include "KRPersonViewControllerHelper.h"

#include "KRActionSheetDelegate.h"
#include "KRCardContentProvider.h"
#include "KRCapabilitiesManager.h"
#include "KRDatePickerViewController.h"
#include "KRPeoplePickerNavigationController.h"
#include "KRPersonPickersDelegate.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonTableViewLinkingDelegate.h"
#include "KRPersonAdditions.h"
#include "KRPersonContainerView.h"
#include "KRPersonTableAction.h"
#include "KRStyleProvider.h"

#include "Base/NotificationCenter.h"
#include "ContactsDatabase/KRFavorites.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/Screen.h"

#include <utility>

using base::Ref;
using base::RefPtr;

namespace {

// Order counts: the same people in another order are a change. Separate objects that compare equal
// are not, so a caller that needs the newer objects taken over has to force or bypass this test.
bool samePeople(const std::vector<base::Ref<KRUIPerson>>& a, const std::vector<base::Ref<KRUIPerson>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!a[i]->isEqual(b[i].ptr())) return false;
    return true;
}

}  // namespace

base::Ref<KRPersonViewControllerHelper> KRPersonViewControllerHelper::initWithViewController_style(
    tk::ViewController* controller, int64_t style) {
    return base::adoptRef(new KRPersonViewControllerHelper(controller, style));
}

KRPersonViewControllerHelper::KRPersonViewControllerHelper(tk::ViewController* controller, int64_t style)
    : m_viewController(controller) {
    // No data source is attached yet, so this only stores the provider; setDataSource hands it on
    // later.
    setStyleProvider(KRStyleProvider::defaultStyleProviderForStyle(style));
    // The callbacks below capture this weak pointer, so the registrations do not keep the helper
    // alive, and a notice that finds it gone does nothing.
    base::WeakPtr<KRPersonViewControllerHelper> weak = this;
    KRCapabilitiesManager& capabilities = KRCapabilitiesManager::defaultCapabilitiesManager();
    if (capabilities.isConferencingEverGonnaBeAvailable()) {
        // Remembered so that the destructor removes the listener exactly when one was added,
        // whatever the manager would answer by then.
        m_listensToConferencingAvailability = true;
        capabilities.addIdoraServiceAvailabilityListener(this, [weak](const base::Notification&) {
            if (auto helper = weak.get())
                if (KRPersonTableViewDataSource* dataSource = helper->dataSource()) dataSource->reloadConferencing();
        });
    }
    base::NotificationCenter::defaultCenter().addOwnedObserver(this, std::string(KRFavoritesListChangedNotification),
                                                               nullptr, [weak](const base::Notification&) {
                                                                   if (auto helper = weak.get())
                                                                       helper->favoritesListChanged();
                                                               });
}

// Undoes what the constructor registered, then takes down the dialog and lets go of the popover.
// The popover may be held elsewhere and outlive the helper, so its delegate is cleared here.
KRPersonViewControllerHelper::~KRPersonViewControllerHelper() {
    if (m_listensToConferencingAvailability)
        KRCapabilitiesManager::defaultCapabilitiesManager().removeIdoraServiceAvailabilityListener(this);
    base::NotificationCenter::defaultCenter().removeObservers(this);
    clearActiveDialog();
    if (m_presentationPopover) m_presentationPopover->setDelegate(nullptr);
}

// Null once the controller is gone. The pointer is not retained, so code that calls out to others
// and then goes on using it should ask again or hold a reference of its own.
tk::ViewController* KRPersonViewControllerHelper::viewController() const {
    return m_viewController.expired() ? nullptr : m_viewController.unsafeTyped();
}

KRPersonTableViewDataSource* KRPersonViewControllerHelper::dataSource() const {
    return m_dataSource.expired() ? nullptr : m_dataSource.unsafeTyped();
}

// A late data source catches up on the handle and style set so far. The stored handle is passed as
// it is, possibly null, instead of calling kinroll(), so attaching a data source does not open a
// database. The people are not passed here; prepareViewWithPerson does that.
void KRPersonViewControllerHelper::setDataSource(KRPersonTableViewDataSource* dataSource) {
    m_dataSource = dataSource;
    if (!dataSource) return;
    dataSource->setKinroll(m_kinroll.get());
    dataSource->setStyleProvider(m_styleProvider);
}

KRPersonTableViewLinkingDelegate* KRPersonViewControllerHelper::linkingDelegate() const {
    return m_linkingDelegate.expired() ? nullptr : m_linkingDelegate.unsafeTyped();
}

void KRPersonViewControllerHelper::setLinkingDelegate(KRPersonTableViewLinkingDelegate* delegate) {
    m_linkingDelegate = delegate;
}

// Asked of the owner on every call and not stored, so a delegate changed there takes effect at
// once. Null when the owner does not offer the question.
KRPersonViewControllerDelegate* KRPersonViewControllerHelper::personViewDelegate() const {
    auto* o = owner<KRPersonViewControllerHelperOwner::Opt_personViewDelegate>();
    return o ? o->personViewDelegate() : nullptr;
}

// ---- Handle ------------------------------------------------------------------------------

KRKinrollRef KRPersonViewControllerHelper::kinroll() {
    // The handle is found lazily, in this order: the one already set, that of the first person
    // shown, and last a newly opened database. Each find goes through setKinroll, so the data
    // source learns of it too and the next call returns at once. The result is null only when
    // opening fails as well.
    if (!m_kinroll && !m_displayedPeople.empty()) setKinroll(m_displayedPeople.front()->kinroll());
    if (!m_kinroll) {
        RefPtr<KRKinroll> opened = KRKinrollCreateWithOptionsAndPolicy(nullptr, 1);
        if (opened) setKinroll(opened.get());
    }
    return m_kinroll.get();
}

void KRPersonViewControllerHelper::setKinroll(KRKinrollRef kinroll) {
    // The same handle again is no change, which spares the data source a second notice. Null is
    // accepted and clears the stored handle, so the next kinroll() looks for one afresh.
    if (kinroll == m_kinroll.get()) return;
    m_kinroll = kinroll;
    if (KRPersonTableViewDataSource* source = dataSource()) source->setKinroll(kinroll);
}

void KRPersonViewControllerHelper::setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) {
    // The comparison has to come before the move, which leaves the parameter empty. For the same
    // reason the data source is given the member and not the parameter.
    if (provider == m_styleProvider) return;
    m_styleProvider = std::move(provider);
    if (KRPersonTableViewDataSource* source = dataSource()) source->setStyleProvider(m_styleProvider);
}

// ---- People ------------------------------------------------------------------------------

void KRPersonViewControllerHelper::setDisplayedPerson(base::RefPtr<KRUIPerson> person) {
    if (person == m_displayedPerson) return;
    // An equal person over the same record object is no change either. An equal person with a
    // different record object goes through, as when the record has been read from the database
    // again: the identity matches, but the card must use the new record.
    if (person && m_displayedPerson && person->isEqual(m_displayedPerson.get()) &&
        person->record() == m_displayedPerson->record())
        return;
    // The calls below can reach the owner, which may drop its last reference to the helper, so the
    // helper holds itself until the method ends. The other methods with this line do it for the
    // same reason.
    Ref keep(*this);
    // Stored before the list is updated, because the list is derived from this member. The dialog
    // goes last, since it belonged to the person shown before.
    m_displayedPerson = std::move(person);
    _updateDisplayedPeople();
    clearActiveDialog();
}

void KRPersonViewControllerHelper::_updateDisplayedPeopleForcingReloadData(bool force) {
    KRPersonTableViewLinkingDelegate* linking = linkingDelegate();
    if (linking) linking->reloadLinkingUI();
    // With no displayed person the list stays empty, and the card is emptied through the same
    // path. Linked records are listed only from two infos up: a person whose single info is her
    // own is listed alone, while with three infos the linking delegate's whole list is taken.
    std::vector<Ref<KRUIPerson>> people;
    if (m_displayedPerson) {
        // The displayed person keeps the links read now, so that when her own
        // record is deleted the records linked to her can still be found.
        (void)m_displayedPerson->linkedPeople();
        // The linking delegate's list, which holds a link made on the card
        // before it is saved, so that the new record shows with the others.
        if (linking && linking->shouldShowLinkedPeople() && linking->linkedInfos().size() >= 2)
            people = linking->allNonUnifiedPeople();
        else people.push_back(Ref<KRUIPerson>(*m_displayedPerson));
    }
    setDisplayedPeople_forceReload(people, force);
}

void KRPersonViewControllerHelper::setDisplayedPeople_forceReload(const std::vector<Ref<KRUIPerson>>& people,
                                                                  bool force) {
    Ref keep(*this);
    // Worked out before the stored list is replaced. A forced update with an equal list skips the
    // handle, the content provider and the scroll to the top, but still reloads the table and
    // tells the owner, so the refresh does not move the reader away from the place she had
    // scrolled to.
    const bool equal = samePeople(people, m_displayedPeople);
    if (equal && !force) return;
    KRPersonTableViewDataSource* source = dataSource();
    if (!equal) {
        m_displayedPeople = people;
        // The first person's database becomes the card's, through the
        // controller when it takes handles itself (its callbacks move along).
        if (!m_displayedPeople.empty()) {
            // Done before the data source gets the people, so that it already has their database
            // when they arrive. A person without a handle leaves the present one in place.
            KRKinrollRef handle = m_displayedPeople.front()->kinroll();
            if (handle && handle != m_kinroll.get()) {
                if (auto* o = owner<KRPersonViewControllerHelperOwner::Opt_setKinroll>()) o->setKinroll(handle);
                else setKinroll(handle);
            }
        }
        _updateCardContentProviderForDisplayedPeople();
        if (source) {
            source->setPeople(m_displayedPeople);
            // Other people start at the top of the card; the offset left from the previous ones
            // would mean nothing for their rows.
            if (tk::TableView* table = source->tableView()) table->setContentOffset({0, 0});
        }
    }
    // Before the view exists there is nothing to reload; the stored people reach the data source
    // in prepareViewWithPerson.
    if (m_controllerTableView) reloadData();
    updateAllowsSettingAsPreferredCardForName();
    // The owner is told last, when the stored people and the table already agree, so it may read
    // either from within these calls.
    if (auto* o = owner<KRPersonViewControllerHelperOwner::Opt_updateTitle>()) o->updateTitle();
    if (auto* o = owner<KRPersonViewControllerHelperOwner::Opt_helperDidReloadAfterChangingDisplayedPeople>())
        o->helperDidReloadAfterChangingDisplayedPeople(this);
}

// Linked people shown together make the card editable even when the displayed person is remote.
// For example, a remote person listed with one linked record gives false, and the same person
// alone gives true. With nobody displayed the answer is false.
bool KRPersonViewControllerHelper::isReadonly() const {
    KRPersonTableViewLinkingDelegate* linking = linkingDelegate();
    if (linking && linking->shouldShowLinkedPeople() && m_displayedPeople.size() > 1) return false;
    return m_displayedPerson && m_displayedPerson->isRemote();
}

void KRPersonViewControllerHelper::setAllowsActions(bool allows) {
    if (KRPersonTableViewDataSource* source = dataSource()) source->setAllowsActions(allows);
    updateAllowsSettingAsPreferredCardForName();
}

// ---- Data --------------------------------------------------------------------------------

void KRPersonViewControllerHelper::reloadData() {
    Ref keep(*this);
    // The linked infos are refreshed before the rows, because the helper answers the data source's
    // question about linked people from the linking delegate.
    if (KRPersonTableViewLinkingDelegate* linking = linkingDelegate()) linking->reloadLinkedInfos();
    if (KRPersonTableViewDataSource* source = dataSource()) source->reloadData();
}

void KRPersonViewControllerHelper::reloadNameData() {
    Ref keep(*this);
    // The data source's reload takes the header (the name) along.
    if (KRPersonTableViewDataSource* source = dataSource()) source->reloadData();
    if (KRPersonTableViewLinkingDelegate* linking = linkingDelegate()) linking->reloadLinkingUI();
    updateAllowsSettingAsPreferredCardForName();
}

bool KRPersonViewControllerHelper::updateRecord() {
    // Without a data source there is nothing to write, which counts as success. The result speaks
    // for the data source's write only; the link changes are finalised after it and do not alter
    // the result.
    bool written = true;
    if (KRPersonTableViewDataSource* source = dataSource()) written = source->updateRecord();
    if (KRPersonTableViewLinkingDelegate* linking = linkingDelegate()) linking->_finalizeLinkChanges();
    return written;
}

void KRPersonViewControllerHelper::cancelIgnoringNextLocalChange() {
    // Takes back one expected change that will not arrive. The count stops at zero, since a
    // negative one would cancel out a change announced later, and that notice would then be
    // handled instead of skipped.
    if (m_ignoredLocalChangeCount > 0) --m_ignoredLocalChangeCount;
}

void KRPersonViewControllerHelper::kinrollChangedLocally(const base::Dictionary* info) {
    KRPersonTableViewDataSource* source = dataSource();
    // Callers have to hold these notices back until editing ends: the reload below would rebuild
    // the rows under the fields being edited.
    KR_ASSERT(!source || !source->isEditing(), "Should delay local change notifications while editing.");
    // Each expected change swallows one notice, whatever records it names. With a count of 2, the
    // next two calls return here and the third is examined.
    if (m_ignoredLocalChangeCount > 0) {
        --m_ignoredLocalChangeCount;
        return;
    }
    // A notice without info, without the list of updated people, or with an empty list reloads
    // nothing.
    const base::Value* updated = info ? info->find(kKRChangeCallbackInfoUpdatedPeopleKey) : nullptr;
    const base::Array* identifiers = updated ? updated->asArray() : nullptr;
    if (!identifiers || identifiers->empty()) return;
    auto isUpdated = [identifiers](const KRUIPerson& person) {
        for (const base::Value& id : *identifiers)
            if (id.asInteger() == int64_t(person.recordID())) return true;
        return false;
    };
    // Tested against the list on the card, which can itself hold linked records. Such a record
    // counts as displayed, not merely as linked.
    auto isDisplayed = [this](const KRUIPerson& person) {
        for (const Ref<KRUIPerson>& shown : m_displayedPeople)
            if (shown->isEqual(&person)) return true;
        return false;
    };
    // The records of the card: the people shown and every person linked with them.
    std::vector<Ref<KRUIPerson>> records = m_displayedPeople;
    if (m_displayedPerson)
        for (const Ref<KRUIPerson>& linked : m_displayedPerson->linkedPeople()) records.push_back(linked);
    // A person can occur twice in the records, once as shown and once as linked. That does no
    // harm, because only these two flags come out of the loop.
    bool displayedChange = false, linkedChange = false;
    for (const Ref<KRUIPerson>& person : records) {
        if (!isUpdated(*person)) continue;
        if (isDisplayed(*person)) displayedChange = true;
        else linkedChange = true;
    }
    // A displayed change takes precedence, since the full reload reads the linked infos again as
    // well. With A shown and B only linked, an update of B alone refreshes just the linking part,
    // while an update of A and B together runs the one full reload.
    if (displayedChange) reloadData();
    else if (linkedChange)
        if (KRPersonTableViewLinkingDelegate* linking = linkingDelegate()) linking->reloadLinkingUI();
}

// False means that the edit delegate wants the card off the navigation stack, and nothing has been
// updated then. True means that the card stays, also when there was no person to update.
bool KRPersonViewControllerHelper::_updatePeopleDataForExternalChangeWithFullReload(bool full) {
    Ref keep(*this);
    {
        KRPersonEditDelegate* delegate = editDelegate();
        if (auto* d = base::implements<KRPersonEditDelegate::Opt_shouldBeRemovedFromNavigationStack>(delegate)) {
            // The delegate interface carries no reference count, so the object behind it is
            // retained through base::Object in case its own answer leads to its release.
            RefPtr<base::Object> keepDelegate = dynamic_cast<base::Object*>(delegate);
            if (d->shouldBeRemovedFromNavigationStack()) return false;
        }
    }
    if (!m_displayedPerson) return true;
    // Set ahead of the update, which reloads the linking UI and should already find linking
    // allowed.
    if (KRPersonTableViewLinkingDelegate* linking = linkingDelegate())
        linking->setUpdateShouldAllowLinkingAnotherContact(true);
    // A deleted record is replaced by what the person can reload from the database, which is a
    // change of person and goes through setDisplayedPerson. The full flag matters only while the
    // record still exists, where it forces a reload even if the list of people stays equal.
    if (m_displayedPerson->recordWasDeleted()) setDisplayedPerson(m_displayedPerson->reloadFromDB());
    else _updateDisplayedPeopleForcingReloadData(full);
    return true;
}

void KRPersonViewControllerHelper::favoritesListChanged() {
    // Counted like the ignored local changes: one expected notice is swallowed for each count, and
    // then the favorites part of the card is reloaded again.
    if (m_ignoredFavoritesChangeCount > 0) {
        --m_ignoredFavoritesChangeCount;
        return;
    }
    if (KRPersonTableViewDataSource* source = dataSource()) source->reloadFavoritesData();
}

// ---- View --------------------------------------------------------------------------------

tk::TableView* KRPersonViewControllerHelper::prepareViewWithPerson(KRUIPerson*) {
    Ref keep(*this);
    KRPersonTableViewDataSource* source = dataSource();
    tk::ViewController* controller = viewController();
    // Only a list that was not set falls back to the defaults. One set to be empty is kept empty.
    std::optional<KRPropertyList> properties = m_displayedProperties;
    if (!properties) properties = KRPersonAdditions::copyDefaultDisplayedProperties();

    // The screen's size is just a starting value; the flexible width and height let the table
    // follow its container once that is laid out.
    const tk::Rect bounds = tk::Screen::mainScreen().bounds();
    Ref<KRPersonContainerView> container = KRPersonContainerView::initWithFrame(bounds);
    Ref<KRPersonTableView> table = KRPersonTableView::initWithFrame(tk::Rect{{0, 0}, bounds.size});
    table->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    table->setHelper(this);
    // From here on a change of people reloads this table, so it is stored before anything below
    // can cause one.
    m_controllerTableView = table.ptr();
    if (m_styleProvider) {
        KRStyleProviderProtocol& style = *m_styleProvider;
        // The first match wins: no background view, then the style's own scrolling view in a
        // tagged wrapper, then a plain color, which also removes the background view so that it
        // can be seen. A style offering none of these leaves the table's background as it was
        // created.
        if (style.cardTableShouldRemoveBackgroundView()) {
            table->setBackgroundView(nullptr);
        } else if (KRViewRef scrolling = style.newCustomCardTableScrollingBackgroundView()) {
            Ref<tk::View> background = tk::View::initWithFrame(table->frame());
            background->setTag(kKRPersonTableMarkedBackgroundViewTag);
            background->addSubview(scrolling.get());
            table->setBackgroundView(background.ptr());
        } else if (KRColorRef color = style.cardTableBackgroundColor()) {
            table->setBackgroundView(nullptr);
            table->setBackgroundColor(color);
        }
        // The table starts out with the look for viewing, hence false. A missing separator color
        // keeps the table's own.
        const KRInt cellStyle = style.krCellStyleForCardTableWhenEditing(false);
        table->setSeparatorStyle(tk::TableViewCellSeparatorStyle(style.separatorStyleForCellStyle(cellStyle)));
        if (KRColorRef separator = style.separatorColorForCellStyle(cellStyle)) table->setSeparatorColor(separator);
    }
    container->setTableView(table.ptr());

    const bool inPopover = hasPopoverController();
    if (source) {
        // Calls the lazy getter on purpose, unlike setDataSource: the card is about to show, so a
        // database is opened here if none is known. It precedes the people for the same reason as
        // in setDisplayedPeople_forceReload.
        source->setKinroll(kinroll());
        source->setPeople(m_displayedPeople);
        // No refresh is asked for at this point, because the reload below covers it.
        source->setDisplayedProperties_andRefreshUI(properties, false);
        KRPersonEditDelegate* delegate = editDelegate();
        if (auto* d = base::implements<KRPersonEditDelegate::Opt_insertProperty_insertValue_insertLabel>(delegate)) {
            // The edit delegate may fill in a value to be added to the card; what it leaves alone
            // keeps these defaults, with -1 for the property. It is passed on before the reload so
            // that the rows are built with it.
            KRPropertyID property = -1;
            base::Value value;
            std::optional<std::string> label;
            d->insertProperty_insertValue_insertLabel(&property, &value, &label);
            source->setInsertionProperty_value_label(property, std::move(value), std::move(label));
        }
        // Exactly one of the two reloads runs, decided by the single answer read above. Outside a
        // popover the rows are ready before the table is attached; in a popover they are loaded
        // only after the table is attached and prepared.
        if (!inPopover) source->reloadDataIncludingHeaderView(true);
        source->setTableView(table.ptr());
        source->prepareView();
        if (inPopover) source->reloadDataIncludingHeaderView(true);
        container->setDataSource(source);
    }
    // The container goes to the controller once it is filled, so the controller never holds a
    // half-built view from here.
    if (controller) controller->setView(container.ptr());
    if (m_cardContentProvider) applyCardContentProviderBackground();
    return table.ptr();
}

void KRPersonViewControllerHelper::personTableView_touchesBegan(KRPersonTableView* table, const std::vector<tk::Touch>&) {
    auto delegate = m_editDelegate.lock();
    if (auto* d = delegate.optional<KRPersonEditDelegate::Opt_person_tableViewTouchesBegan_withEvent>())
        d->person_tableViewTouchesBegan_withEvent(displayedRecord(), table);
}

void KRPersonViewControllerHelper::loadViewWithPerson_allowDeletion_allowActions(KRUIPerson* person, bool allowDeletion,
                                                                                 bool allowActions) {
    prepareViewWithPerson(person);
    KRPersonTableViewDataSource* source = dataSource();
    // Without a data source just the view is built. Otherwise the permissions are set first, and
    // with automatic editing the controller's state is taken over last, when rows and permissions
    // are in place.
    if (!source) return;
    source->setAllowsDeletion(allowDeletion);
    source->setAllowsActions(allowActions);
    if (m_automaticallySetEditing)
        if (tk::ViewController* controller = viewController()) source->setEditing(controller->isEditing());
}

// Called when the view loads and again on each appearance, so a delegate can hear of the same
// table several times and has to tolerate that. The controller argument is null when the helper
// serves a view controller that is not a KRPersonViewController.
void KRPersonViewControllerHelper::tellDelegatesScrollViewLoaded() {
    KRPersonViewControllerDelegate* delegate = personViewDelegate();
    auto* controller = dynamic_cast<KRPersonViewController*>(viewController());
    if (auto* d = base::implements<KRPersonViewControllerDelegate::Opt_personViewController_didLoadScrollView>(delegate))
        d->personViewController_didLoadScrollView(controller, m_controllerTableView.get());
}

void KRPersonViewControllerHelper::viewDidLoad() {
    Ref keep(*this);
    updateContentSwitchingTabs();
    showSelectedContentView();
    tellDelegatesScrollViewLoaded();
}

void KRPersonViewControllerHelper::viewDidUnload() {
    // The data source lets go of the table before the helper does. With the member cleared, later
    // changes of people are still stored but no table is reloaded until a view is prepared again.
    if (KRPersonTableViewDataSource* source = dataSource()) source->setTableView(nullptr);
    m_controllerTableView = nullptr;
}

void KRPersonViewControllerHelper::viewWillAppear(bool animated) {
    Ref keep(*this);
    // Held strongly, because a long run of calls follows and some of them leave this object.
    RefPtr<KRPersonTableViewDataSource> source = dataSource();
    // The card was covered by a controller it pushed: its header and footer
    // are laid out again once, for the width it comes back at.
    if (std::exchange(m_didPush, false) && source) source->sizeToFit();
    updateEditButton();
    updateLinkBarButtonItem();
    if (source) {
        source->endPinning();
        source->reloadNoValueLabelAnimated(animated);
        // Scrolling only: the focus the card had comes back through its pinning
        // above, and a card that shows no editing must not raise a keyboard
        // when the row scrolled to comes in later.
        source->scrollToLastActiveEntryFieldAnimated_becomeFirstResponder(animated, false);
    }
    kr_updatePopoverSize();
    // The insets are set again without a keyboard given: a keyboard notice
    // held while the card slid out is applied now, else no keyboard inset
    // stays. A keyboard still on screen (a pinned field kept it while the card
    // was covered) sends no notice again, so it is given as it stands: the
    // card's last rows must not stay under it.
    if (source) {
        const tk::Keyboard& keyboard = tk::Keyboard::shared();
        if (keyboard.isVisible()) {
            const base::Dictionary shown{{tk::KeyboardFrameEndUserInfoKey, tk::valueWithRect(keyboard.frame())}};
            source->adjustTableViewForKeyboardInfo_animated(&shown, false);
        } else {
            source->adjustTableViewForKeyboardInfo_animated(nullptr, false);
        }
    }
    tellDelegatesScrollViewLoaded();
}

void KRPersonViewControllerHelper::viewDidAppear(bool animated) {
    tk::ViewController* controller = viewController();
    if (controller && controller->isViewLoaded() && m_controllerTableView) {
        if (auto selected = m_controllerTableView->indexPathForSelectedRow())
            m_controllerTableView->deselectRowAtIndexPath_animated(*selected, animated);
        m_controllerTableView->flashScrollIndicators();
    }
    // The photo menu: a picker still up is taken away once the card shows again.
    if (KRPersonTableViewDataSource* source = dataSource())
        if (RefPtr<KRImagePickerController> menu = source->pickersDelegate()->imagePicker()) menu->orderOut(this);
    tellDelegatesScrollViewLoaded();
}

void KRPersonViewControllerHelper::viewWillDisappear(bool) {
    Ref keep(*this);
    RefPtr<KRPersonTableViewDataSource> source = dataSource();
    // The card slides away under a push or a pop: the keyboard leaves the
    // same way, and its notices meanwhile wait for the card's next appearance.
    tk::ViewController* controller = viewController();
    tk::NavigationController* navigation = controller ? controller->navigationController() : nullptr;
    // A card still on top of its stack, for instance under a modal view, takes the plain way. Only
    // operations 1 and 2 count as sliding, and the same number tells the keyboard which way to
    // leave.
    if (source && navigation && navigation->topViewController() != controller) {
        const int operation = navigation->lastOperation();
        if (operation == 1 || operation == 2) {
            source->setViewControllerWillSlideOut(true);
            source->setCustomKeyboardOutDirection(operation);
        }
    }
    // Ending the edits is what sends the keyboard away, so the slide flag must be set before this
    // call. It is cleared again at the end, so a later keyboard notice is not held back by
    // mistake.
    if (source) source->endEditingTransactions();
    dismissPresentationPopover();
    clearActiveDialog();
    if (source) source->setViewControllerWillSlideOut(false);
}

void KRPersonViewControllerHelper::applicationWillSuspend() {
    Ref keep(*this);
    // The photo menu: its picker leaves the screen.
    if (KRPersonTableViewDataSource* source = dataSource())
        source->pickersDelegate()->removeImagePickerControllerFromUI();
    dismissPresentationPopover();
    setDatePickerViewController(nullptr);
    m_datePickerInputViewAnimating = false;
    clearActiveDialog();
}

void KRPersonViewControllerHelper::applicationDidResume() {
    if (!m_controllerTableView) return;
    if (auto selected = m_controllerTableView->indexPathForSelectedRow())
        m_controllerTableView->deselectRowAtIndexPath_animated(*selected, true);
}

KRPersonContainerView* KRPersonViewControllerHelper::personContainerView() const {
    tk::ViewController* controller = viewController();
    // Only a loaded view is looked at, so that asking for the container does not set off loading.
    // Null also when the controller's view is of another class.
    return controller && controller->isViewLoaded() ? dynamic_cast<KRPersonContainerView*>(controller->view()) : nullptr;
}

void KRPersonViewControllerHelper::updateEditButton() {
    KRPersonTableViewDataSource* source = dataSource();
    tk::ViewController* controller = viewController();
    // A card that cannot be edited leaves the right button alone, since it may then be the host's
    // own.
    if (!source || !controller || !source->allowsEditing()) return;
    tk::BarButtonItem* button = controller->navigationItem()->rightBarButtonItem();
    if (!button) return;
    if (isShowingCardContentView()) button->setEnabled(false);
    else button->setEnabled(!source->isEditing() || source->canSave());
}

tk::BarButtonItem* KRPersonViewControllerHelper::reusableCancelButton() {
    // One button is made on first use and then kept. It has no target or action, so whoever shows
    // it has to set them.
    if (!m_reusableCancelButton)
        m_reusableCancelButton =
            tk::BarButtonItem::initWithBarButtonSystemItem_target_action(tk::BarButtonSystemItemCancel, nullptr, {});
    return m_reusableCancelButton.get();
}

bool KRPersonViewControllerHelper::showsPeoplePickerCancelButton() const { return m_showsPeoplePickerCancelButton; }

bool KRPersonViewControllerHelper::isNoteProperty(KRPropertyID property) const {
    return property == kKRPersonNoteProperty;
}

// ---- The card table's questions

// ---- The photo menu: a tap on the editing card's photo opens it
void KRPersonViewControllerHelper::personTableViewDataSource_selectedImageForEditing(KRPersonTableViewDataSource* source,
                                                                                     bool editing) {
    if (editing && source) source->pickersDelegate()->showImageMenuForHelper(this);
}
// ---- End of the photo menu block

void KRPersonViewControllerHelper::personTableViewDataSource_addNonScrollableHeaderView_animated(
    KRPersonTableViewDataSource*, tk::View* headerView, bool) {
    KR_ASSERT(headerView, "expected view");
    // Before the view is loaded there is no container, and the header is not remembered for later.
    if (KRPersonContainerView* container = personContainerView())
        container->setNonScrollableHeaderView(RefPtr<tk::View>(headerView));
}

void KRPersonViewControllerHelper::personTableViewDataSource_removeNonScrollableHeaderViewAnimated(
    KRPersonTableViewDataSource*, bool) {
    if (KRPersonContainerView* container = personContainerView()) container->setNonScrollableHeaderView(nullptr);
}

bool KRPersonViewControllerHelper::personTableViewDataSourceShouldPresentDatePickerViaDelegate(
    KRPersonTableViewDataSource*) {
    return (m_styleProvider && m_styleProvider->presentDatePickerInPopover()) || hasPopoverController();
}

void KRPersonViewControllerHelper::personTableViewDataSource_didBeginEditingProperty(KRPersonTableViewDataSource* source,
                                                                                     KRPropertyID property) {
    // Only notes can be typed outside edit mode, so other properties need no notice. In that case
    // the owner is told that editing began, and didFinishEditingProperty sends the matching end.
    if (!isNoteProperty(property)) return;
    Ref keep(*this);
    if (source && !source->isEditing())
        if (auto* o = owner<KRPersonViewControllerHelperOwner::Opt_helper_didToggleEditingWhileInViewMode>())
            o->helper_didToggleEditingWhileInViewMode(this, true);
    // Locking keeps the delegate alive for the length of the call; the one-off uses elsewhere
    // follow the same pattern.
    auto delegate = m_editDelegate.lock();
    if (auto* d = delegate.optional<KRPersonEditDelegate::Opt_notesFieldWillBecomeFirstResponderForPerson>())
        d->notesFieldWillBecomeFirstResponderForPerson(displayedRecord());
}

void KRPersonViewControllerHelper::personTableViewDataSource_didUpdateValueForProperty(KRPersonTableViewDataSource*,
                                                                                       KRPropertyID property) {
    // Comes first because the new value may have changed whether the card can be saved, and so
    // whether the button is enabled.
    updateEditButton();
    auto delegate = m_editDelegate.lock();
    if (auto* d = delegate.optional<KRPersonEditDelegate::Opt_person_propertyDidChange>())
        d->person_propertyDidChange(displayedRecord(), property);
}

void KRPersonViewControllerHelper::personTableViewDataSource_didFinishEditingProperty(KRPersonTableViewDataSource* source,
                                                                                      KRPropertyID property) {
    if (!isNoteProperty(property)) return;
    Ref keep(*this);
    if (source && !source->isEditing()) {
        // A note typed outside edit mode is saved at once.
        if (auto* o = owner<KRPersonViewControllerHelperOwner::Opt_saveChanges>()) o->saveChanges();
        // The end of editing is reported after the save, so the owner saves while it still counts
        // as editing. The edit delegate hears last, when both are done.
        if (auto* o = owner<KRPersonViewControllerHelperOwner::Opt_helper_didToggleEditingWhileInViewMode>())
            o->helper_didToggleEditingWhileInViewMode(this, false);
    }
    auto delegate = m_editDelegate.lock();
    if (auto* d = delegate.optional<KRPersonEditDelegate::Opt_notesFieldDidResignFirstResponderForPerson>())
        d->notesFieldDidResignFirstResponderForPerson(displayedRecord());
}

void KRPersonViewControllerHelper::personTableViewDataSourceDidSwipeToDelete(KRPersonTableViewDataSource*) {
    Ref keep(*this);
    // A deletion by swipe is saved at once through the owner; no further step in the helper would
    // save it.
    if (auto* o = owner<KRPersonViewControllerHelperOwner::Opt_saveChanges>()) o->saveChanges();
}

KRPersonTableViewSharingDelegate* KRPersonViewControllerHelper::sharingDelegate(KRPersonTableViewDataSource* source) {
    // A null source stands for the helper's own data source. The helper is set on every call, so
    // the sharing delegate works for whichever helper asked last.
    if (!source) source = dataSource();
    if (!source) return nullptr;
    KRPersonTableViewSharingDelegate* sharing = source->sharingDelegate();
    sharing->setHelper(this);
    return sharing;
}

void KRPersonViewControllerHelper::personTableViewDataSource_shareContact(KRPersonTableViewDataSource* source,
                                                                          base::Object* sender) {
    Ref keep(*this);
    if (KRPersonTableViewSharingDelegate* sharing = sharingDelegate(source)) sharing->shareContact(sender);
}

bool KRPersonViewControllerHelper::personTableViewDataSource_shouldShowAction(KRPersonTableViewDataSource* source,
                                                                              KRPersonTableAction* action) {
    if (!action) return true;
    // The share action exists only when the card can be shared some way.
    const std::string& name = action->selector().name();
    // The action may be registered with or without the sender argument, so both spellings are
    // matched. Any other action is shown without a check. For example, shareContact: is hidden
    // when canShareContact is false, and also when there is no data source to ask.
    if (name != "shareContact" && name != "shareContact:") return true;
    KRPersonTableViewSharingDelegate* sharing = sharingDelegate(source);
    return sharing && sharing->canShareContact();
}

void KRPersonViewControllerHelper::tableView_willBeginEditingRowAtIndexPath(tk::TableView* table,
                                                                            tk::IndexPath indexPath) {
    Ref keep(*this);
    {
        // The block releases the delegate before the owner is called. The edit delegate hears
        // first, then the owner; last comes the notice that editing began, since a row showing its
        // delete button counts as editing in view mode.
        auto delegate = m_editDelegate.lock();
        if (auto* d = delegate.optional<KRPersonEditDelegate::Opt_willShowDeleteButtonAtIndexPath>())
            d->willShowDeleteButtonAtIndexPath(indexPath);
    }
    if (auto* o = owner<KRPersonViewControllerHelperOwner::Opt_tableView_willBeginEditingRowAtIndexPath>())
        o->tableView_willBeginEditingRowAtIndexPath(table, indexPath);
    if (auto* o = owner<KRPersonViewControllerHelperOwner::Opt_helper_didToggleEditingWhileInViewMode>())
        o->helper_didToggleEditingWhileInViewMode(this, true);
}

void KRPersonViewControllerHelper::tableView_didEndEditingRowAtIndexPath(tk::TableView* table, tk::IndexPath indexPath) {
    Ref keep(*this);
    {
        // Mirrors tableView_willBeginEditingRowAtIndexPath in the same order, with false at the
        // end, so an owner that implements the toggle gets a matching end for each begin.
        auto delegate = m_editDelegate.lock();
        if (auto* d = delegate.optional<KRPersonEditDelegate::Opt_didRemoveDeleteButtonAtIndexPath>())
            d->didRemoveDeleteButtonAtIndexPath(indexPath);
    }
    if (auto* o = owner<KRPersonViewControllerHelperOwner::Opt_tableView_didEndEditingRowAtIndexPath>())
        o->tableView_didEndEditingRowAtIndexPath(table, indexPath);
    if (auto* o = owner<KRPersonViewControllerHelperOwner::Opt_helper_didToggleEditingWhileInViewMode>())
        o->helper_didToggleEditingWhileInViewMode(this, false);
}

bool KRPersonViewControllerHelper::personTableViewDataSourceShouldShowLinkedPeople(KRPersonTableViewDataSource*) {
    KRPersonTableViewLinkingDelegate* linking = linkingDelegate();
    // Without a linking delegate the card shows no linked people.
    return linking && linking->shouldShowLinkedPeople();
}

bool KRPersonViewControllerHelper::personTableViewDataSourceShouldShowContactSources(KRPersonTableViewDataSource*) {
    return false;
}

bool KRPersonViewControllerHelper::personTableViewDataSourceIsInPopover(KRPersonTableViewDataSource*) {
    return hasPopoverController();
}

void KRPersonViewControllerHelper::personTableViewDataSource_scrollViewDidScroll(KRPersonTableViewDataSource*,
                                                                                 tk::ScrollView* scrollView) {
    KRPersonViewControllerDelegate* delegate = personViewDelegate();
    using Opt = KRPersonViewControllerDelegate::Opt_personViewController_scrollViewDidScroll;
    // The cast gives null when the view controller is not a KRPersonViewController, so a delegate
    // cannot count on the first argument.
    if (auto* d = base::implements<Opt>(delegate))
        d->personViewController_scrollViewDidScroll(dynamic_cast<KRPersonViewController*>(viewController()), scrollView);
}

void KRPersonViewControllerHelper::personTableViewDataSourceDidReloadData(KRPersonTableViewDataSource*) {
    KRPersonViewControllerDelegate* delegate = personViewDelegate();
    using Opt = KRPersonViewControllerDelegate::Opt_personViewController_didReloadDataInScrollView;
    // The table passed is the one the helper keeps, which is null after viewDidUnload.
    if (auto* d = base::implements<Opt>(delegate))
        d->personViewController_didReloadDataInScrollView(dynamic_cast<KRPersonViewController*>(viewController()),
                                                          m_controllerTableView.get());
}

void KRPersonViewControllerHelper::personTableViewDataSourceHeaderHeightDidChange(KRPersonTableViewDataSource*) {
    auto delegate = m_editDelegate.lock();
    // The argument is null: the call reports only that the height changed, so an implementation
    // has to get the header view in some other way if it needs it.
    if (auto* d = delegate.optional<KRPersonEditDelegate::Opt_personHeaderViewHeightDidChange>())
        d->personHeaderViewHeightDidChange(nullptr);
}

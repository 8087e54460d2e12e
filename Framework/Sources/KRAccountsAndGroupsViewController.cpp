/*
 * Shows the rows of its data source, collects the user's choice in them and passes the result to
 * the people picker. Taps on ordinary rows only toggle wrappers and mark the data source dirty;
 * done() turns the selection into a filter, while a tap on a directory goes to the picker at once.
 * A changed model or database rebuilds the rows, with the dirty mark keeping pending choices. The
 * model is given this screen as a change delegate and the table as its delegate, so both ties are
 * cut in the destructor.
 */
#include "KRAccountsAndGroupsViewController.h"

#include "KRBlurSupport.h"
#include "KRFrameworkBundles.h"
#include "KRGroupTableCell.h"
#include "KRHostSwitches.h"
#include "KRPeoplePickerNavigationController.h"
#include "KRRefreshController.h"
#include "KRUIDataCollector.h"

#include "Base/RunLoop.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/Layer.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/Screen.h"

namespace {
// The refresh control stops spinning this long after a pull.
constexpr double kRefreshAnimationSeconds = 1.0;
}  // namespace

KRAccountsAndGroupsViewController::KRAccountsAndGroupsViewController()
    : KRAbstractViewController(nullptr), m_dataSource(KRAccountsAndGroupDataSource::init()) {}

base::Ref<KRAccountsAndGroupsViewController> KRAccountsAndGroupsViewController::initWithModel(KRModel* model) {
    base::Ref<KRAccountsAndGroupsViewController> controller = base::adoptRef(new KRAccountsAndGroupsViewController);
    controller->setTitle(KRLocalizedFrameworkString("GROUPS"));
    controller->navigationItem()->setRightBarButtonItem(
        tk::BarButtonItem::initWithBarButtonSystemItem_target_action(
            tk::BarButtonSystemItemDone, controller.ptr(),
            tk::Selector::make("done", &KRAccountsAndGroupsViewController::done))
            .ptr());
    // The constructor starts with no model, so a given one counts as a change here and loads the
    // rows.
    controller->setModel(model);
    return controller;
}

KRAccountsAndGroupsViewController::~KRAccountsAndGroupsViewController() {
    // The table is asked for only when the view was loaded, as there is nothing to detach
    // otherwise.
    if (isViewLoaded()) {
        tableView()->setDataSource(nullptr);
        tableView()->setDelegate(nullptr);
    }
    if (KRModel* current = model()) current->removeDatabaseChangeDelegate(this);
}

KRPeoplePickerNavigationController* KRAccountsAndGroupsViewController::peoplePickerNavigationController() const {
    // The bare pointer does not keep the picker alive; where a call may end the screen, the
    // methods below take a RefPtr from m_picker instead.
    return m_picker.get().get();
}

void KRAccountsAndGroupsViewController::setPeoplePickerNavigationController(KRPeoplePickerNavigationController* picker) {
    m_picker = picker;
}

void KRAccountsAndGroupsViewController::setModel(KRModel* newModel) {
    if (newModel == model()) return;
    base::Ref<KRAccountsAndGroupsViewController> keep(*this);
    // The order matters: the old model can be reached through model() only before the base class
    // takes the new one, and the data source needs the new one before reloadData() reads it.
    if (KRModel* old = model()) old->removeDatabaseChangeDelegate(this);
    KRAbstractViewController::setModel(newModel);
    m_dataSource->setModel(newModel);
    if (newModel) newModel->addDatabaseChangeDelegate(this);
    reloadData();
    updateRefreshButton();
}

void KRAccountsAndGroupsViewController::modelDatabaseChange(KRModel*) {
    reloadData();
    updateRefreshButton();
}

void KRAccountsAndGroupsViewController::reloadData() {
    // The data source goes first, since the table asks it for sections and rows.
    m_dataSource->reloadData();
    tableView()->reloadData();
    m_needsReload = false;
}

// ---- Refresh ----------------------------------------------------------------------------

void KRAccountsAndGroupsViewController::updateRefreshButton() {
    KRModel* current = model();
    const bool canRefresh = current && KRRefreshController::sharedInstance().canRefreshSources(current->allSources());
    if (canRefresh == m_showsRefreshButton) return;
    m_showsRefreshButton = canRefresh;
    if (m_refreshControl) return;
    m_refreshControl = tk::RefreshControl::create().ptr();
    m_refreshControl->addTarget_action_forControlEvents(
        this, tk::Selector::make("refreshEverythingNow", &KRAccountsAndGroupsViewController::refreshEverythingNow),
        tk::ControlEventValueChanged);
    tableView()->setRefreshControl(m_refreshControl.get());
}

// The spinner is not tied to the refresh itself: if the refresh takes five seconds, the spinner is
// still told to stop after kRefreshAnimationSeconds, 1.0.
void KRAccountsAndGroupsViewController::refreshEverythingNow() {
    KRRefreshController::sharedInstance().refreshEverythingNow();
    KRUIDataCollector::sharedCollector()->logRefreshUsage();
    if (!m_refreshControl) return;
    if (!m_refreshControl->isRefreshing()) m_refreshControl->beginRefreshing();
    // The screen may be gone by then: the end reaches it weakly.
    base::RunLoop::main().schedule(kRefreshAnimationSeconds,
                                   [weak = base::WeakPtr<KRAccountsAndGroupsViewController>(this)] {
                                       if (auto screen = weak.get())
                                           if (tk::RefreshControl* control = screen->refreshControl())
                                               control->endRefreshing();
                                   });
}

// ---- Choosing --------------------------------------------------------------------------

void KRAccountsAndGroupsViewController::_updateDisplayedContactsFilterFromSelection() {
    base::Ref<KRContactsFilter> filter = m_dataSource->newContactsFilterFromSelectedGroupWrappers();
    if (KRPeoplePickerNavigationController* picker = peoplePickerNavigationController())
        picker->showMembersOfContactsFilter(filter.ptr());
    // From here on a reload selects from the model's filter again and no longer from the rows.
    m_dataSource->setDirty(false);
}

void KRAccountsAndGroupsViewController::done(base::Object*) {
    // Finishing may let go of the last other reference to this screen while the method is still
    // running.
    base::Ref<KRAccountsAndGroupsViewController> keep(*this);
    _updateDisplayedContactsFilterFromSelection();
    if (base::RefPtr<KRPeoplePickerNavigationController> picker = m_picker.get())
        picker->groupsViewControllerDidFinish(this);
}

void KRAccountsAndGroupsViewController::tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) {
    base::Ref<KRAccountsAndGroupsViewController> keep(*this);
    // A strong reference, because a reload replaces every wrapper, and wrapper->source() is still
    // read after the calls into the model below.
    base::RefPtr<KRGroupWrapper> wrapper = m_dataSource->groupWrapperForIndexPath(path);
    if (!wrapper) return;
    if (!wrapper->isDirectoryWrapper()) {
        // The choice stays in the wrapper until done() is called; the dirty mark makes a reload
        // before then select from the rows instead of the stored filter.
        wrapper->toggleSelection();
        m_dataSource->setDirty(true);
        table->deselectRowAtIndexPath_animated(path, true);
        return;
    }
    // A directory is shown on its own, at once; the selection is kept for later.
    KRModel* current = model();
    if (current) current->setSelectedContactsFilter(m_dataSource->newContactsFilterFromSelectedGroupWrappers().ptr());
    m_dataSource->setDirty(false);
    // Built apart from the selection, because newContactsFilterFromSelectedGroupWrappers leaves
    // directories out.
    base::Ref<KRContactsFilter> directory =
        KRContactsFilter::initWithDirectorySource_kinroll(wrapper->source(), current ? current->kinroll() : nullptr);
    if (base::RefPtr<KRPeoplePickerNavigationController> picker = m_picker.get()) {
        picker->showMembersOfContactsFilter(directory.ptr());
        picker->groupsViewControllerDidFinish(this);
    }
}

// ---- View -------------------------------------------------------------------------------

void KRAccountsAndGroupsViewController::loadView() {
    base::Ref<tk::TableView> table =
        tk::TableView::initWithFrame_style(tk::Screen::mainScreen().applicationFrame(), tk::TableViewStyleGrouped);
    table->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    // Rows come from the data source, but taps and cell styling come to this class as the
    // delegate.
    table->setDataSource(m_dataSource.ptr());
    table->setDelegate(this);
    if (KRStyleProviderProtocol* provider = styleProvider()) {
        if (KRColorRef background = provider->groupsTableBackgroundColor()) table->setBackgroundColor(background);
        if (KRUIIsGlimcall() && KRUIIsBlurSupported())
            table->setSeparatorColor(provider->cardCellDividerColorVertical(false));
    }
    setView(table.ptr());
    // updateRefreshButton makes the control only once, so one that already exists is attached to
    // the new table here.
    if (m_refreshControl) table->setRefreshControl(m_refreshControl.get());
}

void KRAccountsAndGroupsViewController::viewWillAppear(bool animated) {
    KRAbstractViewController::viewWillAppear(animated);
    // A full reload already reloads the table, so the lighter one, which draws again from the rows
    // in hand, is needed only otherwise.
    if (m_needsReload) {
        reloadData();
    } else if (m_tableViewNeedsReloadAfterResume) {
        tableView()->reloadData();
        m_tableViewNeedsReloadAfterResume = false;
    }
    if (std::optional<tk::IndexPath> selected = tableView()->indexPathForSelectedRow())
        tableView()->deselectRowAtIndexPath_animated(*selected, animated);
}

void KRAccountsAndGroupsViewController::viewDidAppear(bool animated) {
    KRAbstractViewController::viewDidAppear(animated);
    // Registers the accounts listed at this moment; viewWillDisappear withdraws them, so the
    // registrations made here last only while the screen shows.
    m_dataSource->scheduleRefresh();
}

void KRAccountsAndGroupsViewController::viewWillDisappear(bool animated) {
    KRAbstractViewController::viewWillDisappear(animated);
    m_dataSource->cancelScheduledRefresh();
}

void KRAccountsAndGroupsViewController::tableView_willDisplayCell_forRowAtIndexPath(tk::TableView*,
                                                                                    tk::TableViewCell* cell,
                                                                                    tk::IndexPath path) {
    KRStyleProviderProtocol* provider = styleProvider();
    if (!provider) return;
    if (KRColorRef background = provider->groupCellBackgroundColor()) cell->setBackgroundColor(background);
    KRGroupWrapper* wrapper = m_dataSource->groupWrapperForIndexPath(path);
    // The all-contacts row keeps the text colour its cell has; a path without a wrapper is
    // coloured like an ordinary row.
    if (!(wrapper && wrapper->isGlobalWrapper()))
        if (KRColorRef text = provider->groupCellTextColor()) cell->textLabel()->setTextColor(text);
    if (auto* groupCell = dynamic_cast<KRGroupTableCell*>(cell)) groupCell->setStyleProvider(provider);
}

std::optional<tk::IndexPath> KRAccountsAndGroupsViewController::tableView_willSelectRowAtIndexPath(tk::TableView* table,
                                                                                                   tk::IndexPath path) {
    if (KRUIIsGlimcall() && KRUIIsBlurSupported()) {
        if (tk::TableViewCell* cell = table->cellForRowAtIndexPath(path)) {
            if (tk::View* selected = cell->selectedBackgroundView())
                selected->layer()->setBlendMode(tk::BlendModeBackdropOverlay);
            cell->layer()->setAllowsGroupOpacity(false);
            cell->layer()->setAllowsGroupBlending(false);
        }
    }
    // The path is returned unchanged, so the selection goes ahead; the code above changes only the
    // look of a cell that is on hand.
    return path;
}

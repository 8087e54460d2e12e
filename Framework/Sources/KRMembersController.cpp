/*
 * Runs a contact list and the search over it. Two data sources, made on first use, feed two
 * tables: one the whole list, the other the matches of a search. Both report taps back here, and
 * the delegate's behavior decides what a tap leads to. Typed text becomes an operation on a queue,
 * at once for local lists and after a delay for directories, and its matches come back in batches
 * that are checked against a sequence number. The model is asked of the delegate whenever it is
 * needed and may be null, so the methods have an answer for that case.
 */
#include "KRMembersController.h"

#include "Base/DistributedNotificationCenter.h"
#include "Base/Format.h"
#include "Base/NumberFormatter.h"
#include "Base/Preferences.h"
#include "Base/RunLoop.h"
#include "KRFrameworkBundles.h"
#include "KRStyleProvider.h"
#include "KRUIDataCollector.h"
#include "Toolkit/Application.h"
#include "Toolkit/Device.h"
#include "Toolkit/Screen.h"

#include <cmath>

namespace {

constexpr const char* kDirectorySearchTag = "directory-search";
// The smallest list that gets a count line: 9 members leave the count string empty, 10 fill it.
constexpr uint32_t kCountLineMinimum = 10;

// A missing list and an empty one both give an empty result, which the search maker below treats
// as nothing to search in.
std::vector<KRRecordRef> pointers(const std::optional<std::vector<base::Ref<KRRecord>>>& records) {
    std::vector<KRRecordRef> result;
    if (records)
        for (const base::Ref<KRRecord>& record : *records) result.push_back(record.ptr());
    return result;
}

}  // namespace

// Observers are added here, not in the constructor, so the weak pointer is taken from an object
// that already has an owner.
base::Ref<KRMembersController> KRMembersController::initWithKinroll(KRKinrollRef kinroll) {
    base::Ref<KRMembersController> controller = base::adoptRef(new KRMembersController(kinroll));
    // The blocks hold the controller weakly. A strong pointer would keep it alive for as long as
    // it is registered, and the preference observer is removed in the destructor, which would then
    // not run.
    base::WeakPtr<KRMembersController> weak(controller.ptr());
    base::DistributedNotificationCenter::defaultCenter().addObserver(
        controller.ptr(), kKRPreferenceChangedNotification, [weak](const std::string&, const void*) {
            // Made strong for the length of the call, so the controller cannot go away halfway
            // through.
            if (base::RefPtr<KRMembersController> strong = weak.get()) strong->_preferencesChanged();
        });
    controller->m_contentSizeObserver = base::NotificationCenter::defaultCenter().addObserver(
        tk::ContentSizeCategoryDidChangeNotification, nullptr, [weak](const base::Notification&) {
            if (base::RefPtr<KRMembersController> strong = weak.get()) strong->_reloadFontSizes();
        });
    return controller;
}

KRMembersController::KRMembersController(KRKinrollRef kinroll) : m_kinroll(kinroll) {}

KRMembersController::~KRMembersController() {
    // The controller itself was given as the observer when registering, so it is also what the
    // removal goes by.
    base::DistributedNotificationCenter::defaultCenter().removeObserver(this);
    base::RunLoop::main().cancelAll(this);
    if (m_operationQueue) {
        // Delegates are cleared before cancelling, so a search still under way has no pointer left
        // to this object. The check on the delegate leaves alone a search that reports to someone
        // else.
        for (const base::Ref<base::Operation>& operation : m_operationQueue->operations())
            if (auto* search = dynamic_cast<KRSearchOperation*>(operation.ptr()); search && search->delegate() == this)
                search->setDelegate(nullptr);
        m_operationQueue->cancelAllOperations();
    }
    // The table can outlive the controller if a view still holds it, while the data source it
    // points to is held from here.
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

// Passes the handle on to the sources that exist. A source made later takes it from m_kinroll, so
// nothing has to be made here.
void KRMembersController::setKinroll(KRKinrollRef kinroll) {
    m_kinroll = kinroll;
    if (m_membersDataSource) m_membersDataSource->setKinroll(kinroll);
    if (m_searchDataSource) m_searchDataSource->setKinroll(kinroll);
}

// Unlike setKinroll, this makes both sources if they are not there yet. The member is set first
// because a source being made reads it.
void KRMembersController::setStyleProvider(KRStyleProviderProtocol* styleProvider) {
    m_styleProvider = styleProvider;
    membersDataSource().setStyleProvider(styleProvider);
    searchDataSource().setStyleProvider(styleProvider);
}

// The pointer is not owned. A caller that calls out and goes on using the model has to keep it
// alive itself, as _preferencesChanged does.
KRModel* KRMembersController::_model() {
    auto delegate = m_membersControllerDelegate.lock();
    return delegate ? delegate->model() : nullptr;
}

KRMembersDataSource& KRMembersController::membersDataSource() {
    if (!m_membersDataSource) {
        m_membersDataSource = KRMembersDataSource::init();
        m_membersDataSource->setKinroll(m_kinroll.get());
        // Asked for once, when the source is made, so the delegate should be in place before
        // anything that makes the source, setStyleProvider and contentView among them.
        m_membersDataSource->setModel(_model());
        m_membersDataSource->setStyleProvider(m_styleProvider.get());
        m_membersDataSource->setDelegate(this);
    }
    return *m_membersDataSource;
}

// Takes no model, since its rows are the matches handed to it by
// searchOperation_didFindMatches_moreComing.
KRMembersFilteredDataSource& KRMembersController::searchDataSource() {
    if (!m_searchDataSource) {
        m_searchDataSource = KRMembersFilteredDataSource::init();
        m_searchDataSource->setKinroll(m_kinroll.get());
        m_searchDataSource->setStyleProvider(m_styleProvider.get());
        m_searchDataSource->setDelegate(this);
    }
    return *m_searchDataSource;
}

base::OperationQueue& KRMembersController::operationQueue() {
    if (!m_operationQueue) {
        m_operationQueue = base::OperationQueue::create();
        // One at a time, so a new search does not run alongside the one it replaces.
        m_operationQueue->setMaxConcurrentOperationCount(1);
    }
    return *m_operationQueue;
}

// ---- The screen

tk::View* KRMembersController::contentView() {
    // Built on the first call and kept. Before that the table, search bar and search controller
    // are null, which is why other methods test for them.
    if (m_contentView) return m_contentView.get();
    const tk::Rect frame{{0, 0}, tk::Screen::mainScreen().applicationFrame().size};
    m_contentView = tk::View::initWithFrame(frame);
    m_contentView->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);

    m_tableView = tk::TableView::initWithFrame_style(frame, tk::TableViewStylePlain);
    m_tableView->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    m_tableView->setDataSource(&membersDataSource());
    m_tableView->setDelegate(&membersDataSource());
    // A KRStyleProvider, or a subclass, gives its own row heights. For a provider of another kind,
    // or none, the cast gives null and the static heights are used. _reloadFontSizes makes the
    // same choice.
    auto* provider = dynamic_cast<KRStyleProvider*>(m_styleProvider.get());
    m_tableView->setSectionHeaderHeight(provider ? provider->classMemberHeaderRowHeight()
                                                 : KRStyleProvider::memberHeaderRowHeight());
    m_tableView->setRowHeight(provider ? provider->classMemberRowHeight() : KRStyleProvider::memberRowHeight());
    m_contentView->addSubview(m_tableView.get());

    m_searchBar = tk::SearchBar::create();
    m_searchBar->setPlaceholder(KRLocalizedFrameworkStringOrEmpty("SEARCH_LOCAL_PLACEHOLDER"));
    m_searchBar->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth);
    m_searchBar->setDelegate(this);
    m_searchBar->sizeToFit();
    m_tableView->setTableHeaderView(m_searchBar);

    m_searchController = KRMembersSearchDisplayController::initWithSearchBar_contentsController(
        m_searchBar.get(), m_parentViewController.get().get());
    m_searchController->setDelegate(this);
    // The results table has its own source, so the main table keeps its rows while a search is
    // going on.
    m_searchController->setSearchResultsDataSource(&searchDataSource());
    m_searchController->setSearchResultsDelegate(&searchDataSource());
    // Starts out empty. searchOperation_didFindMatches_moreComing puts a text here when a search
    // reports an error.
    m_searchController->setNoResultsMessage(std::string());
    return m_contentView.get();
}

tk::TableView* KRMembersController::currentTableView() {
    if (isSearching()) return m_searchController->searchResultsTableView();
    return m_tableView.get();
}

// All three have to hold. A search that is active but does not show its results yet counts as not
// searching, and the main table stays the current one.
bool KRMembersController::isSearching() const {
    return m_searchController && m_searchController->isActive() && m_searchController->isShowingSearchResults();
}

std::string KRMembersController::currentSearchText() const { return m_searchBar ? m_searchBar->text() : std::string(); }

// True when the shown filter is a directory. Such a list delays its searches, shows the network
// indicator and gets no label for an empty list.
bool KRMembersController::isServerSearchGroup() {
    KRModel* model = _model();
    return model && model->displayedContactsFilter() && model->displayedContactsFilter()->isDirectory();
}

bool KRMembersController::shouldShowIndex() {
    KRModel* model = _model();
    // The index appears from the sixth member on: 5 give false, 6 give true.
    return model && model->numberOfDisplayedMembers() > 5;
}

void KRMembersController::setBannerTitle_value(const std::optional<std::string>& title,
                                               const std::optional<std::string>& value) {
    KRMembersDataSource& source = membersDataSource();
    // The banner goes away only when both texts are missing. With one of them given it stays, and
    // the other half is shown as an empty string.
    if (!title && !value) {
        if (source.bannerView()) source.setBannerView_inTableView(nullptr, m_tableView.get());
        return;
    }
    // A banner already in the table is used again, so changing its text makes no new view.
    base::RefPtr<KRBannerView> banner = source.bannerView();
    if (!banner) banner = KRBannerView::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, "KRBannerView");
    source.setBannerView_inTableView(banner.get(), m_tableView.get());
    banner->setTitle_value(title.value_or(std::string()), value.value_or(std::string()));
}

void KRMembersController::makeMainTableViewVisible() {
    if (m_tableView) m_tableView->setHidden(false);
}

void KRMembersController::reload() {
    if (m_tableView) m_tableView->reloadData();
}

void KRMembersController::displayedMembersListChanged() {
    // The calls below reach data sources and delegates that could let go of the controller, so it
    // holds itself until the end.
    base::Ref keep(*this);
    if (m_tableView) {
        // Read before the reload, to be put back after it. It is a position, so it has to be
        // checked against the new section and row counts before it is used.
        const std::optional<tk::IndexPath> selected = m_tableView->indexPathForSelectedRow();
        m_tableView->reloadData();
        // The row may be gone with the person it showed.
        if (selected && selected->section < m_tableView->numberOfSections() &&
            selected->row < m_tableView->numberOfRowsInSection(selected->section))
            m_tableView->selectRowAtIndexPath_animated_scrollPosition(selected, false, tk::TableViewScrollPositionNone);
    }
    _updateEmptyTableViewAnimated(false);
    _updateCountString();
    // The matches on screen were found in the old list, so the same text is searched for again.
    if (isSearching()) _searchForWords(currentSearchText());
}

// Clears the search for a new filter: first the text, then the old matches, then the search
// display. The flag has viewWillAppear close the search once more, when the list next comes on
// screen.
void KRMembersController::resetStateForDisplayedFilterChange() {
    if (m_searchBar) m_searchBar->setText(std::string());
    searchDataSource().removeAllRecords();
    cancelSearchingAnimated(false);
    m_shouldDeactivateSearch = true;
}

void KRMembersController::cancelSearchingAnimated(bool animated) {
    _cancelPendingDirectorySearch();
    if (m_searchController) m_searchController->setActive_animated(false, animated);
}

// Turns off the indicator and drops the work scheduled for this controller, such as a directory
// search still waiting for its delay. A search already in the queue is not touched.
void KRMembersController::_cancelPendingDirectorySearch() {
    tk::Application::shared().setNetworkActivityIndicatorVisible(false);
    base::RunLoop::main().cancelAll(this);
}

// ---- Finding members and appearing

int64_t KRMembersController::globalIndexOfMember(KRRecordRef person) {
    if (isSearching()) {
        const KRSearchMatches& records = searchDataSource().records();
        // Record IDs are compared below, and they mean something only within one handle, so a
        // person from another handle is not found.
        if (!person || KRRecordGetKinroll(person) != m_kinroll.get()) return kKRMembersNotFound;
        const KRRecordID id = KRRecordGetRecordID(person);
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i].recordID == id) return int64_t(i);
        return kKRMembersNotFound;
    }
    KRModel* model = _model();
    if (!model) return kKRMembersNotFound;
    const uint32_t member = model->indexForDisplayedMember(person);
    // The model and the list each have a not-found constant. It is exchanged here so the source
    // does not take the model's mark for an index.
    return membersDataSource().globalRowForDisplayedMemberIndex(member == kKRModelNotFound ? kKRMembersNotFound
                                                                                           : int64_t(member));
}

std::optional<tk::IndexPath> KRMembersController::tableViewPathToMember(KRRecordRef person) {
    if (!person || !m_tableView) return std::nullopt;
    int64_t global = globalIndexOfMember(person);
    if (global == kKRMembersNotFound) return std::nullopt;
    // Turns the overall position into section and row by taking off the rows of each section
    // passed. With sections of 3, 0 and 6 rows, position 7 becomes 4 after the first, stays 4
    // after the empty one, and is row 4 of section 2. A position beyond the last row gives no
    // path.
    for (int64_t section = 0; section < m_tableView->numberOfSections(); ++section) {
        const int64_t rows = m_tableView->numberOfRowsInSection(section);
        if (global < rows) return tk::IndexPath{section, global};
        global -= rows;
    }
    return std::nullopt;
}

bool KRMembersController::selectAndScrollMemberVisible(KRRecordRef person) {
    std::optional<tk::IndexPath> path = tableViewPathToMember(person);
    // Returns before m_selectedIndexPath is changed, so a person who is not in the list leaves the
    // remembered row as it was.
    if (!path) return false;
    m_selectedIndexPath = path;
    m_tableView->selectRowAtIndexPath_animated_scrollPosition(path, false, tk::TableViewScrollPositionMiddle);
    return true;
}

void KRMembersController::deselectAllRowsWithAnimation(bool animated) {
    if (tk::TableView* table = currentTableView())
        if (std::optional<tk::IndexPath> selected = table->indexPathForSelectedRow())
            table->deselectRowAtIndexPath_animated(*selected, animated);
    // The remembered row is forgotten too, so whoever wants to select it again must do so before
    // calling this.
    m_selectedIndexPath.reset();
}

// Selects the last tapped row again after a card is closed. If the remembered row still shows the
// model's selected person, it is selected without scrolling; otherwise the person is looked up and
// scrolled to the middle. Does nothing when a row is already selected.
void KRMembersController::_reselectLastSelectedCellIfNeeded() {
    tk::TableView* table = currentTableView();
    if (!table || table->indexPathForSelectedRow() || !m_selectedIndexPath) return;
    KRModel* model = _model();
    KRRecordRef person = model ? model->selectedPerson() : nullptr;
    if (person && KRRecordGetRecordID(person) != kKRRecordInvalidID) {
        auto* cell = dynamic_cast<KRMemberCell*>(table->cellForRowAtIndexPath(*m_selectedIndexPath));
        // The cell's record ID is compared because the list may have changed since the tap,
        // leaving someone else at that path. A row without a cell also goes on to the lookup
        // below.
        if (cell && cell->recordID() == KRRecordGetRecordID(person)) {
            table->selectRowAtIndexPath_animated_scrollPosition(m_selectedIndexPath, false,
                                                                tk::TableViewScrollPositionNone);
            return;
        }
    }
    selectAndScrollMemberVisible(person);
}

void KRMembersController::viewWillAppear(bool animated, bool afterPop) {
    base::Ref keep(*this);
    // Has to come before the deselection below, which clears the remembered path.
    if (afterPop) _reselectLastSelectedCellIfNeeded();
    // The row just selected again fades as the list appears.
    deselectAllRowsWithAnimation(animated);
    _updateEmptyTableViewAnimated(false);
    // Set by resetStateForDisplayedFilterChange. Cleared once done, so a search begun later is not
    // closed at the next appearance.
    if (m_shouldDeactivateSearch) {
        if (m_searchController) m_searchController->setActive_animated(false, false);
        if (m_searchBar) m_searchBar->resignFirstResponder();
        m_shouldDeactivateSearch = false;
    }
}

void KRMembersController::viewDidAppear(bool) { m_showingCardFromSearch = false; }

void KRMembersController::_reloadFontSizes() {
    // Nothing to do before the table exists, since contentView reads the heights when it builds
    // it.
    if (!m_tableView) return;
    auto* provider = dynamic_cast<KRStyleProvider*>(m_styleProvider.get());
    m_tableView->setSectionHeaderHeight(provider ? provider->classMemberHeaderRowHeight()
                                                 : KRStyleProvider::memberHeaderRowHeight());
    m_tableView->setRowHeight(provider ? provider->classMemberRowHeight() : KRStyleProvider::memberRowHeight());
    m_tableView->reloadData();
}

// ---- Count and empty list

void KRMembersController::_updateCountString() {
    KRModel* model = _model();
    const uint32_t count = model ? model->numberOfDisplayedMembers() : 0;
    // An unchanged count keeps the text made earlier, which saves formatting it at each reload.
    if (count == m_memberCount) return;
    m_memberCount = count;
    if (count < kCountLineMinimum) {
        m_countString.clear();
        return;
    }
    // One formatter serves all controllers. A failure to make it is remembered as well, and the
    // number is then written without grouping, as 1200.
    static base::OnceValue<std::optional<base::NumberFormatter>> formatter;
    const std::optional<base::NumberFormatter>& grouping =
        formatter.get([] { return base::NumberFormatter::groupingFormatter(); });
    const std::string number = grouping ? grouping->stringFromInteger(count) : base::format("%ld", long(count));
    m_countString = base::format(KRLocalizedFrameworkStringOrEmpty("CONTACTS_COUNT"), number);
}

// Puts a label over the table when it is empty or could not be read, and takes it away when there
// are people to show. A directory is left out because it has no rows until something is searched
// for.
void KRMembersController::_updateEmptyTableViewAnimated(bool) {
    if (!m_contentView) return;
    if (isSearching()) return;  // the search display shows its own message
    if (isServerSearchGroup()) return;
    KRModel* model = _model();
    tk::View* existing = m_tableView->viewWithTag(kKRNoContactsLabelTag);
    // A list the database could not read whole says so rather than show fewer people.
    const uint32_t shown = model ? model->numberOfDisplayedMembers() : 0;
    const bool failed = model && model->didFailToRead();
    if (shown > 0 && !failed) {
        // A lookup by tag can return the very view it was asked of, so the table is ruled out
        // before removing anything.
        if (existing && existing != m_tableView.get()) existing->removeFromSuperview();
        return;
    }
    // The label from an earlier call is found by its tag and used again, so repeated calls do not
    // stack up labels.
    base::RefPtr<tk::Label> label = dynamic_cast<tk::Label*>(existing);
    if (!label) {
        label = tk::Label::create();
        label->setTag(kKRNoContactsLabelTag);
        label->setTextColor(tk::Color::colorWithWhite_alpha(0.8f, 1));
        m_tableView->addSubview(label.get());
    }
    const std::string message = KRLocalizedFrameworkStringOrEmpty(failed ? "CONTACTS_UNREADABLE" : "NO_CONTACTS");
    // The two messages can follow one another in the same label, so it is measured again when the
    // text changes.
    if (label->text() != message) {
        label->setText(message);
        label->sizeToFit();
    }
    const float rowHeight = m_tableView->rowHeight();
    const float height = label->frame().size.height;
    // Centres the label in the middle row, so that it lines up with the row lines. With a table
    // 480 high, rows of 44 and a label of 20, 480 / 44 / 2 rounds down to 5, and the label's top
    // is 5 * 44 + (44 - 20) / 2 = 232. The row height must be above zero.
    const float middleRow = std::floor(m_tableView->bounds().size.height / rowHeight / 2);
    label->setFrame(tk::Rect{{0, std::ceil(middleRow * rowHeight + (rowHeight - height) / 2)},
                             {m_tableView->bounds().size.width, height}});
}

// ---- Taps

bool KRMembersController::showCardForPerson_withMemberCell_animate(KRRecordRef person, KRMemberCell* cell, bool animate) {
    // Noted before the delegate is called, since the delegate may end the search.
    m_showingCardFromSearch = isSearching();
    auto delegate = m_membersControllerDelegate.lock();
    // The result tells the caller whether to leave the search open. Without a delegate it is true,
    // so nothing is closed.
    if (!delegate) return true;
    base::Ref keep(*this);
    switch (delegate->behavior()) {
    case KRPeoplePickerBehaviorChoosePerson:
    case KRPeoplePickerBehaviorChooseCardToLink:
        // The form that takes the cell is optional for a delegate; one without it gets the plain
        // call.
        if (auto* withCell =
                delegate.optional<KRMembersControllerDelegate::Opt_showCardForPerson_withMemberCell_animate>())
            return withCell->showCardForPerson_withMemberCell_animate(person, cell, animate);
        return delegate->showCardForPerson_animate(person, animate);
    // For this behavior and the ones below the delegate gives no answer, so the tap counts as
    // handled.
    case KRPeoplePickerBehaviorAddToExistingContact:
        delegate->showInsertEditorForPerson_animate(person, animate);
        return true;
    case KRPeoplePickerBehaviorSelectOnly: delegate->personWasSelected(person); return true;
    default: return true;
    }
}

void KRMembersController::krDataSource_selectedPerson_atIndexPath_withMemberCell_animate(
    base::Object* dataSource, KRRecordRef person, tk::IndexPath path, KRMemberCell* cell, bool animate) {
    base::Ref keep(*this);
    // Remembered before the delegate is called, so that the row can be selected again on the way
    // back from the card.
    m_selectedIndexPath = path;
    const bool shown = showCardForPerson_withMemberCell_animate(person, cell, animate);
    const bool fromSearch = dataSource && dataSource == m_searchDataSource.get();
    // The search closes only for a tap on a match that the delegate answered with false, and not
    // on a tablet. When a card was shown the search stays, and the user comes back to the matches.
    if (fromSearch && !shown && tk::Device::current().userInterfaceIdiom() != tk::UserInterfaceIdiomTablet)
        cancelSearchingAnimated(true);
}

bool KRMembersController::krDataSourceAllowsShowingPersonsCards(base::Object*) {
    auto delegate = m_membersControllerDelegate.lock();
    if (auto* d = delegate.optional<KRMembersControllerDelegate::Opt_allowsShowingPersonsCards>())
        return d->allowsShowingPersonsCards();
    // A delegate that does not implement the question allows the cards.
    return true;
}

bool KRMembersController::krDataSource_shouldAllowSelectingPersonWithRecordID(base::Object*, KRRecordID recordID) {
    auto delegate = m_membersControllerDelegate.lock();
    if (!delegate) return true;
    return delegate->membersController_shouldAllowSelectingPersonWithRecordID(this, recordID);
}

// ---- Name search

base::RefPtr<KRSearchOperation> KRMembersController::
    newNameSearchOperationWithString_contactsFilter_kinroll_delegate_inOutSequenceNumber(
        const std::string& text, KRContactsFilter* filter, KRKinrollRef kinroll, KRSearchOperationDelegate* delegate,
        uint32_t* sequenceNumber) {
    // No operation is made for an empty text, a missing filter, or a filter with neither sources
    // nor groups. Callers must expect null.
    if (text.empty() || !filter) return nullptr;
    const std::vector<KRRecordRef> sources = pointers(filter->sources());
    const std::vector<KRRecordRef> groups = pointers(filter->groups());
    if (sources.empty() && groups.empty()) return nullptr;
    base::Ref<KRSearchOperation> operation = KRSearchOperation::init();
    operation->setKinroll(kinroll);
    operation->setSortOrdering(static_cast<int>(KRModel::sortOrdering()));
    operation->setDelegate(delegate);
    // The caller's counter goes up and the new value travels with the operation. With the counter
    // at 4 this search carries 5, and a late batch carrying 4 can be told apart.
    if (sequenceNumber) operation->setContext(base::Value(int64_t(++*sequenceNumber)));
    operation->setPredicate(
        KRSearchOperation::personPredicateWithNameLike_inGroups_sources_kinroll(text, groups, sources, kinroll));
    return operation;
}

void KRMembersController::_searchForWords(const std::string& text) {
    // The old matches are not removed yet. They stay until the first batch of the new search
    // arrives, so the table does not go blank between two keystrokes.
    m_needToClearOldResults = true;
    KRModel* model = _model();
    base::RefPtr<KRSearchOperation> operation =
        newNameSearchOperationWithString_contactsFilter_kinroll_delegate_inOutSequenceNumber(
            text, model ? model->displayedContactsFilter() : nullptr, m_kinroll.get(), this, &m_searchSequenceNumber);
    operationQueue().cancelAllOperations();
    if (operation) {
        operationQueue().addOperation(operation.releaseNonNull());
        // Turned off again by _cancelPendingDirectorySearch, which runs when a batch of this
        // search comes in.
        if (isServerSearchGroup()) tk::Application::shared().setNetworkActivityIndicatorVisible(true);
    } else {
        _updateEmptyTableViewAnimated(false);
    }
}

// Gives a text for the codes -1 and -2 and nothing for others. The code is cut to 32 bits first,
// so 4294967295 also counts as -1.
std::optional<std::string> KRMembersController::_localizedStringForError(int64_t code) {
    if (int32_t(code) == -1 || int32_t(code) == -2) return KRLocalizedFrameworkStringOrEmpty("SEARCH_FAILED");
    return std::nullopt;
}

void KRMembersController::searchOperation_didFindMatches_moreComing(KRSearchOperation* operation, KRSearchMatches matches,
                                                                    bool moreComing) {
    // Results of an older search are dropped.
    if (!operation || operation->context().asInteger() != std::optional<int64_t>(m_searchSequenceNumber)) return;
    base::Ref keep(*this);
    KRMembersFilteredDataSource& results = searchDataSource();
    // True for the first batch of a search only; later batches are added to the ones before.
    if (m_needToClearOldResults) {
        results.removeAllRecords();
        m_needToClearOldResults = false;
    }
    // People this handle is about to delete are not shown. Only a record the
    // handle holds can be one, so nothing is read for the others.
    if (m_kinroll)
        std::erase_if(matches, [kinroll = m_kinroll.get()](const KRSearchMatch& match) {
            KRRecord* held = kinroll->cachedRecord(match.recordID);
            return held && kinroll->isPendingRemoval(held);
        });
    // Both sizes are taken after the removal above, so they count what is shown, and before the
    // matches are moved away on adding.
    const size_t before = results.count();
    const size_t added = matches.size();
    results.addRecords(std::move(matches));
    const bool directory = isServerSearchGroup();
    const int errorCode = operation->predicate() ? operation->predicate()->errorCode() : 0;
    // A search the database could not finish shows no partial answer, only its message.
    if (!directory && errorCode != 0) results.removeAllRecords();
    // A code without a text sets an empty message, so the message of an earlier failure does not
    // stay.
    if (errorCode != 0 && m_searchController)
        m_searchController->setNoResultsMessage(_localizedStringForError(errorCode).value_or(std::string()));
    // Saves reloading for each small batch: the table reloads when the total passes a multiple of
    // the stride. If the stride were 50, 10 matches added to 95 give 45 + 10 = 55 and reload,
    // while 10 added to 60 give 20 and do not. Directories and last batches reload regardless.
    const bool crossesStride = before % kKRSearchReloadStride + added >= kKRSearchReloadStride;
    if ((directory || !moreComing || crossesStride) && m_searchController)
        m_searchController->searchResultsTableView()->reloadData();
    _updateEmptyTableViewAnimated(false);
    _cancelPendingDirectorySearch();
    // Told once the last batch is in. An outdated search returned at the top and so reports no
    // completion.
    if (!moreComing)
        if (auto completion = m_searchCompletionDelegate.lock()) completion->membersControllerDidCompleteSearch(this);
}

bool KRMembersController::searchDisplayController_shouldReloadTableForSearchString(tk::SearchDisplayController*,
                                                                                   const std::string&) {
    base::Ref keep(*this);
    if (isServerSearchGroup()) {
        // Each change of the text drops the waiting search and schedules a new one, so a directory
        // is asked only once typing has paused for the delay.
        _cancelPendingDirectorySearch();
        const std::string text = currentSearchText();
        if (!text.empty()) {
            base::WeakPtr<KRMembersController> weak(this);
            // The controller is given as the owner of the scheduled block, which is what
            // cancelAll(this) goes by, here and in the destructor.
            base::RunLoop::main().schedule(
                kKRDirectorySearchDelay,
                [weak, text] {
                    if (base::RefPtr<KRMembersController> strong = weak.get()) strong->_searchForWords(text);
                },
                this, kDirectorySearchTag);
        } else {
            // With the text emptied there is nothing to wait for, so the old matches are removed
            // and the table reloaded at once.
            searchDataSource().removeAllRecords();
            if (m_searchController) m_searchController->searchResultsTableView()->reloadData();
        }
    } else {
        _searchForWords(currentSearchText());
    }
    // False because the matches are not there yet; the table is reloaded when batches come in.
    return false;
}

void KRMembersController::searchDisplayControllerWillBeginSearch(tk::SearchDisplayController*) {
    if (auto delegate = m_membersControllerDelegate.lock()) delegate->membersControllerWillStartSearching(this);
}

void KRMembersController::searchDisplayControllerWillEndSearch(tk::SearchDisplayController*) {
    if (auto delegate = m_membersControllerDelegate.lock()) delegate->membersControllerWillEndSearching(this);
    _updateEmptyTableViewAnimated(true);
}

void KRMembersController::searchDisplayControllerDidEndSearch(tk::SearchDisplayController*) {
    if (auto delegate = m_membersControllerDelegate.lock()) delegate->membersControllerDidEndSearching(this);
}

void KRMembersController::searchBarCancelButtonClicked(tk::SearchBar*) {
    // The rest is for directories only. The waiting search is dropped and the display closed
    // before the delegate hears that the directory search has ended.
    if (!isServerSearchGroup()) return;
    cancelSearchingAnimated(true);
    if (auto delegate = m_membersControllerDelegate.lock()) delegate->membersControllerDidEndServerSearch(this);
}

// ---- Preferences

void KRMembersController::_preferencesChanged() {
    base::Ref keep(*this);
    KRModel* model = _model();
    if (!model) return;
    // Setting the orderings below may call out, so the model is held until the end even if the
    // delegate lets go of it.
    base::Ref<KRModel> keepModel(*model);
    // The change was announced by a distributed notification, so the stored values are brought up
    // to date before they are read.
    base::Preferences::peoplePicker()->synchronize();
    // With no stored sort order the model keeps the one it has, whereas a missing name ordering
    // below is set to 0.
    if (std::optional<unsigned> sortOrder = KRModel::storedOrderingPreference(kKRContactsSortOrderKey))
        model->setSortOrdering(*sortOrder);
    model->setDisplayNameOrdering(KRModel::storedOrderingPreference(kKRPersonNameOrderingKey).value_or(0));
    // The new order changes rows and matches alike; this reloads the table and repeats a search in
    // progress.
    displayedMembersListChanged();
}

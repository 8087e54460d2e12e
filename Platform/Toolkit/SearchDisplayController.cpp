/*
 * Runs the search as a two-state switch. Editing, Cancel and direct calls all reach
 * setActive_animated, which changes the active flag, the bar's focus and Cancel button, and the
 * results table. Text changes go to searchTextChanged, which lets showResults put the table in or
 * take it out, then decides on a reload. The controller holds the bar strongly while the bar
 * points back with a raw pointer, so constructor and destructor must keep that link right.
 */
#include "Toolkit/SearchDisplayController.h"

#include "Base/RunLoop.h"
#include "Toolkit/Recorder.h"

namespace tk {

SearchDisplayController::SearchDisplayController(SearchBar* bar, ViewController* contents)
    : m_searchBar(*bar), m_contents(contents) {
    bar->m_displayController = this;
}

base::Ref<SearchDisplayController> SearchDisplayController::initWithSearchBar_contentsController(
    SearchBar* searchBar, ViewController* contents) {
    KR_ASSERT(searchBar, "A search display controller needs a search bar");
    return base::adoptRef(new SearchDisplayController(searchBar, contents));
}

SearchDisplayController::~SearchDisplayController() {
    // The bar can outlive this controller, so its raw link must be cleared. The comparison spares
    // the link of another controller that has since been set up on the same bar.
    if (m_searchBar->m_displayController == this) m_searchBar->m_displayController = nullptr;
    base::RunLoop::main().cancelAll(this);
    if (m_resultsTable) m_resultsTable->removeFromSuperview();
}

template <typename Opt> void SearchDisplayController::notify(void (Opt::*method)(SearchDisplayController*)) {
    if (auto d = m_delegate.lock())
        if (auto* o = d.template optional<Opt>()) (o->*method)(this);
}

// The table is built lazily, so a data source or delegate set earlier waits in the weak members
// and is handed over here. Without a contents controller the frame starts as zero; showResults
// sizes it again before adding it.
TableView* SearchDisplayController::searchResultsTableView() {
    if (!m_resultsTable) {
        Rect frame{};
        if (auto contents = m_contents.get()) frame = contents->view()->bounds();
        m_resultsTable = TableView::initWithFrame_style(frame, TableViewStylePlain);
        m_resultsTable->setDataSource(m_resultsDataSource.unsafeGet());
        m_resultsTable->setDelegate(m_resultsDelegate.unsafeGet());
    }
    return m_resultsTable.get();
}

void SearchDisplayController::setSearchResultsDataSource(TableViewDataSource* d) {
    m_resultsDataSource = d;
    if (m_resultsTable) m_resultsTable->setDataSource(d);
}

void SearchDisplayController::setSearchResultsDelegate(TableViewDelegate* d) {
    m_resultsDelegate = d;
    if (m_resultsTable) m_resultsTable->setDelegate(d);
}

void SearchDisplayController::setActive_animated(bool active, bool animated) {
    // A repeated request stops here, so the delegate gets no second will-begin or will-end
    // message.
    if (active == m_active) return;
    // Delegate callbacks below may drop the last outside reference; this one keeps the members
    // valid until the method returns.
    base::Ref<SearchDisplayController> keep(*this);
    // Drops a did-message still waiting from the previous change. If a search begins animated and
    // ends 0.1 s later, the did-begin due at 0.25 s is never sent, and did-end alone follows.
    base::RunLoop::main().cancelAll(this);
    double delay = animated ? kAnimationDuration : 0;
    // The closure holds the controller weakly, so a waiting message doesn't prolong its life.
    auto later = [weak = base::WeakPtr<SearchDisplayController>(this)](auto method) {
        return [weak, method] {
            if (auto self = weak.get()) self->notify(method);
        };
    };
    if (active) {
        using Will = SearchDisplayDelegate::Opt_searchDisplayControllerWillBeginSearch;
        using Did = SearchDisplayDelegate::Opt_searchDisplayControllerDidBeginSearch;
        notify(&Will::searchDisplayControllerWillBeginSearch);
        // Set after the will-message, so the delegate still sees isActive() as false there, but
        // before the bar takes focus: a began-editing message caused by that focus then finds the
        // search active and doesn't start it again.
        m_active = true;
        if (m_managesCancel) m_searchBar->setShowsCancelButton_animated(true, animated);
        Recorder::shared().record("searchDisplay", this, {{"active", true}, {"animated", animated}});
        if (!m_searchBar->searchField()->isFirstResponder()) m_searchBar->becomeFirstResponder();
        // Text already in the field when the search begins gets its results at once, without
        // waiting for a keystroke.
        if (!m_searchBar->text().empty()) searchTextChanged();
        base::RunLoop::main().schedule(delay, later(&Did::searchDisplayControllerDidBeginSearch), this);
    } else {
        using Will = SearchDisplayDelegate::Opt_searchDisplayControllerWillEndSearch;
        using Did = SearchDisplayDelegate::Opt_searchDisplayControllerDidEndSearch;
        notify(&Will::searchDisplayControllerWillEndSearch);
        // Cleared before the field is touched, so a text change reported during the teardown is
        // ignored by searchTextChanged.
        m_active = false;
        m_searchBar->resignFirstResponder();
        m_searchBar->setText("");
        showResults(false);
        if (m_managesCancel) m_searchBar->setShowsCancelButton_animated(false, animated);
        Recorder::shared().record("searchDisplay", this, {{"active", false}, {"animated", animated}});
        base::RunLoop::main().schedule(delay, later(&Did::searchDisplayControllerDidEndSearch), this);
    }
}

void SearchDisplayController::searchBarBeganEditing() {
    if (!m_active) setActive_animated(true, true);
}

void SearchDisplayController::searchTextChanged() {
    if (!m_active) return;
    base::Ref<SearchDisplayController> keep(*this);
    // A copy, because text() returns a reference into the field and the delegate may change the
    // field while it is being asked.
    const std::string text = m_searchBar->text();
    showResults(!text.empty());
    bool reload = true;
    {
        auto d = m_delegate.lock();
        using Opt = SearchDisplayDelegate::Opt_searchDisplayController_shouldReloadTableForSearchString;
        if (auto* should = d.optional<Opt>())
            reload = should->searchDisplayController_shouldReloadTableForSearchString(this, text);
    }
    // Visibility is read again after the delegate has answered. With empty text the delegate is
    // still asked, but the hidden table isn't reloaded.
    if (reload && m_showingResults) searchResultsTableView()->reloadData();
}

void SearchDisplayController::searchBarCancelled() { setActive_animated(false, true); }

void SearchDisplayController::showResults(bool show) {
    if (show == m_showingResults) return;
    TableView* table = searchResultsTableView();
    // Keeps the table alive across the delegate call and its removal from the superview.
    base::Ref<TableView> keepTable(*table);
    if (show) {
        if (auto d = m_delegate.lock())
            if (auto* will =
                    d.optional<SearchDisplayDelegate::Opt_searchDisplayController_willShowSearchResultsTableView>())
                will->searchDisplayController_willShowSearchResultsTableView(this, table);
        if (auto contents = m_contents.get()) {
            View* host = contents->view();
            // Sized at each showing, since the contents view may have changed size since the table
            // was made.
            table->setFrame(host->bounds());
            host->addSubview(table);
        }
    } else {
        if (auto d = m_delegate.lock())
            if (auto* will =
                    d.optional<SearchDisplayDelegate::Opt_searchDisplayController_willHideSearchResultsTableView>())
                will->searchDisplayController_willHideSearchResultsTableView(this, table);
        table->removeFromSuperview();
    }
    m_showingResults = show;
}

}  // namespace tk

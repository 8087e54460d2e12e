#pragma once
// Runs a search over a contents controller: when its search bar starts
// editing it becomes active; as the search text changes it asks its delegate
// whether to reload and shows its results table over the contents while
// there is text; Cancel (or setActive false) ends the search. The did-begin
// and did-end messages come through the run loop, after the animation when
// animated. A subclass may add to `setActive_animated`, which every start and
// end of a search goes through.

#include "Base/Protocol.h"
#include "Toolkit/SearchBar.h"
#include "Toolkit/TableView.h"
#include "Toolkit/ViewController.h"

namespace tk {

class SearchDisplayDelegate : public base::Protocol {
public:
#define TK_SEARCH_DISPLAY_NOTICE(name)                   \
    struct Opt_##name {                                  \
        virtual ~Opt_##name() = default;                 \
        virtual void name(SearchDisplayController*) = 0; \
    };
    TK_SEARCH_DISPLAY_NOTICE(searchDisplayControllerWillBeginSearch)
    TK_SEARCH_DISPLAY_NOTICE(searchDisplayControllerDidBeginSearch)
    TK_SEARCH_DISPLAY_NOTICE(searchDisplayControllerWillEndSearch)
    TK_SEARCH_DISPLAY_NOTICE(searchDisplayControllerDidEndSearch)
#undef TK_SEARCH_DISPLAY_NOTICE
    struct Opt_searchDisplayController_willShowSearchResultsTableView {
        virtual ~Opt_searchDisplayController_willShowSearchResultsTableView() = default;
        virtual void searchDisplayController_willShowSearchResultsTableView(SearchDisplayController*, TableView*) = 0;
    };
    struct Opt_searchDisplayController_willHideSearchResultsTableView {
        virtual ~Opt_searchDisplayController_willHideSearchResultsTableView() = default;
        virtual void searchDisplayController_willHideSearchResultsTableView(SearchDisplayController*, TableView*) = 0;
    };
    struct Opt_searchDisplayController_shouldReloadTableForSearchString {
        virtual ~Opt_searchDisplayController_shouldReloadTableForSearchString() = default;
        virtual bool searchDisplayController_shouldReloadTableForSearchString(SearchDisplayController*,
                                                                              const std::string&) = 0;
    };
};

class SearchDisplayController : public base::Object {
public:
    static base::Ref<SearchDisplayController> initWithSearchBar_contentsController(SearchBar* searchBar,
                                                                                   ViewController* contents);
    ~SearchDisplayController() override;

    SearchBar* searchBar() const { return m_searchBar.ptr(); }
    ViewController* searchContentsController() const { return m_contents.get().get(); }
    void setDelegate(SearchDisplayDelegate* d) { m_delegate = d; }
    SearchDisplayDelegate* delegate() const { return m_delegate.unsafeGet(); }

    // Made on first use; its data source and delegate are the ones set here.
    TableView* searchResultsTableView();
    void setSearchResultsDataSource(TableViewDataSource* d);
    void setSearchResultsDelegate(TableViewDelegate* d);
    bool isShowingSearchResults() const { return m_showingResults; }

    bool isActive() const { return m_active; }
    virtual void setActive_animated(bool active, bool animated);
    void setActive(bool active) { setActive_animated(active, false); }

    bool dimsBackgroundDuringPresentation() const { return m_dims; }
    void setDimsBackgroundDuringPresentation(bool v) { m_dims = v; }
    // Shown in the results table when a search finds nothing (empty: the default).
    const std::string& noResultsMessage() const { return m_noResultsMessage; }
    void setNoResultsMessage(std::string m) { m_noResultsMessage = std::move(m); }
    // Whether the controller shows and hides the bar's Cancel button itself.
    bool automaticallyShowsCancelButton() const { return m_managesCancel; }
    void setAutomaticallyShowsCancelButton(bool v) { m_managesCancel = v; }

    static constexpr double kAnimationDuration = 0.25;

protected:
    SearchDisplayController(SearchBar* bar, ViewController* contents);

private:
    friend class SearchBar;
    void searchBarBeganEditing();
    void searchTextChanged();
    void searchBarCancelled();
    void showResults(bool show);
    template <typename Opt> void notify(void (Opt::*method)(SearchDisplayController*));

    base::Ref<SearchBar> m_searchBar;
    base::WeakPtr<ViewController> m_contents;
    base::WeakDelegate<SearchDisplayDelegate> m_delegate;
    base::RefPtr<TableView> m_resultsTable;
    base::WeakDelegate<TableViewDataSource> m_resultsDataSource;
    base::WeakDelegate<TableViewDelegate> m_resultsDelegate;
    bool m_active = false, m_showingResults = false, m_dims = true, m_managesCancel = true;
    std::string m_noResultsMessage;
};

}  // namespace tk

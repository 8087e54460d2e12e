#pragma once
// The legacy card's country picker: the countries the contacts database
// library has an address format for, sectioned by the current locale's
// indexed collation, with an index (the search glass, then the titles of the
// sections that have countries) and a search field over the names. The
// chosen country's lower-case code goes out through the selection action.
//
// The selection is a code and its row in the main table, whichever table
// (main or search results) it was tapped in; each table marks the row of
// that code in its own list.

#include "KRCountryInfo.h"
#include "KRPickerViewController.h"

#include "Base/IndexedCollation.h"
#include "Toolkit/SearchBar.h"
#include "Toolkit/SearchDisplayController.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kKRCountryCodePickerReuseIdentifier = "KRCountryCodePickerReuseCell";

class KRCountryPickerViewController
    : public KRPickerViewController,
      public tk::TableViewDataSource,
      public tk::TableViewDataSource::Opt_numberOfSectionsInTableView,
      public tk::TableViewDataSource::Opt_tableView_titleForHeaderInSection,
      public tk::TableViewDataSource::Opt_sectionIndexTitlesForTableView,
      public tk::TableViewDataSource::Opt_tableView_sectionForSectionIndexTitle_atIndex,
      public tk::TableViewDelegate,
      public tk::TableViewDelegate::Opt_tableView_heightForHeaderInSection,
      public tk::TableViewDelegate::Opt_tableView_viewForHeaderInSection,
      public tk::TableViewDelegate::Opt_tableView_willDisplayCell_forRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_didSelectRowAtIndexPath,
      public tk::SearchDisplayDelegate,
      public tk::SearchDisplayDelegate::Opt_searchDisplayController_shouldReloadTableForSearchString,
      public tk::SearchDisplayDelegate::Opt_searchDisplayControllerWillBeginSearch,
      public tk::SearchDisplayDelegate::Opt_searchDisplayControllerWillEndSearch,
      public tk::SearchDisplayDelegate::Opt_searchDisplayController_willShowSearchResultsTableView,
      public tk::SearchDisplayDelegate::Opt_searchDisplayController_willHideSearchResultsTableView,
      public tk::SearchBarDelegate,
      public tk::SearchBarDelegate::Opt_searchBarTextDidBeginEditing,
      public tk::SearchBarDelegate::Opt_searchBarSearchButtonClicked {
public:
    static base::Ref<KRCountryPickerViewController> init();
    ~KRCountryPickerViewController() override;

    // Nothing before the table exists or for the current code; a code that is
    // not listed clears the selection.
    void setSelectedCountryCode(const std::optional<std::string>& code);
    const std::optional<std::string>& selectedCountryCode() const { return m_selectedCountryCode; }
    const std::optional<tk::IndexPath>& selectedIndexPath() const { return m_selectedIndexPath; }

    void reloadCountryCodes();
    void configureSections();
    void scrollToSearchFieldAnimated(bool animated);

    const std::vector<base::Ref<KRCountryInfo>>& allCountries() const { return m_allCountries; }
    const std::optional<std::vector<base::Ref<KRCountryInfo>>>& filteredCountries() const { return m_filteredCountries; }
    const std::vector<std::vector<base::Ref<KRCountryInfo>>>& sections() const { return m_sections; }
    const std::vector<std::string>& sectionIndexTitles() const { return m_sectionIndexTitles; }
    base::IndexedCollation* collation() const { return m_collation.get(); }
    tk::SearchBar* searchBar() const { return m_searchBar.get(); }
    tk::SearchDisplayController* searchController() const { return m_searchController.get(); }

    // The countries whose name or phonetic name has a word that begins with
    // the text, ignoring case and diacritics; all for an empty text.
    std::vector<base::Ref<KRCountryInfo>> countriesMatchingSearchText(const std::string& text) const;

    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) override;
    void loadView() override;
    void viewWillAppear(bool animated) override;

    // Tables (the main table and the search results).
    int64_t numberOfSectionsInTableView(tk::TableView* table) override;
    int64_t tableView_numberOfRowsInSection(tk::TableView* table, int64_t section) override;
    std::string tableView_titleForHeaderInSection(tk::TableView* table, int64_t section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(tk::TableView* table) override;
    int64_t tableView_sectionForSectionIndexTitle_atIndex(tk::TableView* table, const std::string& title,
                                                          int64_t index) override;
    float tableView_heightForHeaderInSection(tk::TableView* table, int64_t section) override;
    base::RefPtr<tk::View> tableView_viewForHeaderInSection(tk::TableView* table, int64_t section) override;
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    void tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* table, tk::TableViewCell* cell,
                                                     tk::IndexPath path) override;
    void tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;

    bool searchDisplayController_shouldReloadTableForSearchString(tk::SearchDisplayController* controller,
                                                                  const std::string& text) override;
    // Without the automatic keyboard, beginning a search or its editing
    // orders the keyboard in; the search button and the search's end order it out.
    void searchDisplayControllerWillBeginSearch(tk::SearchDisplayController* controller) override;
    void searchDisplayControllerWillEndSearch(tk::SearchDisplayController* controller) override;
    void searchBarTextDidBeginEditing(tk::SearchBar* bar) override;
    void searchBarSearchButtonClicked(tk::SearchBar* bar) override;
    // Over a see-through picker the results table is clear and the main
    // table's rows and headers are hidden while it shows.
    void searchDisplayController_willShowSearchResultsTableView(tk::SearchDisplayController* controller,
                                                                tk::TableView* results) override;
    void searchDisplayController_willHideSearchResultsTableView(tk::SearchDisplayController* controller,
                                                                tk::TableView* results) override;

protected:
    KRCountryPickerViewController();

private:
    bool isResultsTable(const tk::TableView* table) const;
    KRCountryInfo* countryAt(const tk::TableView* table, tk::IndexPath path) const;
    // The row of the code in the main table, or nothing.
    std::optional<tk::IndexPath> mainTablePathForCode(const std::string& code) const;
    bool isSelected(const tk::TableView* table, tk::IndexPath path) const;
    void orderKeyboard(bool in);
    // The main table's visible cells and section headers.
    void setMainTableContentHidden(bool hidden);

    std::vector<base::Ref<KRCountryInfo>> m_allCountries;
    std::optional<std::vector<base::Ref<KRCountryInfo>>> m_filteredCountries;
    base::RefPtr<base::IndexedCollation> m_collation;
    std::vector<std::vector<base::Ref<KRCountryInfo>>> m_sections;
    std::vector<std::string> m_sectionIndexTitles;
    std::map<std::string, int64_t> m_indexToSections;
    std::optional<std::string> m_selectedCountryCode;
    std::optional<tk::IndexPath> m_selectedIndexPath;
    base::RefPtr<tk::SearchBar> m_searchBar;
    base::RefPtr<tk::SearchDisplayController> m_searchController;
};

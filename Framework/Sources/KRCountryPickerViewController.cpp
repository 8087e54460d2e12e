/*
 * Fills a table with countries grouped into locale sections, filters them by a search field, and
 * sends the chosen code out through the base picker's dismissal. The same object serves two tables
 * as data source and delegate: its own view and the search results. Nearly every table callback
 * therefore first asks which table is calling, then reads either the sections or the flat filtered
 * list. Countries and sections are built in init, before a view exists, so the table has its data
 * as soon as loadView creates it. The selection is kept as a code plus a main-table path, and the
 * two are changed together.
 */
#include "KRCountryPickerViewController.h"

#include "KRFrameworkBundles.h"
#include "KRTableViewHelper.h"

#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRAddressFormat.h"
#include "ContactsDatabase/KRProperties.h"
#include "Toolkit/ImageView.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/Screen.h"

namespace {
// The index entry that leads to no section.
constexpr const char* kIndexBullet = "•";
}  // namespace

KRCountryPickerViewController::KRCountryPickerViewController() : KRPickerViewController(tk::TableViewStylePlain) {}

// The table, the search controller and the search bar are given this object as a plain pointer in
// loadView. They are reference counted and may be held elsewhere, so each pointer is cleared here
// before the object goes away.
KRCountryPickerViewController::~KRCountryPickerViewController() {
    // A picker that was never shown has no table to detach, and the test keeps the destructor from
    // asking for one.
    if (isViewLoaded()) {
        tableView()->setDataSource(nullptr);
        tableView()->setDelegate(nullptr);
    }
    if (m_searchController) {
        m_searchController->setDelegate(nullptr);
        m_searchController->setSearchResultsDataSource(nullptr);
        m_searchController->setSearchResultsDelegate(nullptr);
    }
    if (m_searchBar) m_searchBar->setDelegate(nullptr);
}

base::Ref<KRCountryPickerViewController> KRCountryPickerViewController::init() {
    base::Ref<KRCountryPickerViewController> picker = base::adoptRef(new KRCountryPickerViewController);
    picker->setTitle(KRLocalizedFrameworkString("EDIT_COUNTRY_FORMAT"));
    picker->setHidesBottomBarWhenPushed(true);
    picker->navigationItem()->setLeftBarButtonItem(picker->cancelBarButtonItem());
    // Needs no view, so the list and the sections are complete before the first table callback.
    picker->reloadCountryCodes();
    return picker;
}

// ---- Countries and sections ---------------------------------------------------------------

void KRCountryPickerViewController::reloadCountryCodes() {
    m_allCountries = KRCountry::countriesWithAddressFormats<KRCountryInfo>(
        [](const std::string& code) { return KRGetLocalizedAddressFormatDictionaryForCountryCode(code); },
        [](const std::string& key) { return KRKinrollCopyLocalizedLabel(key); });
    // The sections hold references to the same country objects as the flat list, so they have to
    // be rebuilt whenever that list is replaced.
    configureSections();
}

void KRCountryPickerViewController::configureSections() {
    m_collation = base::IndexedCollation::currentCollation();
    m_sections = KRCountry::sectionsForCountries(m_allCountries, *m_collation);
    // The search glass takes position 0 of the index. The callback for a tapped index title relies
    // on this and tests the position, not the title.
    m_sectionIndexTitles = {tk::TableViewIndexSearch};
    m_indexToSections.clear();
    const std::vector<std::string>& titles = m_collation->sectionIndexTitles();
    for (size_t i = 0; i < titles.size(); ++i) {
        // Index titles and sections are separate lists in the collation, so the section is looked
        // up and not assumed to equal i.
        const size_t section = m_collation->sectionForSectionIndexTitleAtIndex(i);
        // A title whose section has no countries is left out. If titles A, B, C lead to sections
        // 0, 1, 2 and section 1 is empty, the index becomes glass, A, C and the map holds A to 0
        // and C to 2. Section numbers are not closed up, so they still match m_sections.
        if (section >= m_sections.size() || m_sections[section].empty()) continue;
        m_sectionIndexTitles.push_back(titles[i]);
        // Keyed by title: if the collation gave the same title twice, both would be in the index
        // and the later section would win.
        m_indexToSections[titles[i]] = int64_t(section);
    }
}

std::vector<base::Ref<KRCountryInfo>> KRCountryPickerViewController::countriesMatchingSearchText(
    const std::string& text) const {
    if (text.empty()) return m_allCountries;
    // A word of the name begins with the text, taken literally.
    const unsigned folding = base::kCaseInsensitiveCompare | base::kDiacriticInsensitiveCompare;
    // The text is folded first and escaped after, so characters such as a dot or a bracket match
    // themselves. The \b asks for a word boundary just before the text: "sta" finds "United
    // States", while "tates" does not. The .* at both ends lets the pattern span the whole name.
    const std::string pattern = ".*\\b" + base::escapedForRegex(base::foldedForComparison(text, folding)) + ".*";
    const auto matches = [&](const std::string& name) {
        // The name is folded with the same flags as the text, otherwise an accented letter on one
        // side would not meet its plain form on the other. A matcher that returns no value counts
        // as no match.
        return base::regexMatches(pattern, base::foldedForComparison(name, folding), base::kRegexCaseInsensitive)
            .value_or(false);
    };
    // The result keeps the order of the full list, and a country whose two names both match is
    // added once.
    std::vector<base::Ref<KRCountryInfo>> found;
    for (const base::Ref<KRCountryInfo>& country : m_allCountries)
        if (matches(country->countryName()) || matches(country->phoneticCountryName())) found.push_back(country);
    return found;
}

// ---- Selection -------------------------------------------------------------------------------

std::optional<tk::IndexPath> KRCountryPickerViewController::mainTablePathForCode(const std::string& code) const {
    // A linear scan that stops at the first match. The comparison is exact, so the case of the
    // code matters.
    for (size_t s = 0; s < m_sections.size(); ++s)
        for (size_t r = 0; r < m_sections[s].size(); ++r)
            if (m_sections[s][r]->countryCode() == code) return tk::IndexPath{int64_t(s), int64_t(r)};
    return std::nullopt;
}

void KRCountryPickerViewController::setSelectedCountryCode(const std::optional<std::string>& code) {
    if (!isViewLoaded() || code == m_selectedCountryCode) return;
    // No code and an unlisted code both end up as an empty path and are handled alike below.
    std::optional<tk::IndexPath> path = code ? mainTablePathForCode(*code) : std::nullopt;
    tk::TableView* table = tableView();
    if (!path) {
        m_selectedCountryCode.reset();
        m_selectedIndexPath.reset();
        return;
    }
    // The old row has to lose its mark before m_selectedIndexPath is overwritten, since that path
    // is the sole record of where the mark is.
    if (m_selectedIndexPath)
        KRTableViewHelper::prepareCell_asSelectedCell_styleProvider(table->cellForRowAtIndexPath(*m_selectedIndexPath),
                                                                    false, styleProvider());
    m_selectedCountryCode = code;
    m_selectedIndexPath = path;
    KRTableViewHelper::syncTableView_withIndexPath_animated_styleProvider(table, path, false, styleProvider());
}

bool KRCountryPickerViewController::isSelected(const tk::TableView* table, tk::IndexPath path) const {
    // The stored path is valid for the main table alone. A country at section 5, row 3 there may
    // be row 0 of the results, so the results table compares codes instead. With nothing selected,
    // the comparison with the empty optional is false.
    if (!isResultsTable(table)) return path == m_selectedIndexPath;
    const KRCountryInfo* country = countryAt(table, path);
    return country && m_selectedCountryCode && country->countryCode() == *m_selectedCountryCode;
}

// ---- Views -------------------------------------------------------------------------------------

void KRCountryPickerViewController::setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) {
    KRPickerViewController::setStyleProvider(provider);
    // Without a view there is nothing to style yet; loadView calls this method again once the
    // table is in place.
    if (!provider || !isViewLoaded()) return;
    tk::TableView* table = tableView();
    if (!provider->labelPickerUsesOpaqueBackground()) {
        table->setBackgroundView(nullptr);
        table->setBackgroundColor(tk::Color::clearColor());
    }
    const auto cellStyle = provider->krCellStyleForMembersTable();
    table->setSeparatorStyle(tk::TableViewCellSeparatorStyle(provider->separatorStyleForCellStyle(cellStyle)));
    // A provider without a separator colour leaves the table's present one.
    if (base::RefPtr<tk::Color> color = provider->separatorColorForCellStyle(cellStyle)) table->setSeparatorColor(color);
}

void KRCountryPickerViewController::loadView() {
    base::Ref<tk::TableView> table =
        tk::TableView::initWithFrame_style(tk::Screen::mainScreen().applicationFrame(), tk::TableViewStylePlain);
    table->setDataSource(this);
    table->setDelegate(this);
    m_searchBar = tk::SearchBar::create();
    m_searchBar->setPlaceholder(KRLocalizedFrameworkString("SEARCH_LOCAL_PLACEHOLDER"));
    m_searchBar->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth);
    m_searchBar->inputTraits().autocorrectionType = 1;
    m_searchBar->setDelegate(this);
    m_searchBar->sizeToFit();
    // provider() returns a Ref and so can be used without a test, whereas styleProvider() may be
    // null and is tested before it is passed on below.
    base::Ref<KRStyleProviderProtocol> styles = provider();
    if (styles->shouldUsePeoplePickerBarStyle()) {
        m_searchBar->setBarStyle(int(styles->peoplePickerBarStyle()));
        m_searchBar->setTranslucent(styles->peoplePickerBarStyleIsTranslucent());
    }
    table->setTableHeaderView(m_searchBar);
    // Has to come before the setStyleProvider call at the end, which returns early while no view
    // is loaded. It is also what lets isResultsTable recognise this table as the main one.
    setView(table);
    m_searchController = tk::SearchDisplayController::initWithSearchBar_contentsController(m_searchBar.get(), this);
    m_searchController->setDelegate(this);
    // The results table gets its rows from this object too; the callbacks tell it from the main
    // table by comparing it with the view.
    m_searchController->setSearchResultsDataSource(this);
    m_searchController->setSearchResultsDelegate(this);
    if (styles->searchIsAlwaysActive()) m_searchController->setAutomaticallyShowsCancelButton(false);
    if (styleProvider()) setStyleProvider(base::RefPtr<KRStyleProviderProtocol>(styleProvider()));
}

void KRCountryPickerViewController::viewWillAppear(bool animated) {
    KRPickerViewController::viewWillAppear(animated);
    // Applies the selection again on each appearance, without animation, from the stored path.
    if (m_selectedIndexPath)
        KRTableViewHelper::syncTableView_withIndexPath_animated_styleProvider(tableView(), m_selectedIndexPath, false,
                                                                              styleProvider());
}

void KRCountryPickerViewController::scrollToSearchFieldAnimated(bool animated) {
    if (!m_searchBar) return;
    // One point past the top of the bar: with the bar at y 0 the table scrolls to offset 1.
    tableView()->setContentOffset_animated(tk::Point{0, m_searchBar->frame().origin.y + 1}, animated);
}

// ---- Tables ----------------------------------------------------------------------------------------

bool KRCountryPickerViewController::isResultsTable(const tk::TableView* table) const {
    // Whatever is not this controller's view counts as a results table, and so does every table
    // while no view is loaded. Testing isViewLoaded first means view() is asked for only when the
    // view exists. The const_cast is there because view() is called from a const method.
    return !isViewLoaded() || table != const_cast<KRCountryPickerViewController*>(this)->view();
}

KRCountryInfo* KRCountryPickerViewController::countryAt(const tk::TableView* table, tk::IndexPath path) const {
    if (isResultsTable(table)) {
        // Until the first search there is no filtered list and the full one stands in. The row
        // count for the results table makes the same choice, and the two must agree or rows and
        // countries would drift apart.
        const std::vector<base::Ref<KRCountryInfo>>& list = m_filteredCountries ? *m_filteredCountries : m_allCountries;
        return path.section == 0 && path.row >= 0 && size_t(path.row) < list.size() ? list[size_t(path.row)].ptr()
                                                                                    : nullptr;
    }
    // Paths outside the sections or rows give null, which callers have to handle.
    if (path.section < 0 || size_t(path.section) >= m_sections.size()) return nullptr;
    const auto& section = m_sections[size_t(path.section)];
    return path.row >= 0 && size_t(path.row) < section.size() ? section[size_t(path.row)].ptr() : nullptr;
}

int64_t KRCountryPickerViewController::numberOfSectionsInTableView(tk::TableView* table) {
    // Empty sections are counted too, so that a section number means the same in the table, in
    // m_sections and in the collation.
    return isResultsTable(table) ? 1 : int64_t(m_sections.size());
}

int64_t KRCountryPickerViewController::tableView_numberOfRowsInSection(tk::TableView* table, int64_t section) {
    if (isResultsTable(table)) return int64_t(m_filteredCountries ? m_filteredCountries->size() : m_allCountries.size());
    return section >= 0 && size_t(section) < m_sections.size() ? int64_t(m_sections[size_t(section)].size()) : 0;
}

std::string KRCountryPickerViewController::tableView_titleForHeaderInSection(tk::TableView* table, int64_t section) {
    // A row count of 0 covers both an empty section and one out of range, so the title lookup
    // below is reached only with a number that is valid in m_sections.
    if (isResultsTable(table) || !m_collation || tableView_numberOfRowsInSection(table, section) == 0) return {};
    return m_collation->sectionTitles().at(size_t(section));
}

std::vector<std::string> KRCountryPickerViewController::sectionIndexTitlesForTableView(tk::TableView* table) {
    return isResultsTable(table) ? std::vector<std::string>() : m_sectionIndexTitles;
}

int64_t KRCountryPickerViewController::tableView_sectionForSectionIndexTitle_atIndex(tk::TableView*,
                                                                                     const std::string& title,
                                                                                     int64_t index) {
    // Position 0 is the search glass. It scrolls to the search field itself and returns -1, as it
    // stands for no section.
    if (index == 0) {
        scrollToSearchFieldAnimated(false);
        return -1;
    }
    if (title == kIndexBullet) return -1;
    auto it = m_indexToSections.find(title);
    // A title that is not in the map leads to no section, like the bullet.
    return it == m_indexToSections.end() ? -1 : it->second;
}

float KRCountryPickerViewController::tableView_heightForHeaderInSection(tk::TableView* table, int64_t section) {
    // Sections without countries stay in the table, so their headers are given no height.
    if (isResultsTable(table) || tableView_numberOfRowsInSection(table, section) == 0) return 0;
    if (base::RefPtr<tk::Image> image = provider()->memberSectionListHeaderImage()) return image->size().height;
    return table->sectionHeaderHeight();
}

base::RefPtr<tk::View> KRCountryPickerViewController::tableView_viewForHeaderInSection(tk::TableView* table,
                                                                                       int64_t section) {
    if (isResultsTable(table) || tableView_numberOfRowsInSection(table, section) == 0) return nullptr;
    // Shares the height method, so the view is as tall as the space the table was told to reserve.
    const float height = tableView_heightForHeaderInSection(table, section);
    base::Ref<tk::View> header = tk::View::initWithFrame(tk::Rect{{0, 0}, {table->bounds().size.width, height}});
    base::Ref<tk::ImageView> background = tk::ImageView::initWithImage(provider()->memberSectionListHeaderImage());
    background->setFrame(header->bounds());
    // The header is built for the table's present width; the flexible sizes let the image follow
    // if the header is resized later.
    background->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    header->addSubview(background.ptr());
    return header;
}

base::RefPtr<tk::TableViewCell> KRCountryPickerViewController::tableView_cellForRowAtIndexPath(tk::TableView* table,
                                                                                               tk::IndexPath path) {
    base::Ref<KRStyleProviderProtocol> styles = provider();
    base::Ref<KRChameleonCell> cell =
        KRTableViewHelper::pickerRowCell(table, kKRCountryCodePickerReuseIdentifier, styles.ptr());
    if (KRFontRef font = styles->personValueFont()) cell->textLabel()->setFont(font.releaseNonNull());
    cell->textLabel()->setHighlightedTextColor(styles->memberNameSelectedColor());
    cell->textLabel()->setAdjustsFontSizeToFitWidth(true);
    cell->setBackgroundColor(styles->cardCellBackgroundColor());
    const auto cellStyle = styles->krCellStyleForMembersTable();
    // A null background from the provider leaves the cell with the one it has; the selected
    // background below works the same way.
    if (base::RefPtr<tk::View> background = styles->newBackgroundViewForCellStyle_selected(cellStyle, false))
        cell->setBackgroundView(background);
    if (base::RefPtr<tk::View> selected = styles->newBackgroundViewForCellStyle_selected(cellStyle, true))
        cell->setSelectedBackgroundView(selected);
    // A path without a country still yields a cell, with its text set to empty so that a reused
    // cell does not show its former name.
    KRCountryInfo* country = countryAt(table, path);
    cell->textLabel()->setText(country ? country->countryName() : std::string());
    return cell;
}

void KRCountryPickerViewController::tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* table,
                                                                                tk::TableViewCell* cell,
                                                                                tk::IndexPath path) {
    // Set for unselected rows as well, because a reused cell may still carry the mark of the row
    // it showed before.
    KRTableViewHelper::prepareCell_asSelectedCell_styleProvider(cell, isSelected(table, path), styleProvider());
}

void KRCountryPickerViewController::tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) {
    // The dismissal at the end may lead an owner to drop its reference; this one keeps the object
    // alive until the method returns.
    base::Ref<KRCountryPickerViewController> keep(*this);
    KRCountryInfo* country = countryAt(table, path);
    if (!country) return;
    const std::string code = country->countryCode();
    // The old mark is removed from the main table, which the stored path refers to, even if the
    // tap was in the results. Doing this before the new mark is set means that tapping the
    // selected row again leaves it marked.
    if (m_selectedIndexPath && isViewLoaded())
        KRTableViewHelper::prepareCell_asSelectedCell_styleProvider(
            tableView()->cellForRowAtIndexPath(*m_selectedIndexPath), false, styleProvider());
    m_selectedCountryCode = code;
    // The main table's row of the country, wherever it was tapped.
    m_selectedIndexPath = mainTablePathForCode(code);
    // Uses the tapped table and its own path, which in the results differs from the main-table
    // path just stored.
    KRTableViewHelper::prepareCell_asSelectedCell_styleProvider(table->cellForRowAtIndexPath(path), true,
                                                                styleProvider());
    // A country with an empty code can be marked but is not sent out, and the picker stays.
    if (!code.empty()) attemptDismissAfterSelectingItem(base::Value(code));
}

bool KRCountryPickerViewController::searchDisplayController_shouldReloadTableForSearchString(tk::SearchDisplayController*,
                                                                                             const std::string& text) {
    // Stored before returning true, since the reload that this asks for reads its row count and
    // countries from the filtered list.
    m_filteredCountries = countriesMatchingSearchText(text);
    return true;
}

// ---- Search display -----------------------------------------------------------------------------

void KRCountryPickerViewController::orderKeyboard(bool in) {
    tk::Keyboard& keyboard = tk::Keyboard::shared();
    if (keyboard.automaticAppearanceEnabled()) return;
    // The visibility tests make repeated calls harmless: starting a search and then editing its
    // field both order the keyboard in, and the second call finds it visible and does nothing.
    if (in && !keyboard.isVisible()) keyboard.orderInWithDuration(tk::Keyboard::kAnimationDuration);
    else if (!in && keyboard.isVisible()) keyboard.orderOutWithDuration(tk::Keyboard::kAnimationDuration);
}

void KRCountryPickerViewController::searchDisplayControllerWillBeginSearch(tk::SearchDisplayController*) {
    orderKeyboard(true);
}

void KRCountryPickerViewController::searchDisplayControllerWillEndSearch(tk::SearchDisplayController*) {
    orderKeyboard(false);
}

void KRCountryPickerViewController::searchBarTextDidBeginEditing(tk::SearchBar*) { orderKeyboard(true); }

void KRCountryPickerViewController::searchBarSearchButtonClicked(tk::SearchBar*) { orderKeyboard(false); }

void KRCountryPickerViewController::setMainTableContentHidden(bool hidden) {
    if (!isViewLoaded()) return;
    tk::TableView* table = tableView();
    // Hides the contents and not the table itself, whose header view holds the search bar in use.
    for (tk::TableViewCell* cell : table->visibleCells()) cell->setHidden(hidden);
    // A section may have no header view, for instance one without countries, hence the null test.
    for (int64_t section = 0; section < table->numberOfSections(); ++section)
        if (tk::View* header = table->headerViewForSection(section)) header->setHidden(hidden);
}

void KRCountryPickerViewController::searchDisplayController_willShowSearchResultsTableView(tk::SearchDisplayController*,
                                                                                           tk::TableView* results) {
    base::Ref<KRStyleProviderProtocol> styles = provider();
    const auto cellStyle = styles->krCellStyleForMembersTable();
    // setStyleProvider styles the main table alone, so the results table gets its separators and
    // background here each time it is about to show.
    results->setSeparatorStyle(tk::TableViewCellSeparatorStyle(styles->separatorStyleForCellStyle(cellStyle)));
    if (base::RefPtr<tk::Color> color = styles->separatorColorForCellStyle(cellStyle)) results->setSeparatorColor(color);
    // An opaque results table covers the rows below it, so they need no hiding.
    if (styles->labelPickerUsesOpaqueBackground()) return;
    results->setBackgroundView(nullptr);
    results->setBackgroundColor(tk::Color::clearColor());
    setMainTableContentHidden(true);
}

void KRCountryPickerViewController::searchDisplayController_willHideSearchResultsTableView(tk::SearchDisplayController*,
                                                                                           tk::TableView*) {
    // The same test as when the results were shown, so the rows hidden there come back here.
    if (!provider()->labelPickerUsesOpaqueBackground()) setMainTableContentHidden(false);
}

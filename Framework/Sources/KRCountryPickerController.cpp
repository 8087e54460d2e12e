/*
 * Shows the countries in a sectioned, indexed table inside a navigation controller and reports a
 * pick or a cancel to the delegate. The list is built once, when the view loads or at the latest
 * when it is about to appear, and the table callbacks then read the same sections and collation.
 * The table controller becomes the root at the first appearance, when the need for a cancel button
 * is decided. Closing the picker is left to the delegate.
 */
#include "KRCountryPickerController.h"

#include "Categories/Color+KRUIDefaultColors.h"
#include "Categories/ViewController+KRPresentation.h"
#include "KPUIContact/KPPostalAddress.h"
#include "KRFrameworkBundles.h"
#include "KRHostSwitches.h"

#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationBar.h"

KRCountryPickerController::KRCountryPickerController()
    : m_tableViewController(tk::TableViewController::initWithStyle(tk::TableViewStylePlain)) {}

KRCountryPickerController::~KRCountryPickerController() {
    // The table controller is reference counted and may outlive the picker, so a loaded table must
    // drop its pointers to this object here.
    if (m_tableViewController->isViewLoaded()) {
        m_tableViewController->tableView()->setDelegate(nullptr);
        m_tableViewController->tableView()->setDataSource(nullptr);
    }
}

base::Ref<KRCountryPickerController> KRCountryPickerController::initWithFormfileName_bundle(std::optional<std::string>,
                                                                                            const base::Bundle*) {
    // Both arguments are ignored. The constructor has already made the table controller; passing
    // it through the setter gives it its title, callbacks and cell class.
    base::Ref<KRCountryPickerController> picker = base::adoptRef(new KRCountryPickerController);
    picker->setTableViewController(picker->m_tableViewController);
    if (KRUIIsGlimcall()) {
        picker->navigationBar()->setBarStyle(tk::BarStyleBlack);
        tk::TableView* table = picker->m_tableViewController->tableView();
        table->setBackgroundColor(tk::Color::clearColor());
        table->setSeparatorStyle(tk::TableViewCellSeparatorStyleSingleLine);
        table->setSeparatorColor(KRUIDefaultColors::kr_colorWithR_G_B_A(128, 128, 128, 0.8f));
    }
    return picker;
}

void KRCountryPickerController::setTableViewController(base::Ref<tk::TableViewController> controller) {
    // Only a different controller's table is detached, and only if its view was loaded. When the
    // same controller is set again, as happens on creation, the steps below simply configure it.
    if (m_tableViewController.ptr() != controller.ptr() && m_tableViewController->isViewLoaded()) {
        m_tableViewController->tableView()->setDelegate(nullptr);
        m_tableViewController->tableView()->setDataSource(nullptr);
    }
    m_tableViewController = std::move(controller);
    m_tableViewController->setTitle(KRLocalizedFrameworkString("EDIT_COUNTRY_FORMAT"));
    tk::TableView* table = m_tableViewController->tableView();
    table->setDelegate(this);
    table->setDataSource(this);
    // The cell callback dequeues by this identifier, so each table that is put in place needs the
    // registration.
    table->registerClass_forCellReuseIdentifier<tk::TableViewCell>(kKRCountryNameCellReuseIdentifier);
}

void KRCountryPickerController::setDelegate(KRCountryPickerControllerDelegate* delegate) {
    // One object serves both roles: it is kept here for the picker's own messages and passed to
    // the base class as the navigation delegate.
    m_delegate = delegate;
    tk::NavigationController::setDelegate(delegate);
}

void KRCountryPickerController::cancelPicker(base::Object*) {
    // The delegate may release the picker while handling the call; this reference keeps it alive
    // until the method returns.
    base::Ref<KRCountryPickerController> keep(*this);
    if (auto delegate = m_delegate.lock()) delegate->countryPickerDidCancel(this);
}

// ---- Countries ----------------------------------------------------------------------

void KRCountryPickerController::loadCountries() {
    if (m_loaded) return;
    // Set before the work starts, so a nested call returns at once and an empty result is not
    // built again.
    m_loaded = true;
    base::Ref<base::Bundle> bundle = KRKinrollBundle();
    m_countries = KRCountry::countriesWithAddressFormats(
        [](const std::string& code) { return KPPostalAddress::localizedAddressFormatDictionaryForCountryCode(code); },
        [&bundle](const std::string& key) -> std::optional<std::string> {
            // Empty text is passed on as no value, which lets the country list fall back to
            // another name.
            std::string text = bundle->localizedStringForKey_value_table(key, "", "Localized");
            return text.empty() ? std::nullopt : std::optional(std::move(text));
        });
    // The collation is kept together with the sections built from it, because section numbers are
    // also used as positions in its titles. Replacing one without the other would put headers over
    // the wrong rows.
    m_collation = base::IndexedCollation::currentCollation();
    m_sections = KRCountry::sectionsForCountries(m_countries, *m_collation);
    m_tableViewController->tableView()->reloadData();
}

void KRCountryPickerController::viewDidLoad() {
    tk::NavigationController::viewDidLoad();
    loadCountries();
}

void KRCountryPickerController::viewWillAppear(bool animated) {
    // Done once, so later appearances keep the navigation stack and do not add the button again.
    if (!m_rootPlaced) {
        m_rootPlaced = true;
        if (KRPresentation::kr_shouldShowNavBarButtons(*this))
            m_tableViewController->navigationItem()->setRightBarButtonItem(
                tk::BarButtonItem::initWithBarButtonSystemItem_target_action(
                    tk::BarButtonSystemItemCancel, this, TK_SELECTOR(KRCountryPickerController, cancelPicker)));
        setViewControllers_animated({m_tableViewController}, false);
    }
    // Does nothing if viewDidLoad has already filled the list.
    loadCountries();
    // Worked out at every appearance, as the same picker may be shown in a different way next
    // time. The cell display callback reads both this flag and the table colour set here.
    m_transparentBackground = KRPresentation::kr_shouldUseTransparentBackgroundInPopovers(*this);
    if (m_transparentBackground)
        m_tableViewController->tableView()->setBackgroundColor(KRUIDefaultColors::cardBackgroundInPopoverColor());
    tk::NavigationController::viewWillAppear(animated);
}

// ---- Table ----------------------------------------------------------------------------

KRCountry* KRCountryPickerController::countryAtIndexPath(tk::IndexPath path) const {
    // Negative values are rejected before the casts to an unsigned type. With sections of 3 and 2
    // rows, section 1 row 1 gives the last country, while section 1 row 2 or section 2 gives null.
    if (path.section < 0 || size_t(path.section) >= m_sections.size()) return nullptr;
    const std::vector<base::Ref<KRCountry>>& section = m_sections[size_t(path.section)];
    return path.row >= 0 && size_t(path.row) < section.size() ? section[size_t(path.row)].ptr() : nullptr;
}

int64_t KRCountryPickerController::numberOfSectionsInTableView(tk::TableView*) { return int64_t(m_sections.size()); }

int64_t KRCountryPickerController::tableView_numberOfRowsInSection(tk::TableView*, int64_t section) {
    return section >= 0 && size_t(section) < m_sections.size() ? int64_t(m_sections[size_t(section)].size()) : 0;
}

std::string KRCountryPickerController::tableView_titleForHeaderInSection(tk::TableView*, int64_t section) {
    // Sections without countries get no header. A number out of range also counts as zero rows, so
    // at() below is reached only with a section that has a title.
    if (!m_collation || tableView_numberOfRowsInSection(nullptr, section) == 0) return std::string();
    return m_collation->sectionTitles().at(size_t(section));
}

std::vector<std::string> KRCountryPickerController::sectionIndexTitlesForTableView(tk::TableView*) {
    return m_collation ? m_collation->sectionIndexTitles() : std::vector<std::string>();
}

int64_t KRCountryPickerController::tableView_sectionForSectionIndexTitle_atIndex(tk::TableView*, const std::string&,
                                                                                 int64_t index) {
    // Index titles and sections need not match one to one, so the collation translates the
    // position. Before the countries are loaded the answer is section 0.
    return m_collation ? int64_t(m_collation->sectionForSectionIndexTitleAtIndex(size_t(index))) : 0;
}

base::RefPtr<tk::TableViewCell> KRCountryPickerController::tableView_cellForRowAtIndexPath(tk::TableView* table,
                                                                                           tk::IndexPath path) {
    base::Ref<tk::TableViewCell> cell =
        table->dequeueReusableCellWithIdentifier_forIndexPath(kKRCountryNameCellReuseIdentifier, path);
    cell->textLabel()->setAdjustsFontSizeToFitWidth(true);
    KRCountry* country = countryAtIndexPath(path);
    // The text is set even when there is no country, since a reused cell would otherwise keep its
    // previous name.
    cell->textLabel()->setText(country ? country->countryName() : std::string());
    return cell;
}

void KRCountryPickerController::tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* table, tk::TableViewCell* cell,
                                                                            tk::IndexPath) {
    if (KRUIIsGlimcall()) {
        cell->setBackgroundColor(tk::Color::clearColor());
        cell->textLabel()->setTextColor(tk::Color::whiteColor());
    }
    // Comes last so that in a transparent popover the table's colour replaces the clear background
    // set above.
    if (m_transparentBackground) cell->setBackgroundColor(table->backgroundColor());
}

void KRCountryPickerController::tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) {
    // Keeps the picker, and the table controller it holds, alive past the delegate call, because
    // the row is still deselected afterwards.
    base::Ref<KRCountryPickerController> keep(*this);
    if (KRCountry* country = countryAtIndexPath(path)) {
        // A copy, so the string handed to the delegate does not depend on the country object
        // during the call.
        const std::string code = country->countryCode();
        if (auto delegate = m_delegate.lock()) delegate->countryPicker_didPickCountryCode(this, code);
    }
    table->deselectRowAtIndexPath_animated(path, true);
}

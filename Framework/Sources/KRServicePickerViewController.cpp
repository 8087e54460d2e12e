/*
 * Runs a two-section table for choosing one service name, holding the choice both as a string and
 * as an index path. setSelectedService is where the choice changes: it derives the index path and
 * the custom service that the table methods then read. A tap on a service row moves the mark and
 * reports at once. A tap on the add row opens a text entry screen, whose answer comes back through
 * the delegate method and ends in the same report.
 */
#include "KRServicePickerViewController.h"

#include "KRFrameworkBundles.h"
#include "KRTableViewHelper.h"

#include "Base/Format.h"
#include "ContactsDatabase/KRProperties.h"
#include "Toolkit/NavigationController.h"

#include <algorithm>

const std::vector<std::string>& KRServicePickerViewController::defaultServices() {
    static const std::vector<std::string> none;
    return none;
}

KRServicePickerViewController::KRServicePickerViewController(std::vector<std::string> services)
    : KRPickerViewController(tk::TableViewStyleGrouped), m_services(std::move(services)) {}

base::Ref<KRServicePickerViewController> KRServicePickerViewController::init() {
    // defaultServices is static, not virtual, so this factory always uses the base's empty list
    // and section 0 has no rows. A subclass needs a factory of its own that passes its list.
    base::Ref<KRServicePickerViewController> picker =
        base::adoptRef(new KRServicePickerViewController(defaultServices()));
    picker->build();
    return picker;
}

void KRServicePickerViewController::build() {
    setTitle(selectServiceTitle());
    navigationItem()->setLeftBarButtonItem(cancelBarButtonItem());
}

std::string KRServicePickerViewController::selectServiceTitle() const {
    return KRLocalizedFrameworkString("SELECT_SERVICE_TITLE");
}
std::string KRServicePickerViewController::addCustomServiceTitle() const {
    return KRLocalizedFrameworkString("ADD_CUSTOM_SERVICE_TITLE");
}
std::string KRServicePickerViewController::addCustomServiceButtonLabel() const {
    return KRLocalizedFrameworkString("ADD_CUSTOM_SERVICE_BUTTON");
}
std::string KRServicePickerViewController::addCustomServicePlaceholder() const {
    return KRLocalizedFrameworkString("ADD_CUSTOM_SERVICE_PLACEHOLDER");
}

// Only an unlisted service or no service touches m_customService. Choosing a listed one keeps the
// custom row on offer, while passing nothing removes it. With services A and B, "B" gives section
// 0, row 1; "X" gives section 1, row 0 and replaces any earlier custom service.
void KRServicePickerViewController::setSelectedService(const std::optional<std::string>& service) {
    auto listed = service ? std::find(m_services.begin(), m_services.end(), *service) : m_services.end();
    if (listed != m_services.end()) {
        m_selectedIndexPath = tk::IndexPath{0, int64_t(listed - m_services.begin())};
    } else {
        // No service selects no row: the add row is never the selection.
        m_selectedIndexPath = service ? std::optional(tk::IndexPath{1, 0}) : std::nullopt;
        m_customService = service;
    }
    m_selectedService = service;
}

void KRServicePickerViewController::setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) {
    KRPickerViewController::setStyleProvider(provider);
    if (provider && !provider->labelPickerUsesOpaqueBackground()) tableView()->setBackgroundView(nullptr);
}

// Table -------------------------------------------------------------------------------------------

bool KRServicePickerViewController::isAddRow(tk::IndexPath path) const {
    // The add row comes last in section 1, so it moves from row 0 to row 1 once there is a custom
    // service. This must agree with the row count below.
    return path.section == 1 && path.row == (m_customService ? 1 : 0);
}

int64_t KRServicePickerViewController::numberOfSectionsInTableView(tk::TableView*) { return 2; }

int64_t KRServicePickerViewController::tableView_numberOfRowsInSection(tk::TableView*, int64_t section) {
    if (section == 0) return int64_t(m_services.size());
    return m_customService ? 2 : 1;
}

base::RefPtr<tk::TableViewCell> KRServicePickerViewController::tableView_cellForRowAtIndexPath(tk::TableView* table,
                                                                                               tk::IndexPath path) {
    base::Ref<KRChameleonCell> cell =
        KRTableViewHelper::pickerRowCell(table, kKRServicePickerReuseIdentifier, styleProvider());
    std::string text;
    // A listed service is a key, shown through its localised label, or blank if there is none. The
    // custom service is the user's own text and is shown as it stands.
    if (path.section == 0 && path.row < int64_t(m_services.size()))
        text = KRKinrollCopyLocalizedLabel(base::format("%@ SERVICE_NAME", m_services[size_t(path.row)])).value_or("");
    else if (isAddRow(path)) text = addCustomServiceButtonLabel();
    else if (m_customService) text = *m_customService;
    cell->textLabel()->setText(std::move(text));
    return cell;
}

void KRServicePickerViewController::tableView_willDisplayCell_forRowAtIndexPath(tk::TableView*, tk::TableViewCell* cell,
                                                                                tk::IndexPath path) {
    // With no selected index path the comparison is false for every row, so none is marked.
    // Writing false as well as true clears the mark a reused cell may still carry.
    KRTableViewHelper::prepareCell_asSelectedCell_styleProvider(cell, path == m_selectedIndexPath, styleProvider());
}

void KRServicePickerViewController::tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) {
    // Reporting the choice can dismiss the picker and drop its last other reference, so it holds
    // itself until the method returns.
    base::Ref<KRServicePickerViewController> keep(*this);
    if (isAddRow(path)) {
        openCustomServiceEntry();
        return;
    }
    std::optional<std::string> service;
    if (path.section == 0) service = m_services.at(size_t(path.row));
    else service = m_customService;
    // The old row must be unmarked before setSelectedService overwrites its index path. No reload
    // is needed, since neither kind of service row changes the number of rows when tapped.
    if (m_selectedIndexPath)
        KRTableViewHelper::prepareCell_asSelectedCell_styleProvider(table->cellForRowAtIndexPath(*m_selectedIndexPath),
                                                                    false, styleProvider());
    setSelectedService(service);
    KRTableViewHelper::prepareCell_asSelectedCell_styleProvider(table->cellForRowAtIndexPath(path), true,
                                                                styleProvider());
    table->deselectRowAtIndexPath_animated(path, true);
    attemptDismissAfterSelectingItem(m_selectedService ? base::Value(*m_selectedService) : base::Value());
}

void KRServicePickerViewController::openCustomServiceEntry() {
    base::Ref<KRSimpleTextInputViewController> entry = KRSimpleTextInputViewController::init();
    entry->setStyleProvider(styleProvider());
    entry->setDelegate(this);
    entry->setTitle(addCustomServiceTitle());
    entry->setPlaceholder(addCustomServicePlaceholder());
    tk::NavigationController* navigation = navigationController();
    // The wrapper gives the entry screen a navigation bar for its Cancel and Save items when it is
    // presented instead of pushed.
    if (navigation && (navigation->isShownAsSheet() || provider()->labelPickerShouldPushCustomLabelCreator())) {
        navigation->pushViewController_animated(entry.ptr(), true);
        return;
    }
    base::Ref<tk::NavigationController> wrapper = tk::NavigationController::initWithRootViewController(entry.ptr());
    presentViewController_animated_completion(wrapper.ptr(), true, nullptr);
}

void KRServicePickerViewController::simpleTextInputViewController_didCompleteWithValue(
    KRSimpleTextInputViewController*, const std::optional<std::string>& value) {
    base::Ref<KRServicePickerViewController> keep(*this);
    if (value) {
        setSelectedService(value);
        // New text can add the custom row and move the add row down, so the whole table is
        // reloaded instead of just changing two marks.
        tableView()->reloadData();
    }
    attemptDismissAfterSelectingItem(m_selectedService ? base::Value(*m_selectedService) : base::Value());
}

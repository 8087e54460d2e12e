/*
 * Feeds a plain table from the tone library's picker component, which keeps the rows and the
 * selection. Nothing of these is cached here: each table question reads the component again, and a
 * tap writes the identifier back and reloads. The component can be missing, so its users test for
 * it first.
 */
#include "KRVibrationListController.h"

#include "KRTonePickerStyle.h"
#include "KRTonePickerView.h"

#include "Toolkit/TableView.h"


KRVibrationListController::KRVibrationListController(svc::AlertType type)
    : tk::TableViewController(tk::TableViewStylePlain), m_component(svc::VibrationPicker::make(type, true, true, true)) {}

base::Ref<KRVibrationListController> KRVibrationListController::initWithAlertType(svc::AlertType type) {
    return base::adoptRef(new KRVibrationListController(type));
}

std::string KRVibrationListController::selectedVibrationIdentifier() const {
    return m_component ? m_component->selectedVibrationIdentifier() : std::string();
}

void KRVibrationListController::setSelectedVibrationIdentifier(const std::string& identifier) {
    if (m_component) m_component->setSelectedVibrationIdentifier(identifier);
}

void KRVibrationListController::showEditButtonOnRightOfNavigationBar() {
    if (m_component) m_component->showEditButtonOnRightOfNavigationBar();
}

void KRVibrationListController::setStyleProvider(base::RefPtr<base::Object> provider) {
    // A null or unsuitable provider becomes null, and that null is still handed on, so it also
    // clears a style set earlier.
    if (!dynamic_cast<KRVibrationPickerStyle*>(provider.get())) provider = nullptr;
    m_styleProvider = std::move(provider);
    if (m_component) m_component->setStyleProvider(m_styleProvider.get());
}

float KRVibrationListController::contentHeight() const {
    return m_component ? static_cast<float>(m_component->contentHeight()) : 0.0f;
}

// The controller's own editing state changes first, then the component's, which takes no animation
// flag.
void KRVibrationListController::setEditing_animated(bool editing, bool animated) {
    tk::TableViewController::setEditing_animated(editing, animated);
    if (m_component) m_component->setEditing(editing);
}

std::vector<std::string> KRVibrationListController::rows() const {
    return m_component ? m_component->rows() : std::vector<std::string>();
}

int64_t KRVibrationListController::tableView_numberOfRowsInSection(tk::TableView*, int64_t) {
    return static_cast<int64_t>(rows().size());
}

base::RefPtr<tk::TableViewCell> KRVibrationListController::tableView_cellForRowAtIndexPath(tk::TableView* table,
                                                                                           tk::IndexPath path) {
    const std::vector<std::string> all = rows();
    // With three rows, row 3 is the first one refused. Such a path gets a blank, unselected cell
    // instead of a read past the end.
    if (path.row < 0 || path.row >= static_cast<int64_t>(all.size()))
        return KRTonePickerView::rowCell(*table, "", "", false);
    const std::string& identifier = all[static_cast<size_t>(path.row)];
    return KRTonePickerView::rowCell(*table, identifier, svc::Tones::get().vibrationName(identifier),
                                     identifier == selectedVibrationIdentifier());
}

void KRVibrationListController::tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) {
    const std::vector<std::string> all = rows();
    if (!m_component || path.row < 0 || path.row >= static_cast<int64_t>(all.size())) return;
    m_component->setSelectedVibrationIdentifier(all[static_cast<size_t>(path.row)]);
    // Two rows change, the one selected before and the new one, so the whole table is read again.
    table->reloadData();
}

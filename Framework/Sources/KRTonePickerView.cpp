/*
 * Shows the rows of a tone picker component in a table that is its own data source and delegate.
 * The component holds the options, the row identifiers and the selection, and the view reads them
 * afresh whenever the table asks for a row. A tap writes the new identifier to the component and
 * reloads, which redraws the checkmarks. The component may be null, so each use of it is guarded.
 */
#include "KRTonePickerView.h"

#include "KRTonePickerStyle.h"

#include "Base/Assert.h"
#include "Toolkit/Color.h"
#include "Toolkit/Label.h"
#include "Toolkit/TableViewCell.h"


svc::AlertType KRTonePickerView::alertTypeOfNumber(int64_t number) {
    KR_ASSERT(number == 1 || number == 2, "Only call and text alerts are allowed");
    return number == 2 ? svc::AlertType::Texts : svc::AlertType::Calls;
}

void KRTonePickerView::clearBackgrounds(tk::View& view) {
    view.setBackgroundColor(tk::Color::clearColor());
    for (const base::Ref<tk::View>& subview : view.subviews()) subview->setBackgroundColor(tk::Color::clearColor());
}

base::Ref<tk::TableViewCell> KRTonePickerView::rowCell(tk::TableView& table, const std::string& identifier,
                                                       const std::string& name, bool selected) {
    // One reuse identifier serves every row, which works because the text and accessory are both
    // set again on each call.
    static const std::string kIdentifier = "KRTonePickerRowCell";
    base::RefPtr<tk::TableViewCell> cell = table.dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) cell = tk::TableViewCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, kIdentifier);
    // The default and none rows show their identifier even when a name is passed in; an ordinary
    // entry does so only when its name is empty.
    const bool named = !name.empty() && identifier != svc::kDefaultToneIdentifier && identifier != svc::kNoToneIdentifier;
    cell->textLabel()->setText(named ? name : identifier);
    cell->setAccessoryType(selected ? tk::TableViewCellAccessoryCheckmark : tk::TableViewCellAccessoryNone);
    return cell.releaseNonNull();
}

KRTonePickerView::KRTonePickerView(const tk::Rect& frame, svc::AlertType type)
    : tk::TableView(frame, tk::TableViewStylePlain), m_component(svc::TonePicker::make(type)) {}

base::Ref<KRTonePickerView> KRTonePickerView::initWithFrame_alertType(const tk::Rect& frame, svc::AlertType type) {
    base::Ref<KRTonePickerView> view = base::adoptRef(new KRTonePickerView(frame, type));
    // The view is wired to itself only after adoptRef, when the finished object already has an
    // owner.
    view->setDataSource(view.ptr());
    view->setDelegate(view.ptr());
    return view;
}

std::string KRTonePickerView::selectedToneIdentifier() const {
    return m_component ? m_component->selectedToneIdentifier() : std::string();
}

void KRTonePickerView::setSelectedToneIdentifier(const std::string& identifier) {
    if (m_component) m_component->setSelectedToneIdentifier(identifier);
}

void KRTonePickerView::setShowsNone(bool shows) {
    if (m_component) m_component->setShowsNone(shows);
    // The none row changes the number of rows, so the table must ask again; without a component it
    // simply reloads to zero rows.
    reloadData();
}

void KRTonePickerView::setShowsNoneAtTop(bool top) {
    if (m_component) m_component->setShowsNoneAtTop(top);
    reloadData();
}

bool KRTonePickerView::setContext(int context) { return m_component && m_component->setContextIfSupported(context); }

void KRTonePickerView::setShowsDefault(bool shows) {
    if (m_component) m_component->setShowsDefault(shows);
    reloadData();
}

void KRTonePickerView::setHidesVibrations(bool hides) {
    if (m_component) m_component->setHidesVibrations(hides);
}

void KRTonePickerView::setCellClassName(const std::string& name) {
    if (m_component) m_component->setCellClassName(name);
}

void KRTonePickerView::setStyleProvider(base::RefPtr<base::Object> provider) {
    // A null provider and one of the wrong kind both end as null here, so either of them also
    // clears a provider set earlier.
    if (!dynamic_cast<KRTonePickerStyle*>(provider.get())) provider = nullptr;
    m_styleProvider = std::move(provider);
    // The component is handed a raw pointer, so the view stores its own reference first and keeps
    // the object alive.
    if (m_component) m_component->setStyleProvider(m_styleProvider.get());
}

void KRTonePickerView::stopPreview() {
    if (m_component) m_component->stopPreview();
}

float KRTonePickerView::contentHeight() const {
    return m_component ? static_cast<float>(m_component->contentHeight()) : 0.0f;
}

int64_t KRTonePickerView::tableView_numberOfRowsInSection(tk::TableView*, int64_t) {
    return m_component ? static_cast<int64_t>(m_component->rows().size()) : 0;
}

base::RefPtr<tk::TableViewCell> KRTonePickerView::tableView_cellForRowAtIndexPath(tk::TableView* table,
                                                                                  tk::IndexPath path) {
    // Works on a local list so that the identifier reference taken below stays valid until the
    // cell is made.
    const std::vector<std::string> rows = m_component ? m_component->rows() : std::vector<std::string>();
    // An index outside the list gets a blank, unchecked row instead of a null cell: with three
    // rows, 0 to 2 are valid and 3 comes out blank.
    if (path.row < 0 || path.row >= static_cast<int64_t>(rows.size())) return rowCell(*table, "", "", false);
    const std::string& identifier = rows[static_cast<size_t>(path.row)];
    return rowCell(*table, identifier, svc::Tones::get().toneName(identifier), identifier == selectedToneIdentifier());
}

void KRTonePickerView::tableView_didSelectRowAtIndexPath(tk::TableView*, tk::IndexPath path) {
    if (!m_component) return;
    const std::vector<std::string> rows = m_component->rows();
    if (path.row < 0 || path.row >= static_cast<int64_t>(rows.size())) return;
    m_component->setSelectedToneIdentifier(rows[static_cast<size_t>(path.row)]);
    // Reloading makes each visible row compare itself with the new selection, which moves the
    // checkmark from the old row to the tapped one.
    reloadData();
}

/*
 * Caches the row count and selected row of each component. The data source is first asked when a
 * count or selection is needed, or on a reload; titles are not cached but fetched from the
 * delegate each time.
 */
#include "Toolkit/PickerView.h"

#include "Base/Assert.h"

namespace tk {

PickerView::PickerView() : View(Rect(Point{}, kSize)) {}

void PickerView::loadIfNeeded() {
    if (!m_loaded) reloadAllComponents();
}

void PickerView::reloadAllComponents() {
    // Set before the loop, because reloadComponent comes back here while the flag is false and
    // would recurse without end.
    m_loaded = true;
    // Holds the picker in case the data source releases it during a call.
    base::Ref<PickerView> keep(*this);
    auto source = m_dataSource.lock();
    size_t components = source ? source->numberOfComponentsInPickerView(this) : 0;
    m_rows.assign(components, 0);
    // Unlike the counts, selections survive a reload; reloadComponent then fits them to the new
    // counts.
    m_selected.resize(components, 0);
    for (size_t c = 0; c < components; ++c) reloadComponent(c);
}

void PickerView::reloadComponent(size_t component) {
    if (!m_loaded) return reloadAllComponents();
    if (component >= m_rows.size()) return;
    base::Ref<PickerView> keep(*this);
    auto source = m_dataSource.lock();
    m_rows[component] = source ? source->pickerView_numberOfRowsInComponent(this, component) : 0;
    long& selected = m_selected[component];
    // Keeps the selection within the rows: row 7 becomes 4 when 5 rows remain, and a negative one
    // becomes 0 once there are rows.
    if (m_rows[component] == 0) selected = PickerViewNoSelection;
    else if (selected < 0) selected = 0;
    else if (size_t(selected) >= m_rows[component]) selected = long(m_rows[component]) - 1;
    setNeedsDisplay();
}

size_t PickerView::numberOfComponents() {
    loadIfNeeded();
    return m_rows.size();
}

size_t PickerView::numberOfRowsInComponent(size_t component) {
    loadIfNeeded();
    return component < m_rows.size() ? m_rows[component] : 0;
}

std::string PickerView::titleForRow_forComponent(size_t row, size_t component) {
    base::Ref<PickerView> keep(*this);
    auto d = m_delegate.lock();
    if (auto* title = d.optional<PickerViewDelegate::Opt_pickerView_titleForRow_forComponent>())
        return title->pickerView_titleForRow_forComponent(this, row, component);
    return {};
}

long PickerView::selectedRowInComponent(size_t component) {
    loadIfNeeded();
    return component < m_selected.size() ? m_selected[component] : PickerViewNoSelection;
}

// Loads first so that the range check sees real counts. The delegate is not told; only
// userSelectRow_inComponent does that.
void PickerView::selectRow_inComponent_animated(size_t row, size_t component, bool) {
    loadIfNeeded();
    KR_ASSERT(component < m_rows.size() && row < m_rows[component], "The picker row is out of range");
    m_selected[component] = long(row);
    setNeedsDisplay();
}

void PickerView::userSelectRow_inComponent(size_t row, size_t component) {
    // Stored before the delegate hears of it, so a delegate that reads the selection back gets the
    // new row.
    selectRow_inComponent_animated(row, component, true);
    base::Ref<PickerView> keep(*this);
    auto d = m_delegate.lock();
    if (auto* did = d.optional<PickerViewDelegate::Opt_pickerView_didSelectRow_inComponent>())
        did->pickerView_didSelectRow_inComponent(this, row, component);
}

Size PickerView::sizeThatFits(const Size&) const { return kSize; }

std::vector<std::string> PickerView::displayedTexts() const {
    // The selected rows' titles; asking the delegate needs a mutable picker.
    auto* self = const_cast<PickerView*>(this);
    std::vector<std::string> out;
    // Does not trigger a load, so a picker not yet asked for anything shows no texts.
    if (!m_loaded) return out;
    for (size_t c = 0; c < m_selected.size(); ++c)
        if (m_selected[c] >= 0) {
            std::string t = self->titleForRow_forComponent(size_t(m_selected[c]), c);
            // Empty titles are left out, so a position in the result need not match the
            // component's index.
            if (!t.empty()) out.push_back(std::move(t));
        }
    return out;
}

}  // namespace tk

/*
 * Keeps the segments in a vector and the selection as an index into it, with
 * SegmentedControlNoSegment for none. Inserting and removing shift that index so that it stays on
 * the same segment, and the index-taking methods tolerate positions out of range. A tap changes
 * the selection and sends the action, while the other methods change state silently. Drawing
 * derives the layout from the bounds and segment count each time, so no geometry is stored.
 */
#include "Toolkit/SegmentedControl.h"

#include "Drawing/Path.h"
#include "Toolkit/GraphicsContext.h"
#include "Toolkit/TextDrawing.h"

#include "Base/Format.h"

namespace tk {

SegmentedControl::SegmentedControl(std::vector<std::string> titles) : Control(Rect{}) {
    for (auto& t : titles) m_segments.push_back(Segment{std::move(t), nullptr, true});
}

std::string SegmentedControl::titleForSegmentAtIndex(size_t index) const {
    return index < m_segments.size() ? m_segments[index].title : std::string();
}

void SegmentedControl::setTitle_forSegmentAtIndex(std::string title, size_t index) {
    if (index < m_segments.size()) m_segments[index].title = std::move(title);
}

Image* SegmentedControl::imageForSegmentAtIndex(size_t index) const {
    return index < m_segments.size() ? m_segments[index].image.get() : nullptr;
}

void SegmentedControl::setImage_forSegmentAtIndex(base::RefPtr<Image> image, size_t index) {
    if (index < m_segments.size()) m_segments[index].image = std::move(image);
}

void SegmentedControl::insertSegmentWithTitle_atIndex_animated(std::string title, size_t index, bool) {
    // Clamping comes first because an iterator past end() would be invalid for insert.
    index = std::min(index, m_segments.size());
    m_segments.insert(m_segments.begin() + ptrdiff_t(index), Segment{std::move(title), nullptr, true});
    // Keeps the selection on the segment it was on: with 1 selected, inserting at 1 moves it to 2,
    // while inserting at 2 leaves it. No selection (-1) is below any index and stays.
    if (m_selected >= int(index)) ++m_selected;
}

void SegmentedControl::removeSegmentAtIndex_animated(size_t index, bool) {
    if (index >= m_segments.size()) return;
    m_segments.erase(m_segments.begin() + ptrdiff_t(index));
    // Removing the selected segment leaves none selected rather than picking a neighbour. Removing
    // an earlier one shifts the index: with 2 selected, removing 0 gives 1.
    if (m_selected == int(index)) m_selected = SegmentedControlNoSegment;
    else if (m_selected > int(index)) --m_selected;
}

void SegmentedControl::removeAllSegments() {
    m_segments.clear();
    m_selected = SegmentedControlNoSegment;
}

bool SegmentedControl::isEnabledForSegmentAtIndex(size_t index) const {
    // Out of range counts as disabled, which is also the bounds check tapSegmentAtIndex relies on.
    return index < m_segments.size() && m_segments[index].enabled;
}

void SegmentedControl::setEnabled_forSegmentAtIndex(bool enabled, size_t index) {
    if (index < m_segments.size()) m_segments[index].enabled = enabled;
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    m_selected = index >= 0 && size_t(index) < m_segments.size() ? index : SegmentedControlNoSegment;
    setNeedsDisplay();
}

bool SegmentedControl::tapSegmentAtIndex(size_t index) {
    if (!isEnabled() || !isEnabledForSegmentAtIndex(index) || !isUserInteractionEnabled()) return false;
    // An action may release the control, and m_momentary and m_selected are still used after the
    // send.
    base::Ref<SegmentedControl> keep(*this);
    bool changed = m_selected != int(index);
    m_selected = int(index);
    // Tapping the segment already selected is accepted but sends nothing, unless the control is
    // momentary, where each accepted tap counts.
    if (changed || m_momentary) sendActionsForControlEvents(ControlEventValueChanged);
    // Reset after the send, so that targets can read which segment was tapped: a tap on 1 shows
    // them 1, and then the index returns to -1.
    if (m_momentary) m_selected = SegmentedControlNoSegment;
    return true;
}

std::vector<std::string> SegmentedControl::displayedTexts() const {
    std::vector<std::string> out;
    for (const auto& s : m_segments)
        if (!s.title.empty()) out.push_back(s.title);
    return out;
}

std::string SegmentedControl::debugState() const {
    return Control::debugState() + base::format(" segments=%@ selected=%@", int64_t(m_segments.size()), m_selected);
}

}  // namespace tk

namespace tk {

void SegmentedControl::drawRect(const Rect&) {
    gfx::BitmapContext* context = GraphicsGetCurrentContext();
    if (!context || m_segments.empty()) return;
    // Half a point in on each side, so the 1-point outline, centred on its path, stays inside the
    // bounds.
    const Rect b = bounds().insetBy(0.5f, 0.5f);
    const gfx::Color tint = drawingColorOf(*tintColor());
    // A bounds width of 301 leaves 300 after the inset; three segments get 100 each, starting at
    // 0.5, 100.5 and 200.5. The empty check above prevents a division by zero.
    const float width = b.width() / float(m_segments.size());
    base::Ref<Font> font = Font::systemFontOfSize(13);
    base::Ref<Color> white = Color::whiteColor();
    base::Ref<Color> tinted = tintColor();
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const Rect segment(b.minX() + width * float(i), b.minY(), width, b.height());
        const bool selected = int(i) == m_selected;
        if (selected) {
            context->setFillColor(tint);
            context->fillRect(segment);
        }
        TextDrawing title;
        title.font = font.ptr();
        title.color = selected ? white.ptr() : tinted.ptr();
        // A disabled control fades all titles, a disabled segment just its own.
        title.alpha = m_segments[i].enabled && isEnabled() ? 1 : 0.4f;
        title.alignment = TextAlignmentCenter;
        drawTextCentredVertically(*context, m_segments[i].title, segment.insetBy(4, 0), title);
        // Dividers sit on the left edge of each segment but the first, so three segments get two.
        if (i > 0) {
            context->setFillColor(tint);
            context->fillRect(Rect(segment.minX(), segment.minY(), 1, segment.height()));
        }
    }
    // Stroked last, so the selected segment's fill doesn't cover the outline.
    context->setStrokeColor(tint);
    context->setLineWidth(1);
    context->strokePath(gfx::Path::roundedRect(b, 4));
}

}  // namespace tk

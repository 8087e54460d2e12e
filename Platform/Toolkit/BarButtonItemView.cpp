/*
 * Draws a bar button item, or a plain title with a tap callback, as a control. Title and boldness
 * are read from the item at each use, so sizing and drawing follow its current values. A finished
 * touch goes through Control first and then to the item's sendAction or to the callback.
 */
#include "Toolkit/BarButtonItemView.h"

#include "Toolkit/Font.h"
#include "Toolkit/GraphicsContext.h"
#include "Toolkit/TextDrawing.h"

#include <cmath>

namespace tk {

namespace {
constexpr float kFontSize = 17;
constexpr float kHorizontalPadding = 8;
}  // namespace

BarButtonItemView::BarButtonItemView() : Control(Rect{}) { setBackgroundColor(nullptr); }

base::Ref<BarButtonItemView> BarButtonItemView::initWithItem(BarButtonItem* item) {
    auto view = base::adoptRef(new BarButtonItemView);
    view->m_item = item;
    // The enabled flag is copied once, here. A later change on the item doesn't reach the view
    // through this code, though sendAction still checks the item's own flag.
    view->setEnabled(item->isEnabled());
    return view;
}

base::Ref<BarButtonItemView> BarButtonItemView::initWithTitle_tapAction(std::string title, std::function<void()> tapped) {
    auto view = base::adoptRef(new BarButtonItemView);
    view->m_title = std::move(title);
    view->m_tapped = std::move(tapped);
    return view;
}

std::string BarButtonItemView::titleForSystemItem(int systemItem) {
    switch (systemItem) {
    case BarButtonSystemItemDone: return "Done";
    case BarButtonSystemItemCancel: return "Cancel";
    case BarButtonSystemItemEdit: return "Edit";
    case BarButtonSystemItemSave: return "Save";
    case BarButtonSystemItemAdd: return "+";
    case BarButtonSystemItemRefresh: return "\u21BB";
    // Items without a text, such as the flexible space, give an empty title, and displayedTexts
    // then reports nothing.
    default: return {};
    }
}

std::string BarButtonItemView::title() const {
    if (!m_item) return m_title;
    // A title set on the item wins over the system one. With systemItem -1 there is no system
    // title to look up, so even an empty title is returned as it is.
    if (!m_item->title().empty() || m_item->systemItem() < 0) return m_item->title();
    return titleForSystemItem(m_item->systemItem());
}

bool BarButtonItemView::isBold() const { return m_item && m_item->style() == BarButtonItemStyleDone; }

Size BarButtonItemView::sizeThatFits(const Size&) const {
    base::Ref<Font> font = isBold() ? Font::boldSystemFontOfSize(kFontSize) : Font::systemFontOfSize(kFontSize);
    const Size text = font->sizeOfString_constrainedToWidth_numberOfLines(title(), 0, 1);
    // The text width is rounded up before padding: 41.3 becomes 42, plus 8 on both sides, giving
    // 58. The height is fixed at 44 whatever the font measures.
    return Size(std::ceil(text.width) + 2 * kHorizontalPadding, 44);
}

void BarButtonItemView::drawRect(const Rect& rect) {
    gfx::BitmapContext* context = GraphicsGetCurrentContext();
    if (!context) return;
    base::Ref<Font> font = isBold() ? Font::boldSystemFontOfSize(kFontSize) : Font::systemFontOfSize(kFontSize);
    base::Ref<Color> colour = tintColor();
    TextDrawing text;
    text.font = font.ptr();
    text.color = colour.ptr();
    // Disabled takes precedence over highlighted, so a disabled view is drawn at 0.35 even while
    // highlighted.
    text.alpha = isEnabled() ? (isHighlighted() ? 0.4f : 1) : 0.35f;
    text.alignment = TextAlignmentCenter;
    drawTextCentredVertically(*context, title(), rect, text);
}

void BarButtonItemView::touchesEnded(const std::vector<Touch>& touches) {
    if (!isEnabled()) return;
    // The action may remove this view from its bar, so it holds itself alive until the handlers
    // are done.
    base::Ref keep(*this);
    Control::touchesEnded(touches);
    if (m_item) m_item->sendAction();
    else if (m_tapped) m_tapped();
}

std::vector<std::string> BarButtonItemView::displayedTexts() const {
    std::string t = title();
    if (t.empty()) return {};
    return {t};
}

}  // namespace tk

/*
 * Turns a list of bar items into subviews and spreads them along the bar. Setting the items drops
 * the old views, makes new ones and requests layout, which walks items and views side by side.
 * Both lists must therefore keep the same order, and a flexible space has no view.
 */
#include "Toolkit/Toolbar.h"

#include "Toolkit/BarButtonItemView.h"
#include "Toolkit/GraphicsContext.h"

#include <utility>

namespace tk {

void Toolbar::setItems_animated(std::vector<base::Ref<BarButtonItem>> items, bool) {
    m_items = std::move(items);
    for (auto& v : std::exchange(m_itemViews, {})) v->removeFromSuperview();
    for (auto& item : m_items) {
        if (item->systemItem() == BarButtonSystemItemFlexibleSpace) continue;
        base::Ref<View> view = item->customView() ? base::Ref<View>(*item->customView())
                                                  : base::Ref<View>(BarButtonItemView::initWithItem(item.ptr()));
        addSubview(view.ptr());
        m_itemViews.push_back(view);
    }
    setNeedsLayout();
}

void Toolbar::layoutSubviews() {
    const Rect b = bounds();
    float used = 0;
    size_t flexible = 0;
    std::vector<float> widths;
    // `v` moves on only for items that have a view, so after one flexible space it is one behind
    // `i`.
    for (size_t i = 0, v = 0; i < m_items.size(); ++i) {
        if (m_items[i]->systemItem() == BarButtonSystemItemFlexibleSpace) {
            ++flexible;
            continue;
        }
        View& view = *m_itemViews[v++];
        widths.push_back(dynamic_cast<BarButtonItemView*>(&view) ? view.sizeThatFits(b.size).width
                                                                 : view.frame().width());
        used += widths.back();
    }
    const float spare = std::max(0.0f, b.width() - 16 - used);
    const float flexibleWidth = flexible ? spare / float(flexible) : 0;
    // The ends keep 8 points each. In a bar 320 wide, views of 40 and 60 leave 320 - 16 - 100 =
    // 204: without a flexible space that is the gap, putting them at x 8 and 252; with one, the
    // space takes the 204 and the gap is 0.
    const float gap = flexible || m_itemViews.size() < 2 ? 0 : spare / float(m_itemViews.size() - 1);
    float x = 8;
    for (size_t i = 0, v = 0; i < m_items.size(); ++i) {
        if (m_items[i]->systemItem() == BarButtonSystemItemFlexibleSpace) {
            x += flexibleWidth;
            continue;
        }
        View& view = *m_itemViews[v];
        const float h = dynamic_cast<BarButtonItemView*>(&view) ? b.height() : view.frame().height();
        view.setFrame(Rect(x, (b.height() - h) / 2, widths[v], h));
        x += widths[v++] + gap;
    }
}

void Toolbar::drawRect(const Rect&) {
    gfx::BitmapContext* context = GraphicsGetCurrentContext();
    if (!context) return;
    const Rect b = bounds();
    if (!backgroundColor()) {
        context->setFillColor(gfx::Color::gray(0.97f, 0.94f));
        context->fillRect(b);
    }
    context->setFillColor(gfx::Color::gray(0.7f, 1));
    context->fillRect(Rect(b.minX(), b.minY(), b.width(), 0.5f));
}

}  // namespace tk

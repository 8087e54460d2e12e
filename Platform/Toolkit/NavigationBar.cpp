/*
 * Builds and places the item views of a navigation bar and paints its background, bottom line,
 * prompt and title. The content is read from the top controller's navigation item on each pass.
 * Layout, hit testing and drawing all run updateItemViews first, so each works with views that
 * match the current items. The views are made again only when the remembered pointers or the back
 * title differ, while their frames are set on every pass that has them. Drawing relies on those
 * frames, since the title's space follows from the widths of the two side views.
 */
#include "Toolkit/NavigationBar.h"

#include "Toolkit/BarButtonItemView.h"
#include "Toolkit/GraphicsContext.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/TextDrawing.h"
#include "Toolkit/ViewController.h"

#include <algorithm>
#include <utility>

#include "Base/Format.h"

namespace tk {

void NavigationBar::setNavigationControllerInternal(NavigationController* controller) { m_controller = controller; }

std::string NavigationBar::debugState() const {
    return View::debugState() + base::format(" barStyle=%@%@", int(m_style), m_translucent ? " translucent" : "");
}

}  // namespace tk

namespace tk {

namespace {
constexpr float kItemMargin = 8;
constexpr float kPromptHeight = 18;
}  // namespace

// Null without a controller or with an empty stack. The item is not owned by the caller.
NavigationItem* NavigationBar::topItem() const {
    base::RefPtr<NavigationController> controller = m_controller.get();
    ViewController* top = controller ? controller->topViewController() : nullptr;
    return top ? top->navigationItem() : nullptr;
}

void NavigationBar::updateItemViews() {
    base::RefPtr<NavigationController> controller = m_controller.get();
    NavigationItem* item = topItem();
    // The back button goes to the controller below, named by its back item or its title.
    std::string backTitle;
    bool back = false;
    // A left item takes the back button's slot, and the root controller has nothing to go back to.
    if (controller && item && controller->viewControllers().size() > 1 && !item->hidesBackButton() &&
        !item->leftBarButtonItem()) {
        const auto& stack = controller->viewControllers();
        // The last entry is the top controller, so with three on the stack this reads index 1. The
        // size check above keeps the index from wrapping.
        NavigationItem* below = stack[stack.size() - 2]->navigationItem();
        back = true;
        // A back item wins even when its title is empty; the text is then "Back", not the title of
        // the controller below.
        backTitle = below->backBarButtonItem() ? below->backBarButtonItem()->title() : below->title();
        if (backTitle.empty()) backTitle = "Back";
    }
    BarButtonItem* left = item ? item->leftBarButtonItem() : nullptr;
    BarButtonItem* right = item ? item->rightBarButtonItem() : nullptr;
    View* titleView = item ? item->titleView() : nullptr;
    // Addresses to compare, not to follow. The last slot makes a back button that comes or goes
    // count as a change even when the items are the same.
    const std::vector<const void*> shown{item, left, right, titleView, back ? controller.get() : nullptr};
    // Pointers alone would miss a new title on the controller below, so the text on show is
    // compared too.
    if (shown != m_shownItems ||
        (back && !m_itemViews.empty() &&
         m_itemViews.front()->displayedTexts() != std::vector<std::string>{"\u2039 " + backTitle})) {
        // The list is moved out first, so the loop walks its own copy while views leave the bar.
        for (auto& v : std::exchange(m_itemViews, {})) v->removeFromSuperview();
        m_shownItems = shown;
        auto viewFor = [](BarButtonItem* barItem) -> base::Ref<View> {
            if (View* custom = barItem->customView()) return base::Ref<View>(*custom);
            return BarButtonItemView::initWithItem(barItem);
        };
        if (back) {
            // Held weakly: the controller holds the bar and the bar this view, so a strong
            // reference would close a cycle.
            base::WeakPtr<NavigationController> weak = controller.get();
            m_itemViews.push_back(BarButtonItemView::initWithTitle_tapAction("\u2039 " + backTitle, [weak] {
                if (auto nav = weak.get()) nav->popViewControllerAnimated(true);
            }));
        } else if (left) {
            m_itemViews.push_back(viewFor(left));
        } else {
            m_itemViews.push_back(View::create());  // keeps the left slot
        }
        // An empty view keeps index 1 for the right side, which leaves index 2 for the title view.
        m_itemViews.push_back(right ? viewFor(right) : View::create());
        if (titleView) m_itemViews.push_back(base::Ref<View>(*titleView));
        for (auto& v : m_itemViews) addSubview(v.ptr());
    }
    // Left and right items at the margins, a title view in the middle.
    if (m_itemViews.size() < 2) return;
    const Rect b = bounds();
    const float top = item && !item->prompt().empty() ? kPromptHeight : 0;
    // In a bar 44 high, a prompt leaves 26 for the items.
    const float height = b.height() - top;
    // A custom view keeps its own height up to the free height and is centred: 30 high in 44 gets
    // y = 7. Bar button views, and views with no height yet, fill the free height.
    auto place = [&](View& v, float x, float width) {
        const float h = v.frame().height() > 0 && dynamic_cast<BarButtonItemView*>(&v) == nullptr
                            ? std::min(v.frame().height(), height)
                            : height;
        v.setFrame(Rect(x, top + (height - h) / 2, width, h));
    };
    View& leftView = *m_itemViews[0];
    View& rightView = *m_itemViews[1];
    const float leftWidth =
        dynamic_cast<BarButtonItemView*>(&leftView) ? leftView.sizeThatFits(b.size).width : leftView.frame().width();
    const float rightWidth =
        dynamic_cast<BarButtonItemView*>(&rightView) ? rightView.sizeThatFits(b.size).width : rightView.frame().width();
    place(leftView, kItemMargin, leftWidth);
    place(rightView, b.width() - kItemMargin - rightWidth, rightWidth);
    if (m_itemViews.size() > 2) {
        View& title = *m_itemViews[2];
        // The wider side counts twice so that the title stays centred without touching either
        // item; 16 is the outer margin plus an equal gap. In a bar 320 wide with sides of 60 and
        // 40, at most 320 - 2 * 76 = 168 remain.
        const float width = std::min(title.frame().width(), b.width() - 2 * (std::max(leftWidth, rightWidth) + 16));
        place(title, (b.width() - width) / 2, std::max(0.0f, width));
    }
}

void NavigationBar::layoutSubviews() { updateItemViews(); }

View* NavigationBar::hitTest(const Point& point) {
    // A tap can come before the next layout pass, and must meet the buttons of the current item.
    updateItemViews();
    return View::hitTest(point);
}

void NavigationBar::drawRect(const Rect&) {
    updateItemViews();
    gfx::BitmapContext* context = GraphicsGetCurrentContext();
    if (!context) return;
    const Rect b = bounds();
    const bool dark = m_style == BarStyleBlack;
    if (!backgroundColor()) {
        context->setFillColor(dark ? gfx::Color::gray(0.1f, m_translucent ? 0.9f : 1)
                                   : gfx::Color::gray(0.97f, m_translucent ? 0.94f : 1));
        context->fillRect(b);
    }
    context->setFillColor(gfx::Color::gray(dark ? 0 : 0.7f, 1));
    context->fillRect(Rect(b.minX(), b.maxY() - 0.5f, b.width(), 0.5f));
    NavigationItem* item = topItem();
    if (!item) return;
    base::Ref<Color> defaultColour = dark ? Color::whiteColor() : Color::blackColor();
    float top = 0;
    if (!item->prompt().empty()) {
        base::Ref<Font> font = Font::systemFontOfSize(13);
        TextDrawing prompt;
        prompt.font = font.ptr();
        prompt.color = m_titleColor ? m_titleColor.get() : defaultColour.ptr();
        prompt.alignment = TextAlignmentCenter;
        drawTextCentredVertically(*context, item->prompt(), Rect(b.minX(), b.minY() + 2, b.width(), kPromptHeight),
                                  prompt);
        top = kPromptHeight;
    }
    // The prompt is already drawn here, so it shows with a title view as well.
    if (item->titleView() || item->title().empty()) return;
    float side = 0;
    // Indexes 0 and 1 are the side views; a title view at index 2 must not count.
    for (size_t i = 0; i < 2 && i < m_itemViews.size(); ++i) side = std::max(side, m_itemViews[i]->frame().width());
    base::Ref<Font> font = Font::boldSystemFontOfSize(17);
    TextDrawing title;
    title.font = font.ptr();
    title.color = m_titleColor ? m_titleColor.get() : defaultColour.ptr();
    title.alignment = TextAlignmentCenter;
    const float inset = side + kItemMargin * 2;
    drawTextCentredVertically(*context, item->title(),
                              Rect(b.minX() + inset, b.minY() + top, b.width() - 2 * inset, b.height() - top), title);
}

}  // namespace tk

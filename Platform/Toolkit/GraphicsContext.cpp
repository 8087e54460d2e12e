/*
 * Draws a view tree into a bitmap context by recursion. renderViewHierarchy makes the bitmap and
 * hands the root to drawViewHierarchyInContext, which calls itself for the subviews. Each level
 * works between a save and a restore of the graphics state, so offset, clip and alpha add up on
 * the way down and are undone on return. The thread's current context is set just around a view's
 * own drawRect.
 */
#include "Toolkit/GradientLayer.h"
#include "Toolkit/GraphicsContext.h"

#include "Drawing/Gradient.h"
#include "Toolkit/Layer.h"
#include "Toolkit/OverlayDrawing.h"
#include "Toolkit/TableView.h"
#include "Toolkit/ViewController.h"
#include "Toolkit/Window.h"
#include "Toolkit/View.h"

namespace tk {

namespace {

thread_local gfx::BitmapContext* t_current = nullptr;

gfx::Color components(const Color& c) { return gfx::Color(c.red(), c.green(), c.blue(), c.alpha()); }

// Looks at direct sublayers only, and uses the first two colours of each gradient.
void drawGradientLayers(gfx::BitmapContext& context, const Layer& layer) {
    for (const base::Ref<Layer>& sublayer : layer.sublayers()) {
        auto* gradient = dynamic_cast<GradientLayer*>(sublayer.ptr());
        if (!gradient || gradient->colors().size() < 2) continue;
        const Rect r = gradient->frame();
        // With the default points, a frame at (10, 20) of 100 x 40 gives a line from (60, 20) to
        // (60, 60).
        const Point start(r.minX() + gradient->startPoint().x * r.width(),
                          r.minY() + gradient->startPoint().y * r.height());
        const Point end(r.minX() + gradient->endPoint().x * r.width(), r.minY() + gradient->endPoint().y * r.height());
        context.saveGState();
        context.clipToRect(r);
        context.drawLinearGradient(
            gfx::Gradient::twoColor(components(*gradient->colors()[0]), components(*gradient->colors()[1])), start, end);
        context.restoreGState();
    }
}

}  // namespace

gfx::BitmapContext* GraphicsGetCurrentContext() { return t_current; }

GraphicsContextScope::GraphicsContextScope(gfx::BitmapContext& context) : m_previous(t_current) { t_current = &context; }

GraphicsContextScope::~GraphicsContextScope() { t_current = m_previous; }

void drawViewHierarchyInContext(View& view, gfx::BitmapContext& context) {
    if (view.isHidden()) return;
    // Holds the view through the pass, as its own drawing may drop the last other reference to it.
    base::Ref keep(view);
    context.saveGState();
    const Rect frame = view.frame();
    context.translateBy(frame.minX(), frame.minY());
    const Rect area(Point{}, frame.size);
    // Multiplied, so that nested views fade together: 0.5 inside 0.5 draws at 0.25.
    if (view.alpha() < 1) context.setAlpha(context.alpha() * view.alpha());
    if (view.clipsToBounds() || dynamic_cast<ScrollView*>(&view)) context.clipToRect(area);
    if (Color* background = view.backgroundColor()) {
        context.setFillColor(components(*background));
        context.fillRect(area);
    }
    drawGradientLayers(context, *view.layer());
    // The view draws in its bounds: a scrolled view's origin is its offset.
    const Rect bounds = view.bounds();
    // Comes after the background and gradients, which therefore stay put while the content
    // scrolls.
    context.translateBy(-bounds.minX(), -bounds.minY());
    {
        GraphicsContextScope scope(context);
        // Keeps colours, clips or offsets that drawRect sets away from the subviews.
        context.saveGState();
        view.drawRect(bounds);
        context.restoreGState();
    }
    // A copy, so that a drawing that changes the tree cannot upset the loop.
    const std::vector<base::Ref<View>> subviews = view.subviews();
    // In a window, a controller presented over the whole window hides what lies below it.
    size_t first = 0;
    // Searches from the topmost subview down. With a match at index 2 of 4, only 2 and 3 are
    // drawn; with none, first stays 0 and all are.
    if (dynamic_cast<Window*>(&view))
        for (size_t i = subviews.size(); i-- > 0;) {
            ViewController* controller = subviews[i]->viewDelegate();
            if (controller && controller->presentingViewController() && !subviews[i]->isHidden() &&
                subviews[i]->frame() == bounds) {
                first = i;
                break;
            }
        }
    for (size_t i = first; i < subviews.size(); ++i) drawViewHierarchyInContext(*subviews[i], context);
    if (auto* table = dynamic_cast<TableView*>(&view)) table->drawSectionIndex(context);
    if (auto* window = dynamic_cast<Window*>(&view)) drawOverlaysOfWindow(*window, context);
    context.restoreGState();
}

gfx::Bitmap renderViewHierarchy(View& view, float scale) {
    const Rect frame = view.frame();
    base::RefPtr<gfx::BitmapContext> context = gfx::BitmapContext::create(frame.size, scale);
    if (!context) return gfx::Bitmap();
    // Cancels the offset the draw pass adds for the root's frame, so the view lands at the
    // bitmap's corner.
    context->translateBy(-frame.minX(), -frame.minY());
    drawViewHierarchyInContext(view, *context);
    return context->bitmap();
}

}  // namespace tk

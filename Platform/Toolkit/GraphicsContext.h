#pragma once
// The draw pass. While a view's drawRect runs, the context it draws into is
// the current graphics context; outside a draw pass there is none. A view
// tree is drawn as a screen would draw it: for each shown view, its
// background colour, the gradient layers among its layer's sublayers, its own
// drawing, then its subviews, each in its frame. A window then draws the
// popovers, action sheets and alerts it shows over them (Toolkit/OverlayDrawing.h).

#include "Drawing/Bitmap.h"
#include "Drawing/BitmapContext.h"

namespace tk {

class View;

// The context being drawn into on this thread, or nothing.
gfx::BitmapContext* GraphicsGetCurrentContext();

// Makes `context` current until the scope ends; nested scopes restore the outer one.
class GraphicsContextScope {
public:
    explicit GraphicsContextScope(gfx::BitmapContext& context);
    ~GraphicsContextScope();
    GraphicsContextScope(const GraphicsContextScope&) = delete;
    GraphicsContextScope& operator=(const GraphicsContextScope&) = delete;

private:
    gfx::BitmapContext* m_previous;
};

// Draws the view and its subviews into the context, the view's frame in the
// context's user space. Hidden views and their subviews are skipped.
void drawViewHierarchyInContext(View& view, gfx::BitmapContext& context);
// The view tree drawn into a transparent bitmap of the view's size at the scale.
gfx::Bitmap renderViewHierarchy(View& view, float scale = 1);

}  // namespace tk

#pragma once
// What a window shows over its views: the popovers, action sheets and
// alerts on screen, which are not views of the window. A popover is its
// content view in a framed panel beside the rectangle it came from. An alert is a rounded panel in the
// middle of the dimmed window with its title, message and buttons; a sheet
// stacks its buttons at the bottom of the dimmed window with the cancel
// button apart, or, in a popover, stands without dimming beside the
// rectangle it came from.

#include "Drawing/BitmapContext.h"

namespace tk {

class Window;

// The popovers and alerts (over the key window) and the sheets (over the
// window of the view they were shown in; over the key window when shown from
// a bar button item) of the window, in the window's coordinates, alerts on top.
void drawOverlaysOfWindow(Window& window, gfx::BitmapContext& context);

}  // namespace tk

#pragma once
// Outlining a view while its layout is worked on.

namespace tk {
class Color;
class View;
}  // namespace tk

namespace KRDebugging {

// The view's layer gets the colour as a border of width 1 and, at alpha 0.25,
// as its background.
void krSetLayoutDebuggingColor(tk::View& view, const tk::Color& color);

}  // namespace KRDebugging

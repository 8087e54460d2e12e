#pragma once
// Finding a view again by its position in the view tree: the legacy card
// keeps a cell's path and looks the view up after its table reloads.

#include <cstddef>
#include <vector>

namespace tk {
class View;
}

namespace KRUIViewIndexPathDrillDown {

// The positions among each parent's subviews that lead from the view down to
// the descendant; empty for the view itself. A view outside the view's tree
// fails the assertion "expected subview to be contained in tree".
std::vector<size_t> krIndexPathOfSubview(const tk::View& view, const tk::View& descendant);
// The view reached by following the path; the view itself for an empty path;
// none when the tree has changed so that a position no longer exists.
tk::View* krSubviewAtIndexPath(tk::View& view, const std::vector<size_t>& path);

}  // namespace KRUIViewIndexPathDrillDown

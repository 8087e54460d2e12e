/*
 * Turns a view's place in the tree into a list of subview positions and back into a view. The path
 * holds only positions, so it finds whatever view stands there at lookup time.
 */
#include "Categories/View+KRUIViewIndexPathDrillDown.h"

#include "Base/Assert.h"
#include "Toolkit/View.h"

#include <algorithm>

namespace KRUIViewIndexPathDrillDown {

std::vector<size_t> krIndexPathOfSubview(const tk::View& view, const tk::View& descendant) {
    std::vector<size_t> path;
    const tk::View* current = &descendant;
    while (current != &view) {
        const tk::View* parent = current->superview();
        if (!parent) KR_ASSERT_NOT_REACHED("expected subview to be contained in tree");
        const auto& siblings = parent->subviews();
        const auto found = std::find_if(siblings.begin(), siblings.end(),
                                        [&](const base::Ref<tk::View>& sibling) { return sibling.ptr() == current; });
        path.push_back(size_t(found - siblings.begin()));
        current = parent;
    }
    // Positions were gathered from the descendant upwards. The second subview of the view's first
    // subview gives 1, 0, which becomes 0, 1.
    std::reverse(path.begin(), path.end());
    return path;
}

tk::View* krSubviewAtIndexPath(tk::View& view, const std::vector<size_t>& path) {
    tk::View* current = &view;
    for (size_t index : path) {
        const auto& subviews = current->subviews();
        if (index >= subviews.size()) return nullptr;
        current = subviews[index].ptr();
    }
    return current;
}

}  // namespace KRUIViewIndexPathDrillDown

#include "Toolkit/ScrollView.h"

#include "Toolkit/Window.h"

namespace tk {

void ScrollView::setContentOffset(const Point& offset) {
    Rect b = bounds();
    if (b.origin == offset) return;
    b.origin = offset;
    setBounds(b);
    base::Ref<ScrollView> keep(*this);
    didScroll();
}

void ScrollView::setContentOffset_animated(const Point& offset, bool) { setContentOffset(offset); }

void ScrollView::scrollRectToVisible_animated(const Rect& rect, bool animated) {
    Rect b = bounds();
    Point offset = b.origin;
    if (minY(rect) < minY(b)) offset.y = minY(rect);
    else if (maxY(rect) > maxY(b)) offset.y = maxY(rect) - b.size.height;
    setContentOffset_animated(offset, animated);
}

void ScrollView::beginDragging() {
    base::Ref<ScrollView> keep(*this);
    m_dragging = true;
    if (m_keyboardDismissMode == 1) endEditing(true);
    willBeginDragging();
}

}  // namespace tk

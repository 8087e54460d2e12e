/*
 * Scrolls by moving the bounds origin, and tells subclasses through didScroll only when the offset
 * really changes.
 */
#include "Toolkit/ScrollView.h"

#include "Toolkit/Window.h"

#include <algorithm>

namespace tk {

void ScrollView::setContentOffset(const Point& offset) {
    Rect b = bounds();
    if (b.origin == offset) return;
    b.origin = offset;
    setBounds(b);
    // didScroll may run code that releases this view.
    base::Ref<ScrollView> keep(*this);
    didScroll();
}

void ScrollView::setContentOffset_animated(const Point& offset, bool) { setContentOffset(offset); }

Rect ScrollView::visibleContentRect() const {
    Rect b = bounds();
    float top = m_contentInset.top, bottom = m_contentInset.bottom;
    return Rect(b.origin.x, b.origin.y + top, b.size.width, std::max(0.0f, b.size.height - top - bottom));
}

// Only y changes, and the top edge is tested first. With height 480, insets 64 and 216 and offset
// 0, y 64 to 264 is visible; a rect from 300 to 344 gives offset 344 - 200 - 64 = 80, which shows
// 144 to 344.
void ScrollView::scrollRectToVisible_animated(const Rect& rect, bool animated) {
    Rect visible = visibleContentRect();
    Point offset = bounds().origin;
    if (minY(rect) < minY(visible)) offset.y = minY(rect) - m_contentInset.top;
    else if (maxY(rect) > maxY(visible)) offset.y = maxY(rect) - visible.size.height - m_contentInset.top;
    setContentOffset_animated(offset, animated);
}

void ScrollView::beginDragging() {
    base::Ref<ScrollView> keep(*this);
    m_dragging = true;
    if (m_keyboardDismissMode == 1) endEditing(true);
    willBeginDragging();
}

void ScrollView::setRefreshControl(base::RefPtr<RefreshControl> control) {
    // Setting the same control again must not take it out and re-add it.
    if (control == m_refreshControl) return;
    if (m_refreshControl) m_refreshControl->removeFromSuperview();
    m_refreshControl = std::move(control);
    if (m_refreshControl) addSubview(m_refreshControl.get());
}

}  // namespace tk

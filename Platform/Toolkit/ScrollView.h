#pragma once
// A scroll view: the bounds origin is the content offset. Content insets
// (such as the room a keyboard covers) shrink the part that scrolling shows.

#include "Toolkit/RefreshControl.h"
#include "Toolkit/View.h"

namespace tk {

class ScrollView : public View {
public:
    static base::Ref<ScrollView> initWithFrame(const Rect& frame) { return base::adoptRef(new ScrollView(frame)); }

    // The pull-to-refresh control, shown at the top of the content; none removes it.
    RefreshControl* refreshControl() const { return m_refreshControl.get(); }
    void setRefreshControl(base::RefPtr<RefreshControl> control);

    Point contentOffset() const { return bounds().origin; }
    virtual void setContentOffset(const Point& offset);
    void setContentOffset_animated(const Point& offset, bool animated);
    Size contentSize() const { return m_contentSize; }
    virtual void setContentSize(const Size& size) { m_contentSize = size; }
    EdgeInsets contentInset() const { return m_contentInset; }
    virtual void setContentInset(EdgeInsets i) { m_contentInset = i; }
    EdgeInsets scrollIndicatorInsets() const { return m_indicatorInsets; }
    void setScrollIndicatorInsets(EdgeInsets i) { m_indicatorInsets = i; }
    bool alwaysBounceVertical() const { return m_bounceVertical; }
    void setAlwaysBounceVertical(bool v) { m_bounceVertical = v; }
    bool scrollsToTop() const { return m_scrollsToTop; }
    void setScrollsToTop(bool v) { m_scrollsToTop = v; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool v) { m_scrollEnabled = v; }
    bool showsVerticalScrollIndicator() const { return m_verticalIndicator; }
    void setShowsVerticalScrollIndicator(bool v) { m_verticalIndicator = v; }
    // 0 none, 1 on drag.
    int keyboardDismissMode() const { return m_keyboardDismissMode; }
    void setKeyboardDismissMode(int m) { m_keyboardDismissMode = m; }
    // The part of the bounds that the content insets leave uncovered.
    Rect visibleContentRect() const;
    // Scrolls the least distance that shows the rect inside the insets.
    void scrollRectToVisible_animated(const Rect& rect, bool animated);
    void flashScrollIndicators() { ++m_flashes; }
    int flashCount() const { return m_flashes; }
    virtual bool touchesShouldCancelInContentView(View* view) const {
        (void)view;
        return true;
    }
    // The user starts dragging (the driver calls this before scrolling by hand).
    void beginDragging();
    bool isDragging() const { return m_dragging; }
    void endDragging() { m_dragging = false; }

protected:
    explicit ScrollView(const Rect& frame) : View(frame) {}
    // Hooks for subclasses and their delegates.
    virtual void didScroll() {}
    virtual void willBeginDragging() {}

private:
    Size m_contentSize{};
    EdgeInsets m_contentInset, m_indicatorInsets;
    bool m_bounceVertical = false, m_scrollsToTop = true, m_scrollEnabled = true, m_verticalIndicator = true;
    bool m_dragging = false;
    int m_keyboardDismissMode = 0;
    int m_flashes = 0;
    base::RefPtr<RefreshControl> m_refreshControl;
};

}  // namespace tk

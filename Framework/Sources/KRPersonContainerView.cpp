/*
 * Holds the card's table and an optional overlaying view, and keeps one set of tabs, header and
 * background with whichever is current. The overlaying view is current while there is one,
 * otherwise the table; replacing it hands the shared views over. Both scroll views get this
 * container as their tabs layout manager. The tabs sit below the header until it scrolls away and
 * then stick to the top of the visible area. To keep them in place across a change of content,
 * prepareToRestoreTabsPosition measures them beforehand and restoreTabsPosition scrolls to match
 * afterwards.
 */
#include "KRPersonContainerView.h"

#include "KRPersonTableViewDataSource.h"

#include <cmath>

namespace {

// How far the content slides under the tabs before their shadow shows in full.
constexpr float kPocketShadowFadeDistance = 10;

}  // namespace

KRPersonContainerView::~KRPersonContainerView() {
    // The scroll views are reference counted and may outlive this container, so they must let go
    // of it as their layout manager.
    if (m_tableView) m_tableView->setTabsLayoutManager(nullptr);
    if (m_overlayingContainerView) m_overlayingContainerView->setTabsLayoutManager(nullptr);
}

void KRPersonContainerView::setTableView(base::RefPtr<KRPersonTableView> table) {
    if (table == m_tableView) return;
    if (m_tableView) {
        m_tableView->setTabsLayoutManager(nullptr);
        m_tableView->removeFromSuperview();
    }
    m_tableView = std::move(table);
    if (!m_tableView) return;
    m_tableView->setTabsLayoutManager(this);
    addSubview(m_tableView.get());
    // Goes behind its siblings, so that a table set later does not cover an overlaying view
    // already shown.
    sendSubviewToBack(m_tableView.get());
}

void KRPersonContainerView::setDataSource(KRPersonTableViewDataSource* dataSource) { m_dataSource = dataSource; }

tk::ScrollView* KRPersonContainerView::currentScrollView() const {
    if (m_overlayingContainerView) return m_overlayingContainerView.get();
    return m_tableView.get();
}

KRPersonTabsScrollView* KRPersonContainerView::currentTabsScrollView() const {
    // Must make the same choice as currentScrollView: the two answer one view under two types.
    if (m_overlayingContainerView) return m_overlayingContainerView.get();
    return m_tableView.get();
}

tk::View* KRPersonContainerView::realHeaderView() const {
    base::RefPtr<KRPersonTableViewDataSource> source = m_dataSource.get();
    return source ? source->realHeaderView() : nullptr;
}

tk::View* KRPersonContainerView::viewContainingHeaderView() const {
    if (m_overlayingContainerView) return m_overlayingContainerView.get();
    base::RefPtr<KRPersonTableViewDataSource> source = m_dataSource.get();
    return source ? source->tableHeaderViewContainer() : nullptr;
}

template <typename V> void KRPersonContainerView::replaceTabsView(base::RefPtr<V>& slot, base::RefPtr<V> view) {
    if (view == slot) return;
    if (slot) slot->removeFromSuperview();
    slot = std::move(view);
    if (!slot) return;
    tk::Rect frame = slot->frame();
    frame.size.width = bounds().size.width;
    slot->setFrame(frame);
    slot->setAutoresizingMask(slot->autoresizingMask() | tk::ViewAutoresizingFlexibleWidth);
    // While the tabs are hidden the view is only kept in its slot; setHidesContentSwitchingTabs
    // adds it when they are shown again.
    if (!m_hidesContentSwitchingTabs)
        if (tk::ScrollView* scrollView = currentScrollView()) scrollView->addSubview(slot.get());
}

void KRPersonContainerView::setContentSwitchingTabs(base::RefPtr<tk::SegmentedControl> tabs) {
    replaceTabsView(m_contentSwitchingTabs, std::move(tabs));
}

void KRPersonContainerView::setContentSwitchingTabsPocketShadow(base::RefPtr<tk::ImageView> shadow) {
    replaceTabsView(m_contentSwitchingTabsPocketShadow, std::move(shadow));
}

void KRPersonContainerView::setContentSwitchingTabsBorder(base::RefPtr<tk::ImageView> border) {
    replaceTabsView(m_contentSwitchingTabsBorder, std::move(border));
}

void KRPersonContainerView::addTabsViewsToCurrentScrollView() {
    tk::ScrollView* scrollView = currentScrollView();
    if (!scrollView || !m_contentSwitchingTabs) return;
    scrollView->addSubview(m_contentSwitchingTabs.get());
    if (m_contentSwitchingTabsPocketShadow) scrollView->addSubview(m_contentSwitchingTabsPocketShadow.get());
    if (m_contentSwitchingTabsBorder) scrollView->addSubview(m_contentSwitchingTabsBorder.get());
}

void KRPersonContainerView::setHidesContentSwitchingTabs(bool hides) {
    if (hides == m_hidesContentSwitchingTabs) return;
    m_hidesContentSwitchingTabs = hides;
    if (!hides) {
        addTabsViewsToCurrentScrollView();
        return;
    }
    if (m_contentSwitchingTabs) m_contentSwitchingTabs->removeFromSuperview();
    if (m_contentSwitchingTabsPocketShadow) m_contentSwitchingTabsPocketShadow->removeFromSuperview();
    // Drops the extra room that restoreTabsPosition may have added below the content.
    if (KRPersonTabsScrollView* scrollView = currentTabsScrollView()) scrollView->setMinimumBottomInset(0);
    if (m_contentSwitchingTabsBorder) m_contentSwitchingTabsBorder->removeFromSuperview();
}

void KRPersonContainerView::setOverlayingContainerView(base::RefPtr<KRPersonOverlayingContainerView> view) {
    if (view == m_overlayingContainerView) return;
    // Keeps this container alive to the end of the swap, whatever the calls on other views
    // release.
    base::Ref<KRPersonContainerView> keep(*this);
    base::RefPtr<tk::View> background;
    // Has to run before m_overlayingContainerView is replaced, while currentTabsScrollView still
    // answers the old view. The background is detached here and given to the new current view
    // below.
    if (KRPersonTabsScrollView* scrollView = currentTabsScrollView()) {
        background = scrollView->backgroundView();
        scrollView->setBackgroundView(nullptr);
        scrollView->setMinimumBottomInset(0);
    }
    if (m_overlayingContainerView) {
        m_overlayingContainerView->setTabsLayoutManager(nullptr);
        m_overlayingContainerView->removeFromSuperview();
    }
    m_overlayingContainerView = std::move(view);
    if (m_overlayingContainerView) {
        m_overlayingContainerView->setTabsLayoutManager(this);
        m_overlayingContainerView->setBackgroundColor(m_tableView ? m_tableView->backgroundColor() : nullptr);
        addSubview(m_overlayingContainerView.get());
    }
    // currentTabsScrollView now answers the new overlaying view, or the table when there is none.
    if (KRPersonTabsScrollView* scrollView = currentTabsScrollView()) scrollView->setBackgroundView(background);
    tk::View* header = realHeaderView();
    // Asked after the swap, so the header goes to the overlaying view or, without one, to the data
    // source's header container.
    tk::View* headerHolder = viewContainingHeaderView();
    if (header && headerHolder) headerHolder->addSubview(header);
    if (!m_hidesContentSwitchingTabs) addTabsViewsToCurrentScrollView();
}

void KRPersonContainerView::setNonScrollableHeaderView(base::RefPtr<tk::View> view) {
    if (view != m_nonScrollableHeaderView) {
        if (m_nonScrollableHeaderView) m_nonScrollableHeaderView->removeFromSuperview();
        m_nonScrollableHeaderView = std::move(view);
        if (m_nonScrollableHeaderView) {
            addSubview(m_nonScrollableHeaderView.get());
            sendSubviewToBack(m_nonScrollableHeaderView.get());
        }
    }
    // Also runs when the same view is set again, so a header whose height has changed moves the
    // scroll views at once.
    if (m_nonScrollableHeaderView) layoutSubviews();
}

float KRPersonContainerView::heightNeededForContentSwitchingTabs() const {
    if (!m_contentSwitchingTabs || m_hidesContentSwitchingTabs) return 0;
    return m_contentSwitchingTabs->frame().size.height;
}

float KRPersonContainerView::heightForHeaderAndContentSwitchingTabs() {
    tk::View* header = realHeaderView();
    return (header ? header->frame().size.height : 0) + heightNeededForContentSwitchingTabs();
}

void KRPersonContainerView::repositionContentSwitchingTabs() {
    if (m_hidesContentSwitchingTabs || !m_contentSwitchingTabs) return;
    tk::ScrollView* scrollView = currentScrollView();
    if (!scrollView) return;
    const float width = scrollView->bounds().size.width;
    const float offsetY = scrollView->contentOffset().y;
    tk::View* header = realHeaderView();
    const float headerBottom = header ? tk::maxY(header->frame()) : 0;

    float tabsY = headerBottom, overlap = 0;
    // With the header ending at 100, an offset of 60 leaves the tabs at 100 with no overlap; an
    // offset of 130 puts them at 130, the top of the visible area, with an overlap of 30.
    if (headerBottom < offsetY) {
        tabsY = offsetY;
        overlap = offsetY - headerBottom;
    }
    tk::Rect tabs = m_contentSwitchingTabs->frame();
    m_contentSwitchingTabs->setFrame(tk::makeRect(tabs.origin.x, tabsY, width, tabs.size.height));

    tk::Point shadowOrigin;
    float shadowWidth = 0, shadowAlpha = 1;
    if (m_contentSwitchingTabsPocketShadow) {
        const tk::Rect shadow = m_contentSwitchingTabsPocketShadow->frame();
        shadowOrigin = tk::Point(shadow.origin.x, tabsY + tabs.size.height);
        shadowWidth = width;
        shadowAlpha = overlap < kPocketShadowFadeDistance ? overlap / kPocketShadowFadeDistance : 1;
        m_contentSwitchingTabsPocketShadow->setFrame(
            tk::makeRect(shadowOrigin.x, shadowOrigin.y, shadowWidth, shadow.size.height));
        m_contentSwitchingTabsPocketShadow->setAlpha(shadowAlpha);
    }
    // Shadow and border cross-fade: an overlap of 4 gives the shadow 0.4 and the border 0.6, and
    // from 10 on the border is fully transparent. The border also takes its origin and width from
    // the shadow's, so the shadow has to be worked out first.
    if (m_contentSwitchingTabsBorder) {
        const float height = m_contentSwitchingTabsBorder->frame().size.height;
        m_contentSwitchingTabsBorder->setFrame(tk::makeRect(shadowOrigin.x, shadowOrigin.y, shadowWidth, height));
        m_contentSwitchingTabsBorder->setAlpha(1 - shadowAlpha);
    }
}

void KRPersonContainerView::didChangeContentOffset_inScrollView(const tk::Point&, tk::ScrollView* scrollView) {
    // Scrolling of a table that lies under an overlaying view is ignored.
    if (!scrollView || scrollView != currentScrollView()) return;
    // At the top the offset holds without extra room at the bottom, so the minimum set by
    // restoreTabsPosition can go.
    if (scrollView->contentOffset() == tk::Point(0, 0))
        if (KRPersonTabsScrollView* tabsScrollView = currentTabsScrollView()) tabsScrollView->setMinimumBottomInset(0);
}

void KRPersonContainerView::moveContentSwitchingTabsAboveView_inScrollView(tk::View* view, tk::ScrollView* scrollView) {
    if (m_hidesContentSwitchingTabs || !m_contentSwitchingTabs || !view || scrollView != currentScrollView()) return;
    scrollView->insertSubview_aboveSubview(m_contentSwitchingTabs.get(), view);
    if (m_contentSwitchingTabsPocketShadow)
        scrollView->insertSubview_aboveSubview(m_contentSwitchingTabsPocketShadow.get(), view);
    if (m_contentSwitchingTabsBorder) scrollView->insertSubview_aboveSubview(m_contentSwitchingTabsBorder.get(), view);
}

float KRPersonContainerView::prepareToRestoreTabsPosition() const {
    if (!m_contentSwitchingTabs) return 0;
    return m_contentSwitchingTabs->convertPoint_toView(tk::Point(0, 0), this).y;
}

void KRPersonContainerView::restoreTabsPosition(float tabsY) {
    tk::ScrollView* scrollView = currentScrollView();
    if (!scrollView) return;
    tk::View* header = realHeaderView();
    const float headerHeight = header ? header->frame().size.height : 0;
    // Brings the header's bottom, where the tabs sit, to the measured y: with a header 100 high
    // and tabs last seen at 40 the offset becomes 60.
    scrollView->setContentOffset(tk::Point(scrollView->contentOffset().x, headerHeight - tabsY));
    const tk::Rect visible = scrollView->bounds();
    // The bounds are read after the offset is set because their origin follows it. An offset of 60
    // and a height of 400 end at 460; content 300 high is 160 short, and that much bottom inset
    // keeps the offset within the scrollable range.
    const float shortBy = tk::maxY(visible) - scrollView->contentSize().height;
    if (shortBy > 0)
        if (KRPersonTabsScrollView* tabsScrollView = currentTabsScrollView())
            tabsScrollView->setMinimumBottomInset(shortBy);
}

void KRPersonContainerView::setFrame(const tk::Rect& frame) {
    // Read before the base call replaces the frame. A change of position or height alone does not
    // update the table header.
    const float oldWidth = this->frame().size.width;
    tk::View::setFrame(frame);
    if (frame.size.width == oldWidth) return;
    if (base::RefPtr<KRPersonTableViewDataSource> source = m_dataSource.get())
        source->updateTableHeaderViewAnimated(false);
}

void KRPersonContainerView::layoutSubviews() {
    const tk::Rect b = bounds();
    float y = b.origin.y, height = b.size.height;
    // The fixed header keeps its own size and the scroll views share what is left: a height of 480
    // with a header of 60 gives them y 60 and height 420.
    if (m_nonScrollableHeaderView) {
        const tk::Size size = m_nonScrollableHeaderView->frame().size;
        m_nonScrollableHeaderView->setFrame(tk::makeRect(0, 0, size.width, size.height));
        y = size.height;
        height -= size.height;
    }
    const tk::Rect frame = tk::makeRect(b.origin.x, y, b.size.width, height);
    if (m_tableView) m_tableView->setFrame(frame);
    if (m_overlayingContainerView) m_overlayingContainerView->setFrame(frame);
}

/*
 * Places the content view below the header and the tabs and sizes the scrolled area to hold them.
 * The content is fitted when it is set and when the frame changes; a layout pass only moves the
 * tabs. Without a tabs layout manager the content starts at the top.
 */
#include "KRPersonOverlayingContainerView.h"

void KRPersonOverlayingContainerView::setBackgroundView(base::RefPtr<tk::View> view) {
    if (view == m_backgroundView) return;
    if (m_backgroundView) m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(view);
    if (m_backgroundView) insertSubview_atIndex(m_backgroundView.get(), 0);
}

void KRPersonOverlayingContainerView::setContentView(base::RefPtr<tk::View> view) {
    if (view == m_contentView) return;
    if (m_contentView) m_contentView->removeFromSuperview();
    m_contentView = std::move(view);
    if (!m_contentView) return;
    addSubview(m_contentView.get());
    _updateContentFrameAndSize();
    if (KRPersonTabsLayoutManager* manager = tabsLayoutManager())
        manager->moveContentSwitchingTabsAboveView_inScrollView(m_contentView.get(), this);
}

void KRPersonOverlayingContainerView::setContentOffset(const tk::Point& offset) {
    tk::ScrollView::setContentOffset(offset);
    // The bounds' origin follows the offset, so taking the bounds as frame holds the background
    // still on screen. The base call must come first to move them.
    if (m_backgroundView) m_backgroundView->setFrame(bounds());
    contentOffsetDidChange();
}

void KRPersonOverlayingContainerView::setFrame(const tk::Rect& frame) {
    if (frame == this->frame()) return;
    tk::ScrollView::setFrame(frame);
    _updateContentFrameAndSize();
}

void KRPersonOverlayingContainerView::layoutSubviews() {
    tk::ScrollView::layoutSubviews();
    if (KRPersonTabsLayoutManager* manager = tabsLayoutManager()) manager->repositionContentSwitchingTabs();
}

void KRPersonOverlayingContainerView::_updateContentFrameAndSize() {
    if (!m_contentView) return;
    const tk::Rect b = bounds();
    KRPersonTabsLayoutManager* manager = tabsLayoutManager();
    // With 120 for header and tabs and a fitting height of 500, the content starts at 120 and the
    // scrolled height is 620.
    const float top = manager ? manager->heightForHeaderAndContentSwitchingTabs() : 0;
    const tk::Size fitting = m_contentView->sizeThatFits(tk::Size(b.size.width, 2147483647.0f));
    m_contentView->setFrame(tk::makeRect(b.origin.x, top, fitting.width, fitting.height));
    setContentSize(tk::Size(fitting.width, top + fitting.height));
}

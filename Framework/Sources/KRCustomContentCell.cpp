/*
 * Swaps the single view that fills a cell's content view, and drops it on reuse.
 */
#include "KRCustomContentCell.h"

void KRCustomContentCell::setCustomContentView(base::RefPtr<tk::View> view) {
    // A view that has since moved to another parent stays there; only one still in this cell is
    // removed.
    if (m_customContentView && m_customContentView->superview() == contentView())
        m_customContentView->removeFromSuperview();
    m_customContentView = std::move(view);
    if (!m_customContentView) return;
    contentView()->addSubview(m_customContentView.get());
    m_customContentView->setFrame(contentView()->bounds());
    m_customContentView->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
}

void KRCustomContentCell::prepareForReuse() {
    tk::TableViewCell::prepareForReuse();
    setCustomContentView(nullptr);
}

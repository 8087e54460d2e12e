/*
 * Hosts one row view in the cell's content view and passes edit mode and cell style on to it, each
 * time after the base cell has handled the call. Setting a row attaches it at once, but its frame
 * is set in the next layout pass. A touch is withheld from the base cell while the row is editing
 * and wants a label divider, unless it lands on the row's own background.
 */
#include "KRMultiCell.h"

void KRMultiCell::setMultiCellContentView(base::RefPtr<KRMultiCellContentView> view) {
    if (view != m_multiCellContentView) {
        // A row that has since moved to another cell stays there; it is detached only from this
        // content view.
        if (m_multiCellContentView && m_multiCellContentView->superview() == contentView())
            m_multiCellContentView->removeFromSuperview();
        m_multiCellContentView = std::move(view);
    }
    addMultiCellContentViewIfNeeded();
}

void KRMultiCell::addMultiCellContentViewIfNeeded() {
    if (m_multiCellContentView && m_multiCellContentView->superview() != contentView()) {
        contentView()->addSubview(m_multiCellContentView.get());
        setNeedsLayout();
    }
}

void KRMultiCell::setEditing_animated(bool editing, bool animated) {
    base::Ref<KRMultiCell> keep(*this);
    KRChameleonCell::setEditing_animated(editing, animated);
    if (!m_editingDisabled)
        if (base::RefPtr<KRMultiCellContentView> row = m_multiCellContentView)
            row->setEditing_animated(editing, animated);
}

tk::Size KRMultiCell::sizeThatFits(const tk::Size& size) const {
    return m_multiCellContentView ? m_multiCellContentView->sizeThatFits(size) : tk::Size();
}

void KRMultiCell::layoutSubviews() {
    KRChameleonCell::layoutSubviews();
    if (m_multiCellContentView) m_multiCellContentView->setFrame(contentView()->bounds());
}

void KRMultiCell::setKrCellStyle(int32_t style) {
    KRChameleonCell::setKrCellStyle(style);
    if (m_multiCellContentView) m_multiCellContentView->setKrCellStyle(style);
}

bool KRMultiCell::shouldSwallowTouches(const std::vector<tk::Touch>& touches) {
    KRMultiCellContentView* row = m_multiCellContentView.get();
    if (!row || touches.empty() || !row->isEditing() || !row->wantsLabelDivider()) return false;
    // The hit test needs cell coordinates, so the window location is converted first.
    const tk::View* touched = hitTest(convertPoint_fromView(touches.front().locationInWindow, nullptr));
    return touched != row;
}

void KRMultiCell::touchesBegan(const std::vector<tk::Touch>& touches) {
    if (!shouldSwallowTouches(touches)) KRChameleonCell::touchesBegan(touches);
}

void KRMultiCell::touchesEnded(const std::vector<tk::Touch>& touches) {
    if (!shouldSwallowTouches(touches)) KRChameleonCell::touchesEnded(touches);
}

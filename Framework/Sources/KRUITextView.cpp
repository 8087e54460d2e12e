/*
 * Passes height changes of the text on to the growing view that holds this one, and keeps the
 * colour, shadow, scroll and selection state that view needs. A new height goes from
 * setContentSize to the growing view, which places this view again through _secretSetFrame; a flag
 * silences reports during that placement, so the two do not call each other in circles. The
 * growing view is held weakly, and without one, heights are still recorded but go nowhere.
 */
#include "KRUITextView.h"

#include "Base/Format.h"
#include "KRSwellTextView.h"

#include <cmath>

KRUITextView::KRUITextView(const tk::Rect& frame) : tk::TextView(frame) {
    // The growing view extends this view 8 points above and 6 below itself.
    setScrollIndicatorInsets(tk::EdgeInsets{8, 0, 6, 0});
    m_lastContentHeight = contentSize().height;
}

KRSwellTextView* KRUITextView::parent() const { return m_parent.get().get(); }

void KRUITextView::setParent(KRSwellTextView* parent) { m_parent = parent; }

void KRUITextView::setFrame(const tk::Rect&) {}

void KRUITextView::_secretSetFrame(const tk::Rect& frame) {
    // A new frame can change the content size at once, and setContentSize then records the height
    // without calling back into the placement under way.
    m_reportsContentSizeChanges = false;
    tk::TextView::setFrame(frame);
    m_reportsContentSizeChanges = true;
}

void KRUITextView::setContentOffset(const tk::Point& offset) {
    if (m_disallowsSetContentOffset) return;
    tk::TextView::setContentOffset(offset);
}

void KRUITextView::setDisallowsSetContentOffset(bool disallows) {
    if (disallows == m_disallowsSetContentOffset) return;
    // Must come before the flag is set, because setContentOffset ignores every call once it is on.
    if (disallows) setContentOffset(tk::Point{0, 0});
    m_disallowsSetContentOffset = disallows;
    setShowsVerticalScrollIndicator(!disallows);
}

void KRUITextView::setContentSize(const tk::Size& size) {
    tk::TextView::setContentSize(size);
    if (size.height == m_lastContentHeight) return;
    m_lastContentHeight = size.height;
    if (!m_reportsContentSizeChanges) return;
    if (base::RefPtr<KRSwellTextView> parent = m_parent.get()) parent->krUITextView_contentSizeChanged(this, size);
}

void KRUITextView::setTextColor(base::RefPtr<tk::Color> color) {
    // With black set, then red set while highlighted, un-highlighting brings back black.
    if (!m_highlighted) m_savedTextColor = color;
    tk::TextView::setTextColor(std::move(color));
}

void KRUITextView::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    tk::TextView::setTextColor(highlighted ? m_highlightedTextColor : m_savedTextColor);
}

void KRUITextView::setShadowColor(base::RefPtr<tk::Color> color) {
    if (color == m_shadowColor) return;
    m_shadowColor = std::move(color);
    applyShadow();
}

void KRUITextView::setShadowOffset(const tk::Size& offset) {
    if (offset.width == m_shadowOffset.width && offset.height == m_shadowOffset.height) return;
    m_shadowOffset = offset;
    applyShadow();
}

void KRUITextView::applyShadow() {
    if (!m_shadowColor) {
        m_shadowRule.clear();
        return;
    }
    // Components are rounded to whole numbers from 0 to 255, so 0.5 becomes 127.5 and then 128;
    // alpha stays a fraction.
    const std::string colour =
        base::format("rgba(%@, %@, %@, %@)", int(std::lround(m_shadowColor->red() * 255)),
                     int(std::lround(m_shadowColor->green() * 255)), int(std::lround(m_shadowColor->blue() * 255)),
                     double(m_shadowColor->alpha()));
    m_shadowRule = base::format("body { text-shadow: %@ %fpx %fpx 0px; }", colour, double(m_shadowOffset.width),
                                double(m_shadowOffset.height));
}

void KRUITextView::_beginPinningInputViews() { m_pinnedCursorPosition = selectedRange(); }

void KRUITextView::_endPinningInputViews() { m_pinnedCursorPosition = base::Range{0, 0}; }

bool KRUITextView::becomeFirstResponder() {
    base::RefPtr<KRSwellTextView> parent = m_parent.get();
    if (parent && !parent->canBecomeFirstResponder()) return false;
    if (!tk::TextView::becomeFirstResponder()) return false;
    // Only the start is compared: a remembered range at 5 replaces a selection at 0, but a
    // selection already at 5 keeps its own length.
    if (m_pinnedCursorPosition.location != 0 && selectedRange().location != m_pinnedCursorPosition.location)
        setSelectedRange(m_pinnedCursorPosition);
    return true;
}

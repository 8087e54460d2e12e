/*
 * Draws a divider from up to two subviews, a main line and a shadow line, each existing only while
 * its colour is set. The colour setters create, recolour or remove the subviews through
 * updateLine, and layoutSubviews places them along the chosen direction. The fitting thickness
 * follows from the colours, not from the subviews' frames.
 */
#include "KRDividerView.h"

#include "Base/Format.h"
#include "Base/Log.h"

// Takes the member by reference, so that it can fill or clear either m_line or m_shadowLine.
void KRDividerView::updateLine(base::RefPtr<KRSteadfastLineView>& line, tk::Color* color) {
    if (!color) {
        if (line) line->removeFromSuperview();
        line = nullptr;
        return;
    }
    if (!line) {
        line = KRSteadfastLineView::initWithFrame(tk::Rect{});
        // setDisappearsOnHighlight reaches only lines that exist, so a new line must pick up the
        // current setting here.
        line->setDisappearsOnHighlight(m_disappearsOnHighlight);
        addSubview(line.get());
    }
    line->forceSetBackgroundColor(color);
}

void KRDividerView::setDefaultColor(base::RefPtr<tk::Color> color) {
    if (color == m_defaultColor) return;
    m_defaultColor = std::move(color);
    updateLine(m_line, m_defaultColor.get());
}

void KRDividerView::setShadowColor(base::RefPtr<tk::Color> color) {
    if (color == m_shadowColor) return;
    m_shadowColor = std::move(color);
    updateLine(m_shadowLine, m_shadowColor.get());
}

void KRDividerView::setDisappearsOnHighlight(bool disappears) {
    if (disappears == m_disappearsOnHighlight) return;
    m_disappearsOnHighlight = disappears;
    if (m_line) m_line->setDisappearsOnHighlight(disappears);
    if (m_shadowLine) m_shadowLine->setDisappearsOnHighlight(disappears);
}

void KRDividerView::setHighlighted(bool highlighted) {
    KR_LOG_DIAGNOSTIC(base::format("set highlighted %i", highlighted ? 1 : 0));
}

tk::Size KRDividerView::sizeThatFits(const tk::Size& size) const {
    // One point for each colour set: 2 with both, 0 with none.
    const float thickness = (m_defaultColor ? 1.0f : 0.0f) + (m_shadowColor ? 1.0f : 0.0f);
    if (m_vertical) return tk::Size{thickness, size.height};
    return tk::Size{size.width, thickness};
}

void KRDividerView::layoutSubviews() {
    const tk::Size size = bounds().size;
    if (m_vertical) {
        // The last point is left for the shadow, but the line never gets thinner than 1: a width
        // of 5 gives a line of 4 with the shadow at x = 4, and a width of 1 still gives a line of
        // 1.
        const float width = size.width - 1 > 1 ? size.width - 1 : 1;
        if (m_line) m_line->setFrame(tk::makeRect(0, 0, width, size.height));
        if (m_shadowLine) m_shadowLine->setFrame(tk::makeRect(width, 0, 1, size.height));
    } else {
        const float height = size.height - 1 > 1 ? size.height - 1 : 1;
        if (m_line) m_line->setFrame(tk::makeRect(0, 0, size.width, height));
        if (m_shadowLine) m_shadowLine->setFrame(tk::makeRect(0, height, size.width, 1));
    }
}

#pragma once
// A one-point line, vertical or horizontal, with an optional one-point shadow
// line beside it. Cards place it between a label and a value.

#include "KRSteadfastLineView.h"

class KRDividerView : public tk::View {
public:
    static base::Ref<KRDividerView> initWithFrame(const tk::Rect& frame) {
        return base::adoptRef(new KRDividerView(frame));
    }

    // Takes effect at the next layout.
    bool isVertical() const { return m_vertical; }
    void setVertical(bool vertical) { m_vertical = vertical; }
    // The line's colour; none means no line.
    tk::Color* defaultColor() const { return m_defaultColor.get(); }
    void setDefaultColor(base::RefPtr<tk::Color> color);
    // The shadow line's colour; none means no shadow line.
    tk::Color* shadowColor() const { return m_shadowColor.get(); }
    void setShadowColor(base::RefPtr<tk::Color> color);
    bool disappearsOnHighlight() const { return m_disappearsOnHighlight; }
    void setDisappearsOnHighlight(bool disappears);
    // Changes nothing; traced for diagnostics.
    void setHighlighted(bool highlighted);

    KRSteadfastLineView* line() const { return m_line.get(); }
    KRSteadfastLineView* shadowLine() const { return m_shadowLine.get(); }

    tk::Size sizeThatFits(const tk::Size& size) const override;
    void layoutSubviews() override;

protected:
    explicit KRDividerView(const tk::Rect& frame) : tk::View(frame) {}

private:
    void updateLine(base::RefPtr<KRSteadfastLineView>& line, tk::Color* color);

    bool m_vertical = false;
    bool m_disappearsOnHighlight = true;
    base::RefPtr<tk::Color> m_defaultColor, m_shadowColor;
    base::RefPtr<KRSteadfastLineView> m_line, m_shadowLine;
};

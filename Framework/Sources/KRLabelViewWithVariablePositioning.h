#pragma once
// A label with padding around it, as the legacy card's section headers use
// (the linked-cards header): the label sits at (horizontal padding, top
// padding), as wide as the view less the horizontal padding on both sides, at
// its own fitted height; the view's fitting height adds the top and bottom
// padding to it.

#include "Toolkit/Label.h"
#include "Toolkit/View.h"

#include <string>

class KRLabelViewWithVariablePositioning : public tk::View {
public:
    static base::Ref<KRLabelViewWithVariablePositioning> initWithFrame(const tk::Rect& frame) {
        return base::adoptRef(new KRLabelViewWithVariablePositioning(frame));
    }

    tk::Label* label() const { return m_label.ptr(); }
    // A change sizes the label to fit and lays the view out again.
    void setLabelFont(base::Ref<tk::Font> font);
    void setLabelText(std::string text);
    void setLabelTextColor(base::RefPtr<tk::Color> color) { m_label->setTextColor(std::move(color)); }
    void setLabelShadowColor(base::RefPtr<tk::Color> color) { m_label->setShadowColor(std::move(color)); }
    void setLabelShadowOffset(tk::Size offset) { m_label->setShadowOffset(offset); }

    float topPadding() const { return m_topPadding; }
    void setTopPadding(float padding);
    float bottomPadding() const { return m_bottomPadding; }
    void setBottomPadding(float padding);
    float horizontalPadding() const { return m_horizontalPadding; }
    void setHorizontalPadding(float padding);

    // The width asked for; the label's height and the top and bottom padding.
    tk::Size sizeThatFits(const tk::Size& size) const override;
    void layoutSubviews() override;

private:
    explicit KRLabelViewWithVariablePositioning(const tk::Rect& frame);
    void setPadding(float& slot, float padding);

    base::Ref<tk::Label> m_label;
    float m_topPadding = 0, m_bottomPadding = 0, m_horizontalPadding = 0;
};

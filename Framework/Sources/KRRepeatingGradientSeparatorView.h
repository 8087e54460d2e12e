#pragma once
// A separator of stacked gradient bands, one per step of height, each fading
// from the start colour at its top to the end colour at its bottom.

#include "Toolkit/Color.h"
#include "Toolkit/View.h"

#include <vector>

class KRRepeatingGradientSeparatorView : public tk::View {
public:
    static base::Ref<KRRepeatingGradientSeparatorView> initWithFrame(const tk::Rect& frame) {
        return base::adoptRef(new KRRepeatingGradientSeparatorView(frame));
    }

    tk::Color* startColor() const { return m_startColor.get(); }
    void setStartColor(base::RefPtr<tk::Color> color);
    tk::Color* endColor() const { return m_endColor.get(); }
    void setEndColor(base::RefPtr<tk::Color> color);
    float step() const { return m_step; }
    void setStep(float step) { m_step = step; }
    // Start and end colour, made on first use.
    const std::vector<base::Ref<tk::Color>>& gradientColors();

    // Builds the bands at the first layout only; a later change of height
    // keeps the bands built.
    void layoutSubviews() override;

protected:
    explicit KRRepeatingGradientSeparatorView(const tk::Rect& frame);

private:
    // A colour change drops the cached pair and recolours the bands already built.
    void colorsChanged();

    base::RefPtr<tk::Color> m_startColor, m_endColor;
    float m_step = 44;
    std::vector<base::Ref<tk::Color>> m_gradientColors;
};

/*
 * Fills a view's height with equal gradient layers, built once at layout time. The two colours are
 * cached as a pair that every band shares; a colour setter empties the cache and hands the new
 * pair to the bands already there.
 */
#include "KRRepeatingGradientSeparatorView.h"

#include "Categories/Color+KRUIDefaultColors.h"

#include "Toolkit/GradientLayer.h"
#include "Toolkit/Layer.h"

#include <cmath>

KRRepeatingGradientSeparatorView::KRRepeatingGradientSeparatorView(const tk::Rect& frame)
    : tk::View(frame), m_startColor(tk::Color::clearColor()), m_endColor(KRUIDefaultColors::cardCellSeparatorColor()) {}

void KRRepeatingGradientSeparatorView::setStartColor(base::RefPtr<tk::Color> color) {
    // Colours are compared by pointer, so an equal colour in another object still recolours the
    // bands.
    if (color == m_startColor) return;
    m_startColor = std::move(color);
    colorsChanged();
}

void KRRepeatingGradientSeparatorView::setEndColor(base::RefPtr<tk::Color> color) {
    if (color == m_endColor) return;
    m_endColor = std::move(color);
    colorsChanged();
}

const std::vector<base::Ref<tk::Color>>& KRRepeatingGradientSeparatorView::gradientColors() {
    // An empty vector means the pair has not been made since the last colour change.
    if (m_gradientColors.empty()) {
        // An absent colour draws as clear.
        m_gradientColors.push_back(m_startColor ? base::Ref<tk::Color>(*m_startColor) : tk::Color::clearColor());
        m_gradientColors.push_back(m_endColor ? base::Ref<tk::Color>(*m_endColor) : tk::Color::clearColor());
    }
    return m_gradientColors;
}

void KRRepeatingGradientSeparatorView::colorsChanged() {
    // Must come before the loop, since gradientColors() would otherwise return the old pair.
    m_gradientColors.clear();
    for (const base::Ref<tk::Layer>& band : layer()->sublayers()) {
        if (auto* gradient = dynamic_cast<tk::GradientLayer*>(band.ptr())) gradient->setColors(gradientColors());
    }
}

void KRRepeatingGradientSeparatorView::layoutSubviews() {
    if (!layer()->sublayers().empty()) return;
    const tk::Rect b = bounds();
    // Guards the division below.
    if (m_step <= 0) return;
    // Halves go to the even neighbour.
    const long bands = std::lrint(b.size.height / m_step);
    for (long i = 0; i < bands; ++i) {
        base::Ref<tk::GradientLayer> band = tk::GradientLayer::layer();
        band->setColors(gradientColors());
        band->setStartPoint(tk::Point{0.5f, 0});
        band->setEndPoint(tk::Point{0.5f, 1});
        band->setFrame(tk::makeRect(b.origin.x, static_cast<float>(i) * m_step, b.size.width, m_step));
        layer()->addSublayer(band.ptr());
    }
}

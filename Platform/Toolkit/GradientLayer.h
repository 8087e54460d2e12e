/*
 * Keeps a gradient's colours and end points as plain values; the draw pass reads them and does the
 * drawing.
 */
#pragma once
// A two-colour linear gradient layer.

#include "Toolkit/Color.h"
#include "Toolkit/Layer.h"

#include <vector>

namespace tk {

class GradientLayer final : public Layer {
public:
    static base::Ref<GradientLayer> layer() { return base::adoptRef(new GradientLayer); }
    const std::vector<base::Ref<Color>>& colors() const { return m_colors; }
    void setColors(std::vector<base::Ref<Color>> colors) { m_colors = std::move(colors); }
    Point startPoint() const { return m_start; }
    void setStartPoint(Point p) { m_start = p; }
    Point endPoint() const { return m_end; }
    void setEndPoint(Point p) { m_end = p; }

private:
    GradientLayer() = default;
    std::vector<base::Ref<Color>> m_colors;
    // Fractions of the layer's frame, not points: by default the line runs down the middle, from
    // minY to maxY.
    Point m_start{0.5f, 0}, m_end{0.5f, 1};
};

}  // namespace tk

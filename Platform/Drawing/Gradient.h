#pragma once
// Colour stops for linear and radial gradients, at locations from 0 to 1.

#include "Drawing/Color.h"

#include <vector>

namespace gfx {

struct GradientStop {
    float location = 0;
    Color color;
    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

struct Gradient {
    std::vector<GradientStop> stops;

    static Gradient twoColor(const Color& start, const Color& end) { return {{{0, start}, {1, end}}}; }
    friend bool operator==(const Gradient&, const Gradient&) = default;
};

}  // namespace gfx

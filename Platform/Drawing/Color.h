#pragma once
// A colour in the device RGB space: straight (not premultiplied) components
// from 0 to 1.

namespace gfx {

struct Color {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;

    constexpr Color() = default;
    constexpr Color(float r, float g, float b, float a) : red(r), green(g), blue(b), alpha(a) {}
    static constexpr Color gray(float level, float a) { return {level, level, level, a}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    constexpr Color withAlpha(float a) const { return {red, green, blue, a}; }
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace gfx

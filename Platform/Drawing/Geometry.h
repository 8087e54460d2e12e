#pragma once
// Geometry in 32-bit floats, shared by drawing and the toolkit. Coordinates are
// points with y growing downwards; origin at the top left. All arithmetic is
// done in float so that results match single-precision callers exactly.

#include <cmath>

namespace gfx {

struct Point {
    float x = 0;
    float y = 0;
    constexpr Point() = default;
    constexpr Point(float x_, float y_) : x(x_), y(y_) {}
    static constexpr Point zero() { return {}; }
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size {
    float width = 0;
    float height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    static constexpr Size zero() { return {}; }
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

struct EdgeInsets {
    float top = 0;
    float left = 0;
    float bottom = 0;
    float right = 0;
    constexpr EdgeInsets() = default;
    constexpr EdgeInsets(float t, float l, float b, float r) : top(t), left(l), bottom(b), right(r) {}
    static constexpr EdgeInsets zero() { return {}; }
    friend constexpr bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// A rectangle may have a negative width or height; the functions below work on
// its standardised form (non-negative size). The null rectangle (infinite
// origin) is what the intersection of disjoint rectangles answers.
struct Rect {
    Point origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    static constexpr Rect zero() { return {}; }
    static Rect null() { return Rect(INFINITY, INFINITY, 0, 0); }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;

    bool isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
    // Null, or no area.
    bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }
    Rect standardized() const;

    float minX() const { return standardized().origin.x; }
    float minY() const { return standardized().origin.y; }
    float maxX() const {
        Rect r = standardized();
        return r.origin.x + r.size.width;
    }
    float maxY() const {
        Rect r = standardized();
        return r.origin.y + r.size.height;
    }
    float midX() const {
        Rect r = standardized();
        return r.origin.x + r.size.width * 0.5f;
    }
    float midY() const {
        Rect r = standardized();
        return r.origin.y + r.size.height * 0.5f;
    }
    float width() const { return std::fabs(size.width); }
    float height() const { return std::fabs(size.height); }
    Point center() const { return {midX(), midY()}; }

    // Grows (negative) or shrinks (positive) each side; null when nothing is left.
    Rect insetBy(float dx, float dy) const;
    Rect insetBy(const EdgeInsets& insets) const;
    Rect offsetBy(float dx, float dy) const;
    // The smallest rectangle holding both; a null operand is ignored.
    Rect unionWith(const Rect& other) const;
    // Null when the two do not overlap (touching edges give a zero-area rectangle).
    Rect intersection(const Rect& other) const;
    bool intersects(const Rect& other) const { return !intersection(other).isEmpty(); }
    // Half-open: the maximum edges are outside.
    bool contains(Point p) const;
    bool contains(const Rect& other) const;
    // The smallest rectangle with whole-number edges that holds this one.
    Rect integral() const;
};

// [a b 0; c d 0; tx ty 1]: a point maps to (a x + c y + tx, b x + d y + ty).
struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    constexpr AffineTransform() = default;
    constexpr AffineTransform(float a_, float b_, float c_, float d_, float tx_, float ty_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}
    static constexpr AffineTransform identity() { return {}; }
    static constexpr AffineTransform translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static constexpr AffineTransform scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotation(float radians);
    friend constexpr bool operator==(const AffineTransform&, const AffineTransform&) = default;

    bool isIdentity() const { return *this == identity(); }
    // First this transform, then `other`.
    AffineTransform concat(const AffineTransform& other) const;
    AffineTransform translatedBy(float x, float y) const { return translation(x, y).concat(*this); }
    AffineTransform scaledBy(float sx, float sy) const { return scale(sx, sy).concat(*this); }
    AffineTransform rotatedBy(float radians) const { return rotation(radians).concat(*this); }
    // The transform itself when it cannot be inverted.
    AffineTransform inverted() const;

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Size apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // The bounding box of the transformed corners.
    Rect apply(const Rect& r) const;
};

}  // namespace gfx

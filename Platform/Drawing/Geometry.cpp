/*
 * Implements rectangle and affine transform arithmetic on values, with no shared state. Rectangle
 * operations standardise their operands first, directly or through the edge accessors, so negative
 * sizes work everywhere. Null is tested before any arithmetic, because its infinite origin would
 * otherwise leak into the results.
 */
#include "Drawing/Geometry.h"

#include <algorithm>

namespace gfx {

Rect Rect::standardized() const {
    Rect r = *this;
    // The origin moves to the opposite edge before the sign flips: x 10 with width -4 becomes x 6
    // with width 4.
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

Rect Rect::insetBy(float dx, float dy) const { return insetBy(EdgeInsets(dy, dx, dy, dx)); }

Rect Rect::insetBy(const EdgeInsets& insets) const {
    if (isNull()) return *this;
    Rect r = standardized();
    r.origin.x += insets.left;
    r.origin.y += insets.top;
    r.size.width -= insets.left + insets.right;
    r.size.height -= insets.top + insets.bottom;
    // Exactly zero survives as an empty rectangle: a width of 10 inset by 5 a side gives 0, by 6
    // gives -2 and so null.
    if (r.size.width < 0 || r.size.height < 0) return null();
    return r;
}

Rect Rect::offsetBy(float dx, float dy) const {
    if (isNull()) return *this;
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    return r;
}

Rect Rect::unionWith(const Rect& other) const {
    if (isNull()) return other.standardized();
    if (other.isNull()) return standardized();
    float x0 = std::min(minX(), other.minX()), y0 = std::min(minY(), other.minY());
    float x1 = std::max(maxX(), other.maxX()), y1 = std::max(maxY(), other.maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::intersection(const Rect& other) const {
    if (isNull() || other.isNull()) return null();
    float x0 = std::max(minX(), other.minX()), y0 = std::max(minY(), other.minY());
    float x1 = std::min(maxX(), other.maxX()), y1 = std::min(maxY(), other.maxY());
    // Strict comparison keeps touching edges: 0..10 and 10..20 meet in a zero width at 10.
    if (x1 < x0 || y1 < y0) return null();
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool Rect::contains(Point p) const {
    if (isNull()) return false;
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& other) const {
    if (isNull() || other.isNull()) return false;
    // Edges are inclusive here, unlike for points, so a rectangle contains itself.
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() && other.maxY() <= maxY();
}

Rect Rect::integral() const {
    if (isNull()) return *this;
    // Edges are rounded rather than the size: 0.5..2.2 becomes 0..3, width 3, where rounding up
    // the width 1.7 would give 2.
    float x0 = std::floor(minX()), y0 = std::floor(minY());
    float x1 = std::ceil(maxX()), y1 = std::ceil(maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

AffineTransform AffineTransform::rotation(float radians) {
    float s = std::sin(radians), c = std::cos(radians);
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::concat(const AffineTransform& o) const {
    // Points are row vectors, so this matrix stands on the left and its translation passes through
    // the linear part of `o`.
    return {a * o.a + b * o.c, a * o.b + b * o.d,          c * o.a + d * o.c,
            c * o.b + d * o.d, tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
}

AffineTransform AffineTransform::inverted() const {
    float det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) return *this;
    float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The translation is undone through the inverted linear part: scale 2 with tx 6 gives scale
    // 0.5 with tx -3.
    return {ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}

Rect AffineTransform::apply(const Rect& r) const {
    if (r.isNull()) return r;
    Rect s = r.standardized();
    // All four corners are needed, since under rotation or shear any of them can become an
    // extreme.
    Point corners[4] = {apply(Point(s.minX(), s.minY())), apply(Point(s.maxX(), s.minY())),
                        apply(Point(s.minX(), s.maxY())), apply(Point(s.maxX(), s.maxY()))};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Point& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace gfx

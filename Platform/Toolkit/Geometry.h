#pragma once
// The toolkit's geometry: the drawing library's 32-bit float types, plus the
// edge insets and the few rectangle operations views need.

#include "Drawing/Geometry.h"

#include <algorithm>

namespace tk {

using Point = gfx::Point;
using Size = gfx::Size;
using Rect = gfx::Rect;

using EdgeInsets = gfx::EdgeInsets;

inline Rect makeRect(float x, float y, float w, float h) { return Rect{Point{x, y}, Size{w, h}}; }
inline float minX(const Rect& r) { return r.origin.x; }
inline float minY(const Rect& r) { return r.origin.y; }
inline float maxX(const Rect& r) { return r.origin.x + r.size.width; }
inline float maxY(const Rect& r) { return r.origin.y + r.size.height; }
inline float midX(const Rect& r) { return r.origin.x + r.size.width / 2; }
inline float midY(const Rect& r) { return r.origin.y + r.size.height / 2; }
inline bool rectIsEmpty(const Rect& r) { return r.size.width <= 0 || r.size.height <= 0; }
// Half-open, as hit testing needs: the maximum edges are outside.
inline bool rectContainsPoint(const Rect& r, const Point& p) {
    return p.x >= minX(r) && p.x < maxX(r) && p.y >= minY(r) && p.y < maxY(r);
}
inline bool rectIntersectsRect(const Rect& a, const Rect& b) {
    return !rectIsEmpty(a) && !rectIsEmpty(b) && minX(a) < maxX(b) && minX(b) < maxX(a) && minY(a) < maxY(b) &&
           minY(b) < maxY(a);
}
inline Rect rectOffset(const Rect& r, float dx, float dy) {
    return makeRect(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
}
inline Rect rectInsetBy(const Rect& r, const EdgeInsets& i) {
    return makeRect(r.origin.x + i.left, r.origin.y + i.top, r.size.width - i.left - i.right,
                    r.size.height - i.top - i.bottom);
}

}  // namespace tk

#pragma once
// The toolkit's geometry: the drawing library's 32-bit float types, plus the
// free-function spellings of the rectangle operations views use. Each one is
// the gfx::Rect operation of the same meaning, so the rules (standardised
// rectangles, half-open containment, null for disjoint intersections) are the
// drawing layer's.

#include "Drawing/Geometry.h"

namespace tk {

using Point = gfx::Point;
using Size = gfx::Size;
using Rect = gfx::Rect;

using EdgeInsets = gfx::EdgeInsets;

inline Rect makeRect(float x, float y, float w, float h) { return Rect(x, y, w, h); }
inline float minX(const Rect& r) { return r.minX(); }
inline float minY(const Rect& r) { return r.minY(); }
inline float maxX(const Rect& r) { return r.maxX(); }
inline float maxY(const Rect& r) { return r.maxY(); }
inline float midX(const Rect& r) { return r.midX(); }
inline float midY(const Rect& r) { return r.midY(); }
inline bool rectIsEmpty(const Rect& r) { return r.isEmpty(); }
// Half-open, as hit testing needs: the maximum edges are outside.
inline bool rectContainsPoint(const Rect& r, const Point& p) { return r.contains(p); }
inline bool rectContainsRect(const Rect& r, const Rect& other) { return r.contains(other); }
// Rectangles that only touch do not intersect.
inline bool rectIntersectsRect(const Rect& a, const Rect& b) { return a.intersects(b); }
inline Rect rectIntersection(const Rect& a, const Rect& b) { return a.intersection(b); }
inline Rect rectUnion(const Rect& a, const Rect& b) { return a.unionWith(b); }
inline Rect rectOffset(const Rect& r, float dx, float dy) { return r.offsetBy(dx, dy); }
inline Rect rectInset(const Rect& r, float dx, float dy) { return r.insetBy(dx, dy); }
// Null when the insets leave nothing.
inline Rect rectInsetBy(const Rect& r, const EdgeInsets& i) { return r.insetBy(i); }

}  // namespace tk

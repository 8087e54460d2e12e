/*
 * Records drawing steps as a flat list of elements and turns them into a cairo path only in
 * addToCairo. Rectangles, ellipses and rounded rectangles are broken down into the same basic
 * elements, so bounds and replay need no cases for them. No current point is tracked while
 * recording; cairo supplies it during replay, so the order of the elements matters.
 */
#include "Drawing/Path.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

namespace gfx {

namespace {
constexpr float kPi = 3.14159265358979323846f;
}

Path Path::rect(const Rect& r) {
    Path p;
    p.addRect(r);
    return p;
}

Path Path::ellipseInRect(const Rect& r) {
    Path p;
    p.addEllipseInRect(r);
    return p;
}

Path Path::roundedRect(const Rect& r, float radius, unsigned corners) {
    Path p;
    p.addRoundedRect(r, radius, corners);
    return p;
}

void Path::moveTo(Point p) { m_elements.push_back({Kind::Move, {p, {}, {}}}); }
void Path::lineTo(Point p) { m_elements.push_back({Kind::Line, {p, {}, {}}}); }
// Curves keep their control points first and the end point last, the order in which addToCairo
// reads them.
void Path::quadCurveTo(Point c, Point e) { m_elements.push_back({Kind::Quad, {c, e, {}}}); }
void Path::curveTo(Point c1, Point c2, Point e) { m_elements.push_back({Kind::Cubic, {c1, c2, e}}); }
void Path::closeSubpath() { m_elements.push_back({Kind::Close, {}}); }

void Path::addArc(Point center, float radius, float startAngle, float endAngle, bool clockwise) {
    Element e{Kind::Arc, {center, {}, {}}};
    e.radius = radius;
    e.start = startAngle;
    e.end = endAngle;
    e.clockwise = clockwise;
    m_elements.push_back(e);
}

void Path::addRect(const Rect& r) {
    Rect s = r.standardized();
    moveTo({s.minX(), s.minY()});
    lineTo({s.maxX(), s.minY()});
    lineTo({s.maxX(), s.maxY()});
    lineTo({s.minX(), s.maxY()});
    closeSubpath();
}

void Path::addEllipseInRect(const Rect& r) {
    // Four cubic quarters; the control distance is the usual circle constant.
    Rect s = r.standardized();
    // With rx = 50 the control points lie about 27.6 from the ends of each quarter, along the
    // tangent there.
    const float k = 0.5522847498f;
    float cx = s.midX(), cy = s.midY(), rx = s.width() / 2, ry = s.height() / 2;
    moveTo({cx + rx, cy});
    curveTo({cx + rx, cy + ry * k}, {cx + rx * k, cy + ry}, {cx, cy + ry});
    curveTo({cx - rx * k, cy + ry}, {cx - rx, cy + ry * k}, {cx - rx, cy});
    curveTo({cx - rx, cy - ry * k}, {cx - rx * k, cy - ry}, {cx, cy - ry});
    curveTo({cx + rx * k, cy - ry}, {cx + rx, cy - ry * k}, {cx + rx, cy});
    closeSubpath();
}

void Path::addRoundedRect(const Rect& r, float radius, unsigned corners) {
    Rect s = r.standardized();
    // A 100 x 40 rectangle with radius 30 gets 20, so neighbouring arcs can meet but not overlap.
    float rad = std::clamp(radius, 0.0f, std::min(s.width(), s.height()) / 2);
    auto radiusFor = [&](unsigned corner) { return (corners & corner) ? rad : 0.0f; };
    float tl = radiusFor(RectCornerTopLeft), tr = radiusFor(RectCornerTopRight);
    float br = radiusFor(RectCornerBottomRight), bl = radiusFor(RectCornerBottomLeft);
    moveTo({s.minX() + tl, s.minY()});
    lineTo({s.maxX() - tr, s.minY()});
    // The arc starts where the line above ended, so the joining line has no length. A corner with
    // radius 0 needs no arc, as the lines then meet in the corner itself.
    if (tr > 0) addArc({s.maxX() - tr, s.minY() + tr}, tr, -kPi / 2, 0, true);
    lineTo({s.maxX(), s.maxY() - br});
    if (br > 0) addArc({s.maxX() - br, s.maxY() - br}, br, 0, kPi / 2, true);
    lineTo({s.minX() + bl, s.maxY()});
    if (bl > 0) addArc({s.minX() + bl, s.maxY() - bl}, bl, kPi / 2, kPi, true);
    lineTo({s.minX(), s.minY() + tl});
    // Ends at (minX + tl, minY), where the outline began.
    if (tl > 0) addArc({s.minX() + tl, s.minY() + tl}, tl, kPi, 3 * kPi / 2, true);
    closeSubpath();
}

// If the other path does not begin with a move, its first element continues from this path's last
// point on replay.
void Path::append(const Path& other) {
    m_elements.insert(m_elements.end(), other.m_elements.begin(), other.m_elements.end());
}

Rect Path::bounds() const {
    Rect box = Rect::null();
    auto add = [&](Rect r) { box = box.unionWith(r); };
    for (const Element& e : m_elements) {
        switch (e.kind) {
        case Kind::Move:
        case Kind::Line: add(Rect(e.p[0], Size())); break;
        case Kind::Quad:
            add(Rect(e.p[0], Size()));
            add(Rect(e.p[1], Size()));
            break;
        case Kind::Cubic:
            for (const Point& p : e.p) add(Rect(p, Size()));
            break;
        // Counts the whole circle whatever the angles: a quarter arc of radius 10 still adds a 20
        // x 20 box.
        case Kind::Arc: add(Rect(e.p[0].x - e.radius, e.p[0].y - e.radius, 2 * e.radius, 2 * e.radius)); break;
        case Kind::Close: break;
        }
    }
    return box;
}

void Path::addToCairo(cairo_t* cr) const {
    // Discards any path the context already holds. Cairo maps points by the transform in force as
    // they are added, so it must be set before this call.
    cairo_new_path(cr);
    for (const Element& e : m_elements) {
        switch (e.kind) {
        case Kind::Move: cairo_move_to(cr, e.p[0].x, e.p[0].y); break;
        case Kind::Line: cairo_line_to(cr, e.p[0].x, e.p[0].y); break;
        case Kind::Quad: {
            // Raise the quadratic to a cubic from the current point.
            double x0 = e.p[0].x, y0 = e.p[0].y;
            // With no current point the control point stands in for the start, and cairo begins
            // the curve there.
            if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &x0, &y0);
            double cx = e.p[0].x, cy = e.p[0].y, x = e.p[1].x, y = e.p[1].y;
            // From (0, 0) with control (3, 3) and end (6, 0), the cubic's controls are (2, 2) and
            // (4, 2), each two thirds of the way from an end to the control.
            cairo_curve_to(cr, x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), x + 2.0 / 3 * (cx - x),
                           y + 2.0 / 3 * (cy - y), x, y);
            break;
        }
        case Kind::Cubic: cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y); break;
        case Kind::Arc:
            // cairo_arc runs towards growing angles, which is clockwise with y down;
            // cairo_arc_negative runs the other way.
            if (e.clockwise) cairo_arc(cr, e.p[0].x, e.p[0].y, e.radius, e.start, e.end);
            else cairo_arc_negative(cr, e.p[0].x, e.p[0].y, e.radius, e.start, e.end);
            break;
        case Kind::Close: cairo_close_path(cr); break;
        }
    }
}

}  // namespace gfx

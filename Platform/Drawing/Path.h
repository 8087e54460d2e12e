#pragma once
// A path in user space, kept as a list of elements and replayed into a
// context when filled, stroked or clipped to. Angles are in radians measured
// from the +x axis towards +y; with y pointing down, "clockwise" is clockwise
// as seen on the bitmap.

#include "Drawing/Geometry.h"

#include <vector>

typedef struct _cairo cairo_t;

namespace gfx {

// Corners of a rectangle, for rounded rectangles with only some corners rounded.
enum RectCorner : unsigned {
    RectCornerTopLeft = 1 << 0,
    RectCornerTopRight = 1 << 1,
    RectCornerBottomLeft = 1 << 2,
    RectCornerBottomRight = 1 << 3,
    RectCornerAll = 0xF,
};

class Path {
public:
    Path() = default;
    static Path rect(const Rect& r);
    // The ellipse inscribed in a rectangle (a circle in a square).
    static Path ellipseInRect(const Rect& r);
    // A rectangle whose chosen corners are quarter circles of `radius`
    // (limited to half the shorter side).
    static Path roundedRect(const Rect& r, float radius, unsigned corners = RectCornerAll);

    void moveTo(Point p);
    void lineTo(Point p);
    void quadCurveTo(Point control, Point end);
    void curveTo(Point control1, Point control2, Point end);
    // Joins the current point (if any) to the arc's start with a line.
    void addArc(Point center, float radius, float startAngle, float endAngle, bool clockwise);
    void addRect(const Rect& r);
    void addEllipseInRect(const Rect& r);
    void addRoundedRect(const Rect& r, float radius, unsigned corners = RectCornerAll);
    void closeSubpath();
    void append(const Path& other);

    bool isEmpty() const { return m_elements.empty(); }
    // Bounding box of the points and control points; null when empty.
    Rect bounds() const;

    // Replays the path as cairo's current path (used by the drawing code).
    void addToCairo(cairo_t* cr) const;

private:
    enum class Kind { Move, Line, Quad, Cubic, Arc, Close };
    struct Element {
        Kind kind;
        Point p[3];
        float radius = 0, start = 0, end = 0;
        bool clockwise = false;
    };
    std::vector<Element> m_elements;
};

}  // namespace gfx

/*
 * Checks rectangle and affine transform arithmetic on small values that can be worked out by hand.
 * Rectangles are compared exactly, apart from the rotated one, whose angle is only a rounded value
 * of pi / 2.
 */
#include "Drawing/Geometry.h"

#include "Testing/TestEnvironment.h"

#include <cmath>

using namespace gfx;

class GeometryTests : public testing_support::KRTest {};

TEST_F(GeometryTests, RectangleOperationsWorkOnTheStandardisedForm) {
    Rect flipped(10, 10, -10, -5);  // the same area as (0, 5, 10, 5)
    EXPECT_EQ(flipped.standardized(), Rect(0, 5, 10, 5));
    EXPECT_EQ(flipped.minX(), 0);
    EXPECT_EQ(flipped.maxY(), 10);
    EXPECT_TRUE(flipped.contains(Point(0, 5)));
    EXPECT_EQ(flipped.offsetBy(1, 1), Rect(1, 6, 10, 5));
    // The union runs from (0, 5) to (21, 21), hence 21 wide and 16 high.
    EXPECT_EQ(flipped.unionWith(Rect(20, 20, 1, 1)), Rect(0, 5, 21, 16));
}

TEST_F(GeometryTests, IntersectionUnionAndInsetEdges) {
    struct Case {
        Rect a, b;
        Rect intersection;
        // Kept apart from the expected rectangle because a null result means no contact at all,
        // while a zero-width one still has a position.
        bool nullIntersection;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}, false},
        {{0, 0, 10, 10}, {20, 0, 5, 5}, {}, true},              // disjoint
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}, false},  // touching edges: zero width, not null
        {{0, 0, 10, 10}, {2, 2, 3, 3}, {2, 2, 3, 3}, false},    // contained
    };
    for (const Case& c : cases) {
        Rect r = c.a.intersection(c.b);
        EXPECT_EQ(r.isNull(), c.nullIntersection);
        if (!c.nullIntersection) {
            EXPECT_EQ(r, c.intersection);
            // Swapping the operands must not change the result.
            EXPECT_EQ(c.b.intersection(c.a), c.intersection);
        }
    }
    // Sharing an edge is not enough here, although intersection gives a non-null, zero-width
    // rectangle for the same pair.
    EXPECT_FALSE(Rect(0, 0, 10, 10).intersects(Rect(10, 0, 5, 5)));
    // Null adds nothing to a union, so it can serve as the starting value when rectangles are
    // accumulated.
    EXPECT_EQ(Rect::null().unionWith(Rect(1, 2, 3, 4)), Rect(1, 2, 3, 4));
    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(2, 3), Rect(2, 3, 6, 4));
    // The width would be 10 - 2 x 6 = -2; an inset that eats up the rectangle gives null, not a
    // flipped rectangle.
    EXPECT_TRUE(Rect(0, 0, 10, 10).insetBy(6, 0).isNull());
    // Insets go top, left, bottom, right: the origin moves to (2, 1) and the size is 10 - 2 - 4 =
    // 4 by 10 - 1 - 3 = 6.
    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(EdgeInsets(1, 2, 3, 4)), Rect(2, 1, 4, 6));
    // Edges move outwards to whole numbers: 0.5 to 1.5 and 0.25 to 1.25 both become 0 to 2.
    EXPECT_EQ(Rect(0.5f, 0.25f, 1, 1).integral(), Rect(0, 0, 2, 2));
}

TEST_F(GeometryTests, ContainmentIsHalfOpen) {
    Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.contains(Point(0, 0)));
    EXPECT_TRUE(r.contains(Point(9.99f, 9.99f)));
    EXPECT_FALSE(r.contains(Point(10, 5)));
    EXPECT_FALSE(r.contains(Point(5, 10)));
    // A rectangle contains itself, even though points on its far edges are outside.
    EXPECT_TRUE(r.contains(Rect(0, 0, 10, 10)));
    EXPECT_FALSE(r.contains(Rect(1, 1, 10, 1)));
    EXPECT_FALSE(Rect::null().contains(Point(0, 0)));
}

TEST_F(GeometryTests, TransformsConcatenateInOrderAndInvert) {
    // Scale first, then translate: (1, 1) -> (2, 2) -> (12, 2).
    AffineTransform t = AffineTransform::scale(2, 2).concat(AffineTransform::translation(10, 0));
    EXPECT_EQ(t.apply(Point(1, 1)), Point(12, 2));
    // translatedBy applies the translation in the transform's own space.
    EXPECT_EQ(AffineTransform::scale(2, 2).translatedBy(10, 0).apply(Point(1, 1)), Point(22, 2));
    // Undoes the steps in reverse: (12 - 10) / 2 = 1 and 2 / 2 = 1.
    Point back = t.inverted().apply(Point(12, 2));
    EXPECT_FLOAT_EQ(back.x, 1);
    EXPECT_FLOAT_EQ(back.y, 1);
    AffineTransform singular = AffineTransform::scale(0, 1);
    // A scale of zero cannot be undone, so the transform comes back unchanged.
    EXPECT_EQ(singular.inverted(), singular);
    EXPECT_TRUE(AffineTransform::identity().isIdentity());

    // A quarter turn maps (x, y) to (-y, x), so x runs from -20 to 0 and the sides swap.
    Rect turned = AffineTransform::rotation(float(M_PI / 2)).apply(Rect(0, 0, 10, 20));
    EXPECT_NEAR(turned.minX(), -20, 1e-4);
    EXPECT_NEAR(turned.width(), 20, 1e-4);
    EXPECT_NEAR(turned.height(), 10, 1e-4);
}

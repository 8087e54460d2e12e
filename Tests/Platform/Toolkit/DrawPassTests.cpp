// The draw pass: the current graphics context, the order in which a view
// tree is drawn, and image views drawing their shown image.

#include "Testing/TestEnvironment.h"
#include "Toolkit/Color.h"
#include "Toolkit/GradientLayer.h"
#include "Toolkit/GraphicsContext.h"
#include "Toolkit/Image.h"
#include "Toolkit/ImageView.h"
#include "Toolkit/Layer.h"
#include "Toolkit/View.h"

#include <gtest/gtest.h>

namespace {

using namespace tk;

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// Paints a square of its colour at (1, 1) and records the context it was given.
class SquareView final : public View {
public:
    static base::Ref<SquareView> create(const Rect& frame, gfx::Color colour) {
        return base::adoptRef(new SquareView(frame, colour));
    }
    void drawRect(const Rect&) override {
        seen = GraphicsGetCurrentContext();
        ++draws;
        // Without a current context there is nothing to paint on, but the call is already counted,
        // so `draws` counts calls and not painted squares.
        if (!seen) return;
        seen->setFillColor(m_colour);
        seen->fillRect(Rect(1, 1, 2, 2));
    }
    // Not owned, and good only for comparing addresses: the context may be gone once the draw pass
    // is over.
    gfx::BitmapContext* seen = nullptr;
    int draws = 0;

private:
    SquareView(const Rect& frame, gfx::Color colour) : View(frame), m_colour(colour) {}
    gfx::Color m_colour;
};

class DrawPassTest : public testing_support::KRTest {};

TEST_F(DrawPassTest, TheCurrentContextIsSetOnlyWhileDrawing) {
    EXPECT_EQ(GraphicsGetCurrentContext(), nullptr);
    auto outer = gfx::BitmapContext::create({2, 2}, 1);
    auto inner = gfx::BitmapContext::create({2, 2}, 1);
    {
        // The scopes nest like a stack: `b` ends first and brings back `outer`, then the end of
        // `a` brings back null.
        GraphicsContextScope a(*outer);
        EXPECT_EQ(GraphicsGetCurrentContext(), outer.get());
        {
            GraphicsContextScope b(*inner);
            EXPECT_EQ(GraphicsGetCurrentContext(), inner.get());
        }
        EXPECT_EQ(GraphicsGetCurrentContext(), outer.get()) << "the outer context comes back";
    }
    EXPECT_EQ(GraphicsGetCurrentContext(), nullptr);

    base::Ref<SquareView> view = SquareView::create(Rect(0, 0, 4, 4), gfx::Color(1, 0, 0, 1));
    auto context = gfx::BitmapContext::create({4, 4}, 1);
    drawViewHierarchyInContext(*view, *context);
    EXPECT_EQ(view->seen, context.get());
    EXPECT_EQ(GraphicsGetCurrentContext(), nullptr);
    // The square covers 1 up to 3 points each way, so at scale 1 this is its first pixel.
    EXPECT_EQ(context->bitmap().premultiplied(1, 1), kRed);
}

TEST_F(DrawPassTest, ATreeIsDrawnBackgroundGradientOwnDrawingThenSubviewsInTheirFrames) {
    // A 10 x 10 root: white background, a blue-to-blue gradient layer over its
    // bottom half, a red square of its own; a green-square child at (5, 0) over
    // the root's square row, and a hidden child that would cover everything.
    base::Ref<SquareView> root = SquareView::create(Rect(20, 30, 10, 10), gfx::Color(1, 0, 0, 1));
    root->setBackgroundColor(Color::whiteColor());
    base::Ref<GradientLayer> gradient = GradientLayer::layer();
    gradient->setFrame(Rect(0, 5, 10, 5));
    gradient->setColors({Color::blueColor(), Color::blueColor()});
    root->layer()->addSublayer(gradient.ptr());
    base::Ref<SquareView> child = SquareView::create(Rect(5, 0, 5, 5), gfx::Color(0, 1, 0, 1));
    root->addSubview(child.ptr());
    base::Ref<SquareView> hidden = SquareView::create(Rect(0, 0, 10, 10), gfx::Color(0, 0, 0, 1));
    hidden->setBackgroundColor(Color::blackColor());
    hidden->setHidden(true);
    root->addSubview(hidden.ptr());

    // At scale 2 the 10 x 10 points become 20 x 20 pixels. The root's own origin of (20, 30) must
    // not shift the picture.
    gfx::Bitmap b = renderViewHierarchy(*root, 2);
    ASSERT_EQ(b.width(), 20);
    ASSERT_EQ(b.height(), 20);
    EXPECT_EQ(b.premultiplied(0, 0), kWhite) << "background";
    // The root's square covers points 1 to 3, which are pixels 2 to 5.
    EXPECT_EQ(b.premultiplied(3, 3), kRed) << "own drawing, in the root's bounds";
    // The child starts at x = 5, so its square starts at 5 + 1 = 6 points and covers pixels 12 to
    // 15 across.
    EXPECT_EQ(b.premultiplied(13, 3), kGreen) << "the child's drawing, offset by its frame";
    // This is the child's top left corner, outside its square. The child has no background, so the
    // root's white shows through.
    EXPECT_EQ(b.premultiplied(10, 0), kWhite);
    // The gradient begins 5 points down, at pixel row 10. Its two equal colours make it flat,
    // which allows an exact comparison.
    EXPECT_EQ(b.premultiplied(4, 15), kBlue) << "gradient layer";
    EXPECT_EQ(hidden->draws, 0) << "hidden views are not drawn";

    base::Ref<View> empty = View::create();
    EXPECT_TRUE(renderViewHierarchy(*empty).isEmpty());
}

TEST_F(DrawPassTest, AnImageViewDrawsItsShownImageOverItsBounds) {
    auto solid = [](uint32_t colour) {
        gfx::Bitmap pixels(2, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) pixels.setPremultiplied(x, y, colour);
        return Image::imageWithCGImage_scale_orientation(gfx::Image::createWithBitmap(pixels), 1, ImageOrientationUp);
    };
    base::Ref<ImageView> view = ImageView::initWithImage(solid(kRed));
    view->setHighlightedImage(solid(kGreen));
    view->setFrame(Rect(0, 0, 6, 4));
    gfx::Bitmap normal = renderViewHierarchy(*view);
    EXPECT_EQ(normal.premultiplied(0, 0), kRed);
    // The 2 x 2 image would leave this last pixel of the 6 x 4 view uncovered if it were drawn at
    // its own size.
    EXPECT_EQ(normal.premultiplied(5, 3), kRed) << "scaled to the bounds";
    view->setHighlighted(true);
    EXPECT_EQ(renderViewHierarchy(*view).premultiplied(3, 2), kGreen);
    // The view is still highlighted here. Both images are cleared so that neither is left to show,
    // and the pixel has to stay transparent.
    view->setImage(nullptr);
    view->setHighlightedImage(nullptr);
    EXPECT_EQ(renderViewHierarchy(*view).alpha(3, 2), 0);
}

}  // namespace

// The transport button: which glyph each type shows on each idiom, hiding
// for other types, the glyph colour that follows the tint of its views, and
// its fixed size and insets.

#include "KRTransportButton.h"

#include "Categories/Image+Tinting.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/Device.h"
#include "Toolkit/Screen.h"

namespace {

using testing_support::ToolkitTest;

class KRTransportButtonTests : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        container = tk::View::initWithFrame(tk::Rect(0, 0, 100, 44));
        button = KRTransportButton::transportButton();
    }
    void TearDown() override {
        container->removeFromSuperview();
        container = nullptr;
        button = nullptr;
        ToolkitTest::TearDown();
    }
    // A button in the window, under a plain container view.
    void putButtonInWindow() {
        container->addSubview(button.get());
        window().addSubview(container.get());
    }
    // The glyph's pixels are those of the framework image of that name in that colour.
    static bool showsGlyph(const KRTransportButton& b, const char* name, const tk::Color& colour) {
        KRImageRef expected = Tinting::kr_tintedImageNamed_withTint(name, &colour);
        if (!expected || !b.image()) return false;
        return b.image()->orientedBitmap().words() == expected->orientedBitmap().words() &&
               b.imageForState(tk::ControlStateNormal).get() == b.image();
    }

    base::RefPtr<tk::View> container;
    base::RefPtr<KRTransportButton> button;
};

TEST_F(KRTransportButtonTests, StartsAsAHiddenSystemButtonThatHoldsItsSize) {
    EXPECT_EQ(button->buttonType(), tk::ButtonTypeSystem);
    EXPECT_EQ(button->transportType(), 0);
    EXPECT_TRUE(button->isHidden());
    EXPECT_FALSE(button->image());
    EXPECT_FALSE(button->imageForState(tk::ControlStateNormal));
    EXPECT_EQ(button->charge(), -1);
    for (tk::LayoutConstraintAxis axis : {tk::LayoutConstraintAxisHorizontal, tk::LayoutConstraintAxisVertical}) {
        EXPECT_EQ(button->contentHuggingPriorityForAxis(axis), 1000);
        EXPECT_EQ(button->contentCompressionResistancePriorityForAxis(axis), 1000);
    }
    EXPECT_EQ(button->intrinsicContentSize(), (tk::Size{25, 25}));
    EXPECT_EQ(button->sizeThatFits(tk::Size{300, 2}), (tk::Size{25, 25}));
}

TEST_F(KRTransportButtonTests, EachTypeShowsItsGlyphAndAnyOtherHidesTheButton) {
    struct Case {
        int64_t type;
        tk::UserInterfaceIdiom idiom;
        const char* glyph;  // nullptr: hidden, no image
    } cases[] = {
        {1, tk::UserInterfaceIdiomPhone, "card-transport-phone"},
        {2, tk::UserInterfaceIdiomPhone, "card-transport-message"},
        {3, tk::UserInterfaceIdiomPhone, "card-transport-glimcall-video"},
        {4, tk::UserInterfaceIdiomPhone, "card-transport-mail"},
        {5, tk::UserInterfaceIdiomPhone, "card-transport-map"},
        {6, tk::UserInterfaceIdiomPhone, nullptr},
        {-1, tk::UserInterfaceIdiomPhone, nullptr},
        {1, tk::UserInterfaceIdiomTablet, "card-transport-phone"},
        {1, tk::UserInterfaceIdiomCar, "card-transport-phone~car"},
        {2, tk::UserInterfaceIdiomCar, "card-transport-message~car"},
        {3, tk::UserInterfaceIdiomCar, "card-transport-glimcall-video"},
        {4, tk::UserInterfaceIdiomCar, "card-transport-mail"},
        {5, tk::UserInterfaceIdiomCar, "card-transport-map"},
        {0, tk::UserInterfaceIdiomCar, nullptr},
    };
    const base::Ref<tk::Color> green = tk::Color::greenColor();
    for (const Case& c : cases) {
        tk::Device::current().setUserInterfaceIdiom(c.idiom);
        base::Ref<KRTransportButton> b = KRTransportButton::transportButton();
        b->setGlyphColor(green);
        b->setTransportType(c.type);
        EXPECT_EQ(b->transportType(), c.type);
        EXPECT_EQ(b->isHidden(), c.glyph == nullptr) << c.type << " on " << c.idiom;
        if (c.glyph) EXPECT_TRUE(showsGlyph(*b, c.glyph, *green)) << c.glyph;
        else EXPECT_FALSE(b->image() || b->imageForState(tk::ControlStateNormal)) << c.type;
    }
    // The car's own artwork is not the phone's.
    EXPECT_NE(Tinting::kr_imageNamed("card-transport-phone~car")->orientedBitmap().words(),
              Tinting::kr_imageNamed("card-transport-phone")->orientedBitmap().words());
}

TEST_F(KRTransportButtonTests, AnInvalidTypeHidesAndClearsAShownGlyphUntilAValidOneComesBack) {
    button->setTransportType(KRTransportTypeMail);
    ASSERT_FALSE(button->isHidden());
    ASSERT_TRUE(button->image());
    button->setTransportType(6);
    EXPECT_TRUE(button->isHidden());
    EXPECT_FALSE(button->image());
    EXPECT_FALSE(button->imageForState(tk::ControlStateNormal));
    button->setTransportType(KRTransportTypePhone);
    EXPECT_FALSE(button->isHidden());
    EXPECT_TRUE(showsGlyph(*button, "card-transport-phone", *button->tintColor()));
}

TEST_F(KRTransportButtonTests, TheGlyphFollowsTheTintOfItsViewsAndReloadsOnlyOnChange) {
    putButtonInWindow();
    // Before any tint change the glyph takes the view's tint colour.
    button->setTransportType(KRTransportTypePhone);
    EXPECT_FALSE(button->glyphColor());
    EXPECT_TRUE(showsGlyph(*button, "card-transport-phone", *tk::Color::systemTintColor()));

    // The same type again keeps the glyph it has.
    tk::Image* shown = button->image();
    button->setTransportType(KRTransportTypePhone);
    EXPECT_EQ(button->image(), shown);

    // A superview's tint recolours it.
    const base::Ref<tk::Color> red = tk::Color::redColor();
    container->setTintColor(red);
    EXPECT_EQ(button->glyphColor(), red.ptr());
    EXPECT_TRUE(showsGlyph(*button, "card-transport-phone", *red));

    // The same colour object again changes nothing; a new type keeps the colour.
    shown = button->image();
    button->setGlyphColor(red);
    EXPECT_EQ(button->image(), shown);
    // Nor does an equal colour made anew (every table hands out its own); it
    // becomes the glyph colour, and later glyphs are tinted with it.
    const base::Ref<tk::Color> sameRed = tk::Color::redColor();
    ASSERT_NE(sameRed.ptr(), red.ptr());
    button->setGlyphColor(sameRed);
    EXPECT_EQ(button->image(), shown);
    EXPECT_EQ(button->glyphColor(), sameRed.ptr());
    button->setTransportType(KRTransportTypeMessage);
    EXPECT_TRUE(showsGlyph(*button, "card-transport-message", *red));

    // A glyph colour set directly wins until the next tint change.
    const base::Ref<tk::Color> blue = tk::Color::blueColor();
    button->setGlyphColor(blue);
    EXPECT_TRUE(showsGlyph(*button, "card-transport-message", *blue));
    container->setTintColor(nullptr);
    EXPECT_TRUE(showsGlyph(*button, "card-transport-message", *tk::Color::systemTintColor()));
}

TEST_F(KRTransportButtonTests, InsetsAndGlyphRectangleKeepToThePixelGrid) {
    putButtonInWindow();
    struct Case {
        tk::UserInterfaceIdiom idiom;
        float scale, inset;
    } cases[] = {
        {tk::UserInterfaceIdiomTablet, 1, 13},     {tk::UserInterfaceIdiomTablet, 2, 12.5f},
        {tk::UserInterfaceIdiomPhone, 1, 8},       {tk::UserInterfaceIdiomPhone, 2, 7.5f},
        {tk::UserInterfaceIdiomCar, 3, 23.0f / 3},
    };
    for (const Case& c : cases) {
        tk::Device::current().setUserInterfaceIdiom(c.idiom);
        tk::Screen::mainScreen().setScale(c.scale);
        const tk::EdgeInsets insets = button->alignmentRectInsets();
        EXPECT_FLOAT_EQ(insets.top, c.inset) << c.idiom << " at " << c.scale;
        EXPECT_EQ(insets, (tk::EdgeInsets{c.inset, c.inset, c.inset, c.inset}));
    }

    // The 22-point glyph in a 25-point button sits at 1.5 at scale 2 and at 2 at scale 1.
    tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomPhone);
    tk::Screen::mainScreen().setScale(2);
    button->setTransportType(KRTransportTypeMap);
    ASSERT_EQ(button->image()->size(), (tk::Size{22, 22}));
    EXPECT_EQ(button->backgroundRectForBounds(tk::Rect(0, 0, 25, 25)), tk::Rect(1.5f, 1.5f, 22, 22));
    tk::Screen::mainScreen().setScale(1);
    EXPECT_EQ(button->backgroundRectForBounds(tk::Rect(0, 0, 25, 25)), tk::Rect(2, 2, 22, 22));
}

}  // namespace

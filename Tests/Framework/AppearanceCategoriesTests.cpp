// Colours, fonts, images and label attributes of the appearance categories,
// and the car display's knob test.

#include "AppearanceTestSupport.h"

#include "KRDashlineUtilities.h"
#include "KRPersonImageView.h"
#include "Categories/Color+KRGlimcallColors.h"
#include "Categories/Color+KRUIDefaultColors.h"
#include "Categories/Font+KRFonts.h"
#include "Categories/Image+KRUIBundle.h"
#include "Categories/Image+Tinting.h"
#include "Categories/Label+TextAttributes.h"

#include "Base/Preferences.h"
#include "Drawing/BitmapContext.h"
#include "Toolkit/Application.h"
#include "Toolkit/Label.h"

#include <fstream>

using namespace appearance_testing;

namespace {

// Adds nothing to AppearanceTest but a suite name. Each test starts with the numbered framework
// pictures, an empty list of host pictures and the phone idiom.
class AppearanceCategoriesTest : public AppearanceTest {};

// Colour components are given from 0 to 255 and alpha from 0 to 1, so a blue of 244 reads back as
// 244/255, about 0.957. The test also tells colours that are kept from those made anew on each
// call.
TEST_F(AppearanceCategoriesTest, DefaultColoursAndPalette) {
    EXPECT_EQ(render(KRUIDefaultColors::kr_colorWithR_G_B_A(241, 241, 244, 1)), rgb(241, 241, 244));
    EXPECT_FLOAT_EQ(KRUIDefaultColors::kr_colorWithR_G_B_A(241, 241, 244, 0.5f)->blue(), 244.0f / 255);
    EXPECT_FLOAT_EQ(KRUIDefaultColors::kr_colorWithR_G_B_A(241, 241, 244, 0.5f)->alpha(), 0.5f);
    struct Kept {
        const char* name;
        KRColorRef (*get)();
        std::string value;
    } kept[] = {
        {"cardCellSeparatorColor", KRUIDefaultColors::cardCellSeparatorColor, rgb(200, 200, 200)},
        {"cardCellReadonlyBackgroundColor", KRUIDefaultColors::cardCellReadonlyBackgroundColor, rgb(241, 241, 244)},
        {"cardLabelReadonlyTextColor", KRUIDefaultColors::cardLabelReadonlyTextColor, white(0.6f)},
    };
    for (const Kept& k : kept) {
        EXPECT_EQ(render(k.get()), k.value) << k.name;
        // Calls the getter twice and compares the objects: the same pointer means that the colour
        // is made once and kept.
        EXPECT_EQ(k.get().get(), k.get().get()) << k.name;
    }
    EXPECT_EQ(KRUIDefaultColors::cardValueReadonlyTextColor().get(),
              KRUIDefaultColors::cardLabelReadonlyTextColor().get());
    EXPECT_EQ(render(KRUIDefaultColors::cardValueTextColor()), white(0));
    EXPECT_EQ(render(KRUIDefaultColors::cardCellBackgroundColor()), white(1));
    // Both temporary references live until the comparison ends, so differing pointers really mean
    // two objects and not one address used twice.
    EXPECT_NE(KRGlimcallColors::glimcallBabyBlueColor().get(), KRGlimcallColors::glimcallBabyBlueColor().get());
    EXPECT_EQ(render(KRGlimcallColors::glimcallShadowedGroupBackgroundColor()), white(0, 0.2f));
    EXPECT_EQ(render(KRGlimcallColors::glimcallSectionOutlineColor()), white(0, 0.7f));
}

// The preference counts at the first read in a process. The first call fixes the clear colour,
// setting the preference afterwards changes nothing, and after freshProcess() it is set before the
// first read and gives green.
TEST_F(AppearanceCategoriesTest, PopoverTestBackgroundIsReadOncePerProcess) {
    EXPECT_EQ(render(KRUIDefaultColors::cardBackgroundInPopoverColor()), white(0, 0));
    base::Preferences::hostDefaults()->setBool("ShouldUseGreenPopoverTestBackground", true);
    EXPECT_EQ(render(KRUIDefaultColors::cardBackgroundInPopoverColor()), white(0, 0)) << "kept from the first read";
    freshProcess();
    base::Preferences::hostDefaults()->setBool("ShouldUseGreenPopoverTestBackground", true);
    EXPECT_EQ(render(KRUIDefaultColors::cardBackgroundInPopoverColor()), rgb(0, 255, 0)) << "a new process reads it";
}

// The user's size is used when the switch is on and the ignore flag is off; otherwise the font has
// the standard size and the category reads as Large, which keeps the two answers consistent.
TEST_F(AppearanceCategoriesTest, FontsFollowTheUsersSizeOnlyWhenEnabled) {
    tk::Application::shared().setPreferredContentSizeCategory(tk::ContentSizeCategoryExtraExtraExtraLarge);
    const float preferred = tk::Font::preferredFontForTextStyle(tk::FontTextStyleBody)->pointSize();
    const float standard = tk::Font::defaultPointSizeForTextStyle(tk::FontTextStyleBody);
    // If the two sizes were equal, the cases below could not tell which one was used.
    ASSERT_NE(preferred, standard);
    struct Case {
        bool enabled, ignore;
        float size;
        const char* category;
    } cases[] = {
        {false, false, standard, tk::ContentSizeCategoryLarge},
        {true, false, preferred, tk::ContentSizeCategoryExtraExtraExtraLarge},
        {true, true, standard, tk::ContentSizeCategoryLarge},
    };
    for (const Case& c : cases) {
        // The switch is read once per process.
        freshProcess();
        // freshProcess() resets the application, so the user's category has to be set again for
        // each case, and the switch has to be set before the first font is asked for.
        tk::Application::shared().setPreferredContentSizeCategory(tk::ContentSizeCategoryExtraExtraExtraLarge);
        base::Preferences::anyApplication()->setBool("KRUserFontSizesEnabled", c.enabled);
        KRFonts::kr_setIgnoreUserFontSize(c.ignore);
        EXPECT_EQ(KRFonts::kr_preferredFontForTextStyle(tk::FontTextStyleBody)->pointSize(), c.size)
            << c.enabled << c.ignore;
        EXPECT_EQ(KRFonts::kr_preferredContentSizeCategoryName(), c.category) << c.enabled << c.ignore;
    }
}

// The same accessibility category answers true on the phone and false under idiom 1. The last
// check goes back to idiom 0 with the largest ordinary category, so its false comes from the
// category and not from the device.
TEST_F(AppearanceCategoriesTest, AccessibilityCategoryOnlyOnPhones) {
    tk::Application::shared().setPreferredContentSizeCategory(tk::ContentSizeCategoryAccessibilityMedium);
    EXPECT_TRUE(KRFonts::kr_preferredContentSizeCategoryIsAccessibilityCategory());
    setIdiom(1);
    EXPECT_FALSE(KRFonts::kr_preferredContentSizeCategoryIsAccessibilityCategory());
    setIdiom(0);
    tk::Application::shared().setPreferredContentSizeCategory(tk::ContentSizeCategoryExtraExtraExtraLarge);
    EXPECT_FALSE(KRFonts::kr_preferredContentSizeCategoryIsAccessibilityCategory());
}

// Size 21 differs from the system default of 17 seen in the label test, so a variant that fell
// back to the default would be noticed. A null font gives null.
TEST_F(AppearanceCategoriesTest, BoldAndItalicVariantsKeepThePointSize) {
    KRFontRef regular = tk::Font::systemFontOfSize(21);
    EXPECT_EQ(render(KRFonts::kr_boldFont(regular)), font("bold", 21));
    EXPECT_EQ(render(KRFonts::kr_italicFont(regular)), font("italic", 21));
    EXPECT_EQ(KRFonts::kr_boldFont(nullptr), nullptr);
}

// The picture exists in the host's folder alone. krImageNamed() falls back to that folder, while
// the tinting and person-view loaders look no further than the framework and answer null.
TEST_F(AppearanceCategoriesTest, ImagesComeFromTheFrameworkThenTheHost) {
    addHostImage("HostOnlyPicture");
    EXPECT_EQ(render(KRUIBundle::krImageNamed("HostOnlyPicture")), img("HostOnlyPicture"));
    EXPECT_EQ(Tinting::kr_imageNamed("HostOnlyPicture"), nullptr);
    EXPECT_EQ(KRPersonImageView::newImageWithName("HostOnlyPicture"), nullptr);
    EXPECT_EQ(render(KRUIBundle::krImageNamed("KRPictureMask")), img("KRPictureMask"));
    KRImageRef owned = KRPersonImageView::newImageWithName("KRPictureMask");
    ASSERT_TRUE(owned);
    // A count of one means that the caller is the sole owner: the loader kept no reference of its
    // own.
    EXPECT_EQ(owned->retainCount(), 1);
    EXPECT_EQ(KRUIBundle::krImageNamed("NoSuchPicture"), nullptr);
    EXPECT_EQ(KRUIBundle::krImageNamed(""), nullptr);
}

// The picture is four pixels wide: 0 and 1 are opaque red, 2 is red at half alpha and 3 is never
// filled. The tint has to replace the red and leave these three alpha levels as they were.
TEST_F(AppearanceCategoriesTest, TintingRecoloursEveryPixelAndKeepsAlpha) {
    // A picture half opaque, half transparent.
    base::RefPtr<gfx::BitmapContext> context = gfx::BitmapContext::create(gfx::Size{4, 1}, 1);
    context->setFillColor(gfx::Color(1, 0, 0, 1));
    context->fillRect(gfx::Rect{gfx::Point{0, 0}, gfx::Size{2, 1}});
    context->setFillColor(gfx::Color(1, 0, 0, 0.5f));
    context->fillRect(gfx::Rect{gfx::Point{2, 0}, gfx::Size{1, 1}});
    const std::filesystem::path folder = tempDir().path() / "Framework";
    {
        std::vector<uint8_t> png = context->pngData();
        // The stream is scoped so that it is closed, and the file complete, before the picture is
        // loaded by name below.
        std::ofstream out(folder / "Half.png", std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    KRImageRef tinted = Tinting::kr_tintedImageNamed_withTint("Half", tk::Color::blueColor().ptr());
    ASSERT_TRUE(tinted);
    gfx::Bitmap pixels = tinted->CGImage().bitmap();
    EXPECT_TRUE(near(pixels.pixel(0, 0), pixel(0, 0, 255)));
    // Half alpha is 127.5 of 255, so the comparison allows a small rounding difference. Pixel 3 is
    // checked for alpha alone, since a fully clear pixel has no meaningful colour.
    EXPECT_TRUE(near(pixels.pixel(2, 0), pixel(0, 0, 255, 128)));
    EXPECT_EQ(pixels.pixel(3, 0).alpha, 0);

    // The kept form answers the same picture, one image per name and colour.
    KRImageRef kept = Tinting::kr_keptTintedImageNamed_withTint("Half", tk::Color::blueColor().ptr());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->CGImage().bitmap().words(), pixels.words());
    EXPECT_EQ(Tinting::kr_keptTintedImageNamed_withTint("Half", tk::Color::blueColor().ptr()).get(), kept.get());
    KRImageRef red = Tinting::kr_keptTintedImageNamed_withTint("Half", tk::Color::redColor().ptr());
    ASSERT_TRUE(red);
    EXPECT_NE(red.get(), kept.get());
    EXPECT_TRUE(near(red->CGImage().bitmap().pixel(0, 0), pixel(255, 0, 0)));
    // A null tint answers the picture unchanged, and it must not be confused with the blue one
    // already kept under the same name.
    KRImageRef plain = Tinting::kr_keptTintedImageNamed_withTint("Half", nullptr);
    ASSERT_TRUE(plain);
    EXPECT_NE(plain.get(), kept.get());
    EXPECT_EQ(plain->CGImage().bitmap().words(), Tinting::kr_imageNamed("Half")->CGImage().bitmap().words());
    EXPECT_EQ(Tinting::kr_keptTintedImageNamed_withTint("NoSuchPicture", tk::Color::blueColor().ptr()), nullptr);
}

// Setting attributes treats the two keys differently from a plain merge: a missing font is reset
// to the system font at 17 points, while a colour equal to the present one leaves the label's
// colour object in place.
TEST_F(AppearanceCategoriesTest, LabelTextAttributes) {
    base::Ref<tk::Label> label = tk::Label::create();
    label->setFont(tk::Font::boldSystemFontOfSize(30));
    label->setTextColor(tk::Color::redColor());
    base::Dictionary attributes = TextAttributes::textAttributes(*label);
    EXPECT_EQ(attributes.size(), 2u);

    // A colour equal to the label's: nothing but the font (reset) changes.
    tk::Color* colour = label->textColor();
    // The dictionary names no font, so the label's bold 30 is lost, although the colour pointer
    // taken above stays the same.
    TextAttributes::setTextAttributes(*label,
                                      base::Dictionary{{"tkForegroundColorAttributeName",
                                                        base::Value(base::RefPtr<base::Object>(tk::Color::redColor()))}});
    EXPECT_EQ(label->textColor(), colour);
    EXPECT_EQ(render(KRFontRef(label->font())), font("sys", 17));

    // The dictionary read back from another label carries its font and colour.
    base::Ref<tk::Label> other = tk::Label::create();
    other->setFont(tk::Font::italicSystemFontOfSize(9));
    other->setTextColor(tk::Color::blueColor());
    TextAttributes::setTextAttributes(*label, TextAttributes::textAttributes(*other));
    // Compares pointers, so the round trip has to hand over the same font and colour objects, not
    // equal copies.
    EXPECT_EQ(label->font(), other->font());
    EXPECT_EQ(label->textColor(), other->textColor());
}

// In each CarScreen the first number is the idiom, 3 for a car, and the last is the level of
// touch. A knob with touch level 2 counts as hardware, with level 1 it does not. Screens of
// another idiom are skipped, and the first car screen decides even if a touch screen follows.
TEST_F(AppearanceCategoriesTest, CarDisplayIsDrivenByHardwareWithAKnobOrButtons) {
    using svc::CarScreen;
    struct Case {
        const char* name;
        std::vector<CarScreen> screens;
        bool hardware;
    } cases[] = {
        {"no screen", {}, false},
        {"touch", {CarScreen{3, svc::kCarInteractionTouch, 2}}, false},
        {"knob", {CarScreen{3, svc::kCarInteractionKnob, 0}}, true},
        {"buttons", {CarScreen{3, svc::kCarInteractionButtons, 0}}, true},
        {"knob and full touch", {CarScreen{3, svc::kCarInteractionKnob | svc::kCarInteractionTouch, 2}}, true},
        {"knob and limited touch", {CarScreen{3, svc::kCarInteractionKnob | svc::kCarInteractionTouch, 1}}, false},
        {"knob on a screen of another idiom", {CarScreen{0, svc::kCarInteractionKnob, 0}}, false},
        {"the first car screen decides",
         {CarScreen{0, svc::kCarInteractionTouch, 2}, CarScreen{3, svc::kCarInteractionKnob, 0},
          CarScreen{3, svc::kCarInteractionTouch, 2}},
         true},
    };
    for (const Case& c : cases) {
        svc::CarDisplay::standIn().connectDevice(false, c.screens);
        EXPECT_EQ(KRDashlineUtilities::activeInterfaceMechanismIsHardware(), c.hardware) << c.name;
    }
    svc::CarDisplay::standIn().disconnectDevice();
    EXPECT_FALSE(KRDashlineUtilities::dashlineScreen());
    // With the device gone there is no screen to judge by, so the answer true comes from the
    // preference alone.
    base::Preferences::hostDefaults()->setBool("DashlineForceHardwareInterface", true);
    EXPECT_TRUE(KRDashlineUtilities::activeInterfaceMechanismIsHardware());
}

}  // namespace

/*
 * Checks the framework's process-wide switches and small helpers by setting up the surroundings
 * they read (link version, main bundle, preferences, accessibility settings, screen scale) and
 * then asking for the answer. Several answers are kept after the first question, so the order
 * inside a test matters: set up, ask once, change the input, ask again. The fixture's helpers
 * write the main bundle and the preferences that the switches consult. The later tests cover
 * rounding to the pixel grid and the framework's two bundles.
 */
#include "KRAssistantLocalization.h"
#include "KRAutorotation.h"
#include "KRBlurSupport.h"
#include "KRFrameworkBundles.h"
#include "KRHostSwitches.h"
#include "KRPixelAlignment.h"

#include "Base/Preferences.h"
#include "Testing/TestEnvironment.h"
#include "Toolkit/Accessibility.h"
#include "Toolkit/Application.h"
#include "Toolkit/View.h"
#include "Toolkit/Window.h"

namespace {

class KRFrameworkSwitchesTests : public testing_support::KRTest {
protected:
    // An absent version leaves the key out of the info dictionary altogether, which is a different
    // input from a version of 0.
    void host(std::string identifier, std::optional<int64_t> version = std::nullopt) {
        base::Dictionary info;
        if (version) info.set(std::string(base::Bundle::kBundleVersionKey), *version);
        base::Bundle::setMainBundle(mainBundleRoot(), std::move(identifier), std::move(info));
    }
    static void preference(std::string_view key, base::Value value) {
        base::Preferences::anyApplication()->setValue(key, std::move(value));
    }
};

TEST_F(KRFrameworkSwitchesTests, CardGenerationByLinkVersionPreferenceAndHost) {
    struct Case {
        uint32_t linkedVersion;
        std::optional<base::Value> preference;
        const char* identifier;
        std::optional<int64_t> numericVersion;
        bool legacy;
    };
    // Below the modern link version only a boolean true lifts the legacy look. At 16 the look is
    // modern, except in com.orvane.loqui1 with a version that is absent or 0, where even a true
    // preference does not help. The last row shows that this host's version 3 does not lift the
    // link-version rule: 6 stays legacy.
    const Case cases[] = {
        {6, std::nullopt, "com.example.host", std::nullopt, true},
        {6, base::Value(true), "com.example.host", std::nullopt, false},
        {6, base::Value(false), "com.example.host", std::nullopt, true},
        // Not a boolean: counts as NO.
        {6, base::Value(1), "com.example.host", std::nullopt, true},
        {6, base::Value("YES"), "com.example.host", std::nullopt, true},
        {16, std::nullopt, "com.example.host", std::nullopt, false},
        {16, std::nullopt, "com.orvane.loqui1", std::nullopt, true},
        {16, base::Value(true), "com.orvane.loqui1", 0, true},
        {16, base::Value(true), "com.orvane.loqui1", 3, false},
        {6, std::nullopt, "com.orvane.loqui1", 3, true},
    };
    for (const Case& c : cases) {
        // Each case is a new process: the preference is read once.
        base::resetProcessStateForTesting();
        base::Preferences::setRoot(preferencesRoot());
        base::setLinkedSDKVersion(c.linkedVersion);
        // A row without a preference must not see the value that the row before it stored.
        base::Preferences::anyApplication()->removeValue("KROldAppsUseModernUI");
        if (c.preference) preference("KROldAppsUseModernUI", *c.preference);
        host(c.identifier, c.numericVersion);
        // The question comes last because the first read fixes the preference for the rest of the
        // row.
        EXPECT_EQ(KRUIShouldUseLegacyUI(), c.legacy)
            << c.linkedVersion << " " << c.identifier << " " << (c.preference ? c.preference->debugText() : "-");
    }
}

TEST_F(KRFrameworkSwitchesTests, PreferencesAreReadOnce) {
    preference("KRZoomPhotosEnabled", true);
    // The number 1 is not a boolean, so it reads as off, and that off answer is kept even after a
    // real true is written below.
    preference("KRUserFontSizesEnabled", 1);
    EXPECT_TRUE(KRUIIsZoomPhotosEnabled());
    EXPECT_FALSE(KRUIIsUserFontSizesEnabled());
    preference("KRZoomPhotosEnabled", false);
    preference("KRUserFontSizesEnabled", true);
    EXPECT_TRUE(KRUIIsZoomPhotosEnabled());
    EXPECT_FALSE(KRUIIsUserFontSizesEnabled());

    base::setLinkedSDKVersion(6);
    // An absent preference is remembered as well: the true written next comes too late to change
    // the answer.
    EXPECT_FALSE(KRUIOldAppsUseModernUI());
    preference("KROldAppsUseModernUI", true);
    EXPECT_FALSE(KRUIOldAppsUseModernUI());
}

TEST_F(KRFrameworkSwitchesTests, VideoCallHostIsCachedForTheProcess) {
    host("com.orvane.glimcall");
    EXPECT_TRUE(KRUIIsGlimcall());
    // The host changes under a running process, yet the first answer stands.
    host("com.example.host");
    EXPECT_TRUE(KRUIIsGlimcall());
}

TEST_F(KRFrameworkSwitchesTests, AutorotationNeedsLinkVersionFour) {
    EXPECT_TRUE(KRKinrollShouldAllowAutorotation());
    KRKinrollSetAutorotationEnabled(false);
    EXPECT_FALSE(KRKinrollShouldAllowAutorotation());
    // Switched on again first, so that the refusal below can come only from link version 3.
    KRKinrollSetAutorotationEnabled(true);
    base::setLinkedSDKVersion(3);
    EXPECT_FALSE(KRKinrollShouldAllowAutorotation());

    // The 7 is a marker that must come back untouched, while the duration goes from 1 to 24 and
    // the three flags asserted together must end up on.
    tk::RotationContentSettings settings{false, false, false, true, 1.0f, 7};
    KRKinrollGetDefaultRotationContentSettings(&settings);
    EXPECT_TRUE(settings.shouldRasterize && settings.shouldSkipRotationSnapshot && settings.shouldUseLayoutGuides);
    EXPECT_TRUE(settings.shouldAnimateContentRotation);
    EXPECT_EQ(settings.rotationDuration, 24.0f);
    EXPECT_EQ(settings.transitionStyle, 7);
}

TEST_F(KRFrameworkSwitchesTests, BlurNeedsABlurringBackdropAndNoAccessibilityOverride) {
    int asked = 0;
    KRUISetBackdropBlurRadiusSource([&](int style) {
        ++asked;
        EXPECT_EQ(style, 2030);
        return 12.0f;
    });
    EXPECT_TRUE(KRUIIsBlurSupported());
    tk::Accessibility::setReduceMotionEnabled(true);
    EXPECT_FALSE(KRUIIsBlurSupported());
    tk::Accessibility::setReduceMotionEnabled(false);
    tk::Accessibility::setEnhancedBackgroundContrastEnabled(true);
    EXPECT_FALSE(KRUIIsBlurSupported());
    tk::Accessibility::setEnhancedBackgroundContrastEnabled(false);
    EXPECT_TRUE(KRUIIsBlurSupported());
    // The backdrop is asked for its radius once and the answer is kept, while the accessibility
    // settings count afresh at each call: four calls, one question.
    EXPECT_EQ(asked, 1);
}

TEST_F(KRFrameworkSwitchesTests, BackdropWithoutBlurNeverBlurs) {
    // A radius of 0 means that the backdrop cannot blur, even with no accessibility setting in the
    // way.
    KRUISetBackdropBlurRadiusSource([](int) { return 0.0f; });
    EXPECT_FALSE(KRUIIsBlurSupported());
}

TEST_F(KRFrameworkSwitchesTests, AssistantLocalizationNeedsTheAssistantsLookUp) {
    EXPECT_FALSE(KRUIShouldUseAuviLocalization());
    KRUISetUseAuviLocalization(true);
    // Asked twice on purpose: each refusal with the switch on logs a warning, so the count below
    // is 2. The call made before the switch was turned on logs none.
    EXPECT_FALSE(KRUIShouldUseAuviLocalization());
    EXPECT_FALSE(KRUIShouldUseAuviLocalization());
    int warnings = 0;
    for (const std::string& m : logs().messages())
        warnings += m == "You tried to use Auvi localization but AuviUI is not loaded." ? 1 : 0;
    EXPECT_EQ(warnings, 2);

    KRUISetAssistantLocalizer([](const base::Bundle&, std::string_view key, std::string_view table) {
        return std::optional<std::string>(std::string(key) + "@" + std::string(table));
    });
    // The switch set earlier takes effect as soon as a localizer exists, without being set again.
    EXPECT_TRUE(KRUIShouldUseAuviLocalization());
    EXPECT_EQ(KRUIAssistantLocalizedString(*KRKinrollBundle(), "_$!<Home>!$_", "Localized"), "_$!<Home>!$_@Localized");
}

TEST_F(KRFrameworkSwitchesTests, RoundsToThePixelGridHalvesAwayFromZero) {
    struct Case {
        float scale;
        float value;
        float expected;
    };
    // The value is multiplied by the scale, rounded and divided back: 10.25 at scale 2 is 20.5,
    // which goes to 21 and gives 10.5, while 10.2 is 20.4 and gives 10. At scale 3, 1/6 becomes
    // 0.5, goes to 1 and gives 1/3.
    const Case cases[] = {
        {2, 10.3f, 10.5f}, {2, 10.25f, 10.5f}, {2, -10.25f, -10.5f}, {2, 10.2f, 10.0f},
        {1, 10.3f, 10.0f}, {1, 10.5f, 11.0f},  {1, -10.5f, -11.0f},  {3, 1.0f / 6, 1.0f / 3},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(KRUIRoundToScale(c.value, c.scale), c.expected) << c.value;
}

TEST_F(KRFrameworkSwitchesTests, ViewsOnNoScreenUseTheMainScreensScaleReadOnce) {
    tk::Screen::mainScreen().setScale(2);
    base::Ref<tk::View> loose = tk::View::initWithFrame({0, 0, 10, 10});
    // This first question for a view without a screen fixes the fallback scale at 2. A null view
    // uses the same fallback.
    EXPECT_FLOAT_EQ(KRUIRoundToViewScale(10.3f, loose.ptr()), 10.5f);
    EXPECT_FLOAT_EQ(KRUIRoundToViewScale(10.3f, nullptr), 10.5f);

    tk::Screen::mainScreen().setScale(1);
    base::Ref<tk::Window> window = tk::Window::initWithFrame({0, 0, 320, 480});
    base::Ref<tk::View> shown = tk::View::initWithFrame({0, 0, 10, 10});
    window->addSubview(shown.ptr());
    EXPECT_FLOAT_EQ(KRUIRoundToViewScale(10.3f, shown.ptr()), 10.0f);
    EXPECT_FLOAT_EQ(KRUIRoundToViewScale(10.3f, loose.ptr()), 10.5f);  // the scale read first

    EXPECT_EQ(KRUIPixelAlignedRect({10.3f, 0.6f, 99.5f, 20.4f}, shown.ptr()), tk::Rect(10, 1, 100, 20));
    // Origin and size are rounded each on its own, not by edges. At scale 2 the height 20.2
    // becomes 20, although the bottom edge at 20.8 would round to 21 and leave a height of 20.5.
    EXPECT_EQ(KRUIPixelAlignedRect({10.3f, 0.6f, 99.5f, 20.2f}, loose.ptr()), tk::Rect(10.5f, 0.5f, 99.5f, 20.0f));
    EXPECT_EQ(KRUIPixelAlignedPoint({1.25f, -1.25f}, loose.ptr()), tk::Point(1.5f, -1.5f));
    EXPECT_EQ(KRUIPixelAlignedSize({1.2f, 3.75f}, loose.ptr()), tk::Size(1.0f, 4.0f));
}

TEST_F(KRFrameworkSwitchesTests, BundlesAreTheFrameworksAndTheDatabases) {
    EXPECT_EQ(KRKinrollUIBundle()->bundleIdentifier(), base::Bundle::kFrameworkBundleIdentifier);
    EXPECT_EQ(KRKinrollBundle()->bundleIdentifier(), "com.orvane.Kinroll");
}

}  // namespace

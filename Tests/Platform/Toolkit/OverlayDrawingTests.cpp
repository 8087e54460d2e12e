// Alerts, action sheets and popovers are not views of the window, yet a
// picture of the window shows them: the alert's panel in the middle with its
// texts over the dimmed window, the sheet's buttons at the bottom with the
// cancel button apart, a sheet in a popover and a popover's content beside
// their rectangle without dimming, and nothing once they are gone or over
// another window.

#include "Testing/TestEnvironment.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/AlertView.h"
#include "Toolkit/Color.h"
#include "Toolkit/Device.h"
#include "Toolkit/GraphicsContext.h"
#include "Toolkit/PopoverController.h"
#include "Toolkit/Recorder.h"
#include "Toolkit/ViewController.h"
#include "Toolkit/Window.h"

#include <gtest/gtest.h>

namespace {

using namespace tk;

class OverlayDrawingTest : public testing_support::KRTest {
protected:
    base::Ref<Window> whiteWindow(bool key = true) {
        auto window = Window::initWithFrame(Rect(0, 0, 320, 480));
        window->setBackgroundColor(Color::whiteColor());
        if (key) window->makeKeyAndVisible();
        return window;
    }
};

// What the pixels of a region hold.
struct Region {
    bool dark = false;    // text-dark ink: every channel under 90
    bool tinted = false;  // blue ink, as the buttons' titles
    bool red = false;     // red ink, as a destructive title
    int lightest = 0;     // the brightest pixel's darkest channel
};

Region regionOf(const gfx::Bitmap& b, int left, int top, int right, int bottom) {
    Region r;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const gfx::Pixel p = b.pixel(x, y);
            const int low = std::min({p.red, p.green, p.blue});
            r.lightest = std::max(r.lightest, low);
            if (std::max({p.red, p.green, p.blue}) < 90) r.dark = true;
            if (p.blue > 180 && p.red < 120) r.tinted = true;
            if (p.red > 180 && p.blue < 120 && p.green < 120) r.red = true;
        }
    return r;
}

// A corner of the window: white when nothing covers it, darker when dimmed.
int cornerBrightness(const gfx::Bitmap& b) { return b.pixel(4, 4).red; }

TEST_F(OverlayDrawingTest, AnAlertDrawsItsPanelTextsAndButtonsOverTheDimmedWindowUntilDismissed) {
    auto window = whiteWindow();
    auto alert = AlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
        "Could Not Save", "The card stays as you left it.", nullptr, "Cancel", {"Try Again"});
    ASSERT_EQ(cornerBrightness(renderViewHierarchy(*window)), 255);
    alert->show();
    const gfx::Bitmap b = renderViewHierarchy(*window);
    EXPECT_LT(cornerBrightness(b), 180) << "dimmed behind the alert";
    EXPECT_GT(cornerBrightness(b), 100) << "dimmed, not blacked out";
    // The panel stands in the middle, lighter than the dimming, with the title and message in dark ink.
    const Region texts = regionOf(b, 40, 190, 280, 250);
    EXPECT_GT(texts.lightest, 230);
    EXPECT_TRUE(texts.dark);
    // Its two buttons side by side below the texts, each with a tinted title.
    const Region left = regionOf(b, 30, 250, 160, 300), right = regionOf(b, 160, 250, 290, 300);
    EXPECT_TRUE(left.tinted);
    EXPECT_TRUE(right.tinted);
    EXPECT_LT(regionOf(b, 0, 100, 320, 150).lightest, 180) << "nothing above the panel but dimming";

    alert->dismissWithClickedButtonIndex_animated(0, false);
    EXPECT_EQ(cornerBrightness(renderViewHierarchy(*window)), 255);
}

TEST_F(OverlayDrawingTest, ASheetStacksItsButtonsAtTheBottomWithTheCancelButtonApart) {
    auto window = whiteWindow();
    auto sheet = ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
        "Add to Favourites", nullptr, "Cancel", "Delete Contact", {"Call", "Message"});
    sheet->showInView(window.ptr());
    const gfx::Bitmap b = renderViewHierarchy(*window);
    EXPECT_LT(cornerBrightness(b), 180) << "dimmed behind the sheet";
    // From the bottom: the cancel button (415 to 472), a gap of dimming, then the group.
    const Region cancel = regionOf(b, 8, 416, 312, 471);
    EXPECT_TRUE(cancel.tinted);
    EXPECT_GT(cancel.lightest, 230);
    EXPECT_LT(regionOf(b, 20, 409, 300, 413).lightest, 180) << "the cancel button stands apart";
    const Region message = regionOf(b, 8, 351, 312, 406), call = regionOf(b, 8, 294, 312, 349);
    EXPECT_TRUE(message.tinted);
    EXPECT_TRUE(call.tinted);
    EXPECT_TRUE(regionOf(b, 8, 237, 312, 292).red) << "the destructive button";
    EXPECT_FALSE(regionOf(b, 8, 237, 312, 292).tinted);
    // The grey title heads the group; above it only the dimmed window.
    EXPECT_GT(regionOf(b, 8, 200, 312, 236).lightest, 230);
    EXPECT_LT(regionOf(b, 0, 40, 320, 180).lightest, 180);

    sheet->dismissWithClickedButtonIndex_animated(sheet->cancelButtonIndex(), false);
    EXPECT_EQ(cornerBrightness(renderViewHierarchy(*window)), 255);
}

TEST_F(OverlayDrawingTest, ABadgedSheetButtonDrawsItsBadgeAfterItsTitle) {
    auto window = whiteWindow();
    auto sheet = ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
        "", nullptr, "Cancel", "", {"Call", "Video"});
    EXPECT_FALSE(sheet->buttonAtIndex(3)) << "no button there";
    EXPECT_FALSE(sheet->badgeImageAtIndex(1)) << "no badge until one is set";
    Button* video = sheet->buttonAtIndex(1);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->titleForState(ControlStateNormal), "Video");
    EXPECT_EQ(sheet->buttonAtIndex(1), video) << "one button object per index";
    gfx::Bitmap pixels(20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) pixels.setPremultiplied(x, y, 0xFFFF0000);
    video->setImage_forState(
        Image::imageWithCGImage_scale_orientation(gfx::Image::createWithBitmap(pixels), 1, ImageOrientationUp),
        ControlStateNormal);
    EXPECT_TRUE(sheet->badgeImageAtIndex(1));
    sheet->showInView(window.ptr());
    auto shown = Recorder::shared().last("actionSheet.show");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->info.get("badged"), base::Value(base::Array{int64_t(1)}));

    const gfx::Bitmap b = renderViewHierarchy(*window);
    // Video (351 to 406): the title, then the badge to the right of the middle.
    EXPECT_TRUE(regionOf(b, 8, 351, 160, 406).tinted);
    EXPECT_FALSE(regionOf(b, 8, 351, 160, 406).red);
    EXPECT_TRUE(regionOf(b, 160, 351, 312, 406).red);
    // Call (294 to 349) has none.
    EXPECT_TRUE(regionOf(b, 8, 294, 312, 349).tinted);
    EXPECT_FALSE(regionOf(b, 8, 294, 312, 349).red);
    sheet->dismissWithClickedButtonIndex_animated(sheet->cancelButtonIndex(), false);
}

TEST_F(OverlayDrawingTest, ASheetInAPopoverStandsBelowItsRectangleWithoutDimmingOrCancel) {
    Device::current().setUserInterfaceIdiom(UserInterfaceIdiomTablet);
    auto window = whiteWindow();
    auto content = View::initWithFrame(Rect(0, 100, 320, 300));
    window->addSubview(content.ptr());
    auto sheet = ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
        "", nullptr, "Cancel", "", {"Share"});
    sheet->showFromRect_inView_animated(Rect(140, 0, 40, 20), content.ptr(), false);
    ASSERT_TRUE(sheet->isInPopover());
    const gfx::Bitmap b = renderViewHierarchy(*window);
    EXPECT_EQ(cornerBrightness(b), 255) << "no dimming";
    // The rectangle is 100 to 120 in the window: one button below it, and no cancel button.
    EXPECT_TRUE(regionOf(b, 30, 128, 290, 185).tinted);
    EXPECT_FALSE(regionOf(b, 0, 190, 320, 480).tinted);
}

TEST_F(OverlayDrawingTest, APopoverDrawsItsContentBelowItsRectangleUntilDismissed) {
    Device::current().setUserInterfaceIdiom(UserInterfaceIdiomTablet);
    auto window = whiteWindow();
    auto content = ViewController::create();
    content->view()->setFrame(Rect(0, 0, 200, 100));
    content->view()->setBackgroundColor(Color::redColor());
    auto popover = PopoverController::initWithContentViewController(content.ptr());
    popover->presentPopoverFromRect_inView_permittedArrowDirections_animated(Rect(100, 50, 20, 20), window.ptr(), 15,
                                                                             false);
    const gfx::Bitmap b = renderViewHierarchy(*window);
    // Below the rectangle (50 to 70): the content, 200 by 100 from (10, 78), kept inside the window.
    EXPECT_EQ(b.pixel(110, 128), (gfx::Pixel{255, 0, 0, 255}));
    EXPECT_EQ(b.pixel(20, 90), (gfx::Pixel{255, 0, 0, 255}));
    EXPECT_EQ(b.pixel(110, 60), (gfx::Pixel{255, 255, 255, 255})) << "the rectangle stays uncovered";
    EXPECT_EQ(b.pixel(250, 128), (gfx::Pixel{255, 255, 255, 255}));
    EXPECT_EQ(b.pixel(110, 200), (gfx::Pixel{255, 255, 255, 255}));
    EXPECT_EQ(cornerBrightness(b), 255) << "no dimming";

    popover->dismissPopoverAnimated(false);
    EXPECT_EQ(renderViewHierarchy(*window).pixel(110, 128), (gfx::Pixel{255, 255, 255, 255}));
}

TEST_F(OverlayDrawingTest, AnotherWindowShowsNeitherTheKeyWindowsAlertNorASheetOfAView) {
    auto key = whiteWindow();
    auto other = whiteWindow(false);
    auto alert =
        AlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("Title", "", nullptr, "OK", {});
    alert->show();
    auto sheet = ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
        "", nullptr, "Cancel", "", {"Share"});
    sheet->showInView(key.ptr());
    EXPECT_EQ(cornerBrightness(renderViewHierarchy(*other)), 255);
    EXPECT_FALSE(regionOf(renderViewHierarchy(*other), 0, 0, 320, 480).tinted);
    EXPECT_LT(cornerBrightness(renderViewHierarchy(*key)), 180);
    alert->dismissWithClickedButtonIndex_animated(0, false);
    sheet->dismissWithClickedButtonIndex_animated(0, false);
}

}  // namespace

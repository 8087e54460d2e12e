// How a controller is shown decides its bar buttons and its background:
// shown directly in a popover, presented from one, or anywhere else, in each
// application state, idiom and card generation.

#include "Categories/ViewController+KRPresentation.h"

#include "Base/Bundle.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/Device.h"

namespace {

using testing_support::ToolkitTest;

class KRPresentationTests : public ToolkitTest {
protected:
    void TearDown() override {
        if (popover) popover->dismissPopoverAnimated(false);
        popover = nullptr;
        inPopover = nullptr;
        root = nullptr;
        driver().settle();
        ToolkitTest::TearDown();
    }
    // A navigation controller in a popover, its root inside it.
    tk::ViewController* showPopover() {
        root = tk::ViewController::create();
        inPopover = tk::NavigationController::initWithRootViewController(root.get());
        popover = tk::PopoverController::initWithContentViewController(inPopover.get());
        popover->presentPopoverFromBarButtonItem_permittedArrowDirections_animated(nullptr, tk::PopoverArrowDirectionAny,
                                                                                   false);
        driver().settle();
        return root.get();
    }

    base::RefPtr<tk::ViewController> root;
    base::RefPtr<tk::NavigationController> inPopover;
    base::RefPtr<tk::PopoverController> popover;
};

TEST_F(KRPresentationTests, BarButtonsShowUnlessShownDirectlyInAPopoverOfAnActiveApplication) {
    base::Ref<tk::ViewController> plain = tk::ViewController::create();
    driver().show(plain.ptr());
    EXPECT_TRUE(KRPresentation::kr_shouldShowNavBarButtons(*plain));

    tk::ViewController* content = showPopover();
    struct Case {
        tk::ApplicationState state;
        bool shows;
    } cases[] = {{tk::ApplicationStateActive, false},
                 {tk::ApplicationStateInactive, false},
                 {tk::ApplicationStateBackground, true}};
    for (const Case& c : cases) {
        tk::Application::shared().setApplicationState(c.state);
        EXPECT_EQ(KRPresentation::kr_shouldShowNavBarButtons(*inPopover), c.shows) << c.state;
        // The navigation controller's root is in the popover as well.
        EXPECT_EQ(KRPresentation::kr_shouldShowNavBarButtons(*content), c.shows) << c.state;
    }
    tk::Application::shared().setApplicationState(tk::ApplicationStateActive);

    // Presented from the popover's content: shown with its buttons.
    base::Ref<tk::ViewController> presented = tk::ViewController::create();
    inPopover->presentViewController_animated_completion(presented.ptr(), false, nullptr);
    driver().settle();
    EXPECT_TRUE(KRPresentation::kr_shouldShowNavBarButtons(*presented));

    // Once the popover closes, the content is in no popover any more.
    inPopover->dismissViewControllerAnimated_completion(false, nullptr);
    popover->dismissPopoverAnimated(false);
    driver().settle();
    EXPECT_TRUE(KRPresentation::kr_shouldShowNavBarButtons(*inPopover));
}

TEST_F(KRPresentationTests, TransparentBackgroundsOnlyInATabletPopoverOfTheCurrentCard) {
    base::Ref<tk::ViewController> plain = tk::ViewController::create();
    driver().show(plain.ptr());
    showPopover();
    struct Case {
        tk::UserInterfaceIdiom idiom;
        uint32_t linkedVersion;  // before version code 16 the legacy card is used
        bool inPopover, transparent;
    } cases[] = {
        {tk::UserInterfaceIdiomTablet, base::kSDKVersionCodeOS7, true, true},
        {tk::UserInterfaceIdiomTablet, base::kSDKVersionCodeOS7, false, false},
        {tk::UserInterfaceIdiomPhone, base::kSDKVersionCodeOS7, true, false},
        {tk::UserInterfaceIdiomTablet, base::kSDKVersionCode4, true, false},
    };
    for (const Case& c : cases) {
        tk::Device::current().setUserInterfaceIdiom(c.idiom);
        base::setLinkedSDKVersion(c.linkedVersion);
        const tk::ViewController& asked = c.inPopover ? *inPopover : *plain;
        EXPECT_EQ(KRPresentation::kr_shouldUseTransparentBackgroundInPopovers(asked), c.transparent)
            << c.idiom << " " << c.linkedVersion << " " << c.inPopover;
    }
    base::setLinkedSDKVersion(base::kCurrentSDKVersionCode);

    // Presented from the popover: no transparency.
    tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomTablet);
    base::Ref<tk::ViewController> presented = tk::ViewController::create();
    inPopover->presentViewController_animated_completion(presented.ptr(), false, nullptr);
    driver().settle();
    EXPECT_FALSE(KRPresentation::kr_shouldUseTransparentBackgroundInPopovers(*presented));
    inPopover->dismissViewControllerAnimated_completion(false, nullptr);
    driver().settle();
}

}  // namespace

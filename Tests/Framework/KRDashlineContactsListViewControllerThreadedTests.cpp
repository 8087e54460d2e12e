// The car's restriction notice, posted on the device's own thread: the list
// takes it to the main queue, and its banner and flag change only there.

#include "DashlineFixtures.h"

#include "KRDashlineNoContentBannerView.h"

#include <thread>

namespace {

using KRDashlineContactsListThreadedTests = DashlineTest;

TEST_F(KRDashlineContactsListThreadedTests, TheRestrictionFromTheDevicesThreadSwitchesTheBannerOnTheMainQueue) {
    connectTouchScreen();
    for (int i = 0; i < 12; ++i) addPersonWith("Phone" + std::to_string(i), {"555-01" + std::to_string(10 + i)});
    showBrowser();
    ASSERT_TRUE(!list()->overlayView() || list()->overlayView()->isHidden());
    // The banner covers what the list shows when the restriction comes, wherever it was scrolled to.
    list()->tableView()->setContentOffset({0, 300});

    svc::CarDisplay::standIn().setLimitsUserInterfaceFromDeviceThread(true);
    // Nothing changed on the device's thread.
    EXPECT_FALSE(list()->limitedUI());
    EXPECT_TRUE(!list()->overlayView() || list()->overlayView()->isHidden());
    driver->settle();
    EXPECT_TRUE(list()->limitedUI());
    ASSERT_TRUE(list()->overlayView());
    EXPECT_FALSE(list()->overlayView()->isHidden());
    EXPECT_EQ(list()->overlayView()->titleString(), "Contacts access is limited");
    EXPECT_EQ(list()->overlayView()->frame(), list()->tableView()->bounds());
    EXPECT_EQ(list()->overlayView()->frame().origin.y, 300);
    EXPECT_FALSE(list()->tableView()->isScrollEnabled());

    svc::CarDisplay::standIn().setLimitsUserInterfaceFromDeviceThread(false);
    driver->settle();
    EXPECT_FALSE(list()->limitedUI());
    EXPECT_TRUE(list()->overlayView()->isHidden());
    EXPECT_TRUE(list()->tableView()->isScrollEnabled());
}

TEST_F(KRDashlineContactsListThreadedTests, ANoticeForAListThatWentChangesNothing) {
    connectTouchScreen();
    showBrowser();
    base::WeakPtr<KRDashlineContactsListViewController> weak(list());
    // The notice is posted while the list still stands; the list goes before the main queue runs.
    std::thread device([] { svc::CarDisplay::standIn().setLimitsUserInterface(true); });
    device.join();
    window->setRootViewController(nullptr);
    browser = nullptr;
    runUntilIdle();
    EXPECT_FALSE(weak.get());
    // And a notice after it went reaches no one.
    svc::CarDisplay::standIn().setLimitsUserInterfaceFromDeviceThread(false);
    runUntilIdle();
}

}  // namespace

/*
 * Checks process-wide toolkit state: the idiom set on the current device decides the class name it
 * reports, and one reset call puts the device, the accessibility switches and the key window back
 * to their defaults. The second test changes all three first and then reads them back through the
 * same static calls.
 */
#include "Toolkit/Device.h"

#include "Base/ProcessState.h"
#include "Testing/TestEnvironment.h"
#include "Toolkit/Accessibility.h"
#include "Toolkit/Window.h"

namespace {

class DeviceTest : public testing_support::KRTest {};

TEST_F(DeviceTest, IdiomNamesTheDeviceClass) {
    struct Case {
        tk::UserInterfaceIdiom idiom;
        const char* className;
    };
    for (const Case& c : {Case{tk::UserInterfaceIdiomPhone, "phone"}, Case{tk::UserInterfaceIdiomTablet, "tablet"},
                          Case{tk::UserInterfaceIdiomCar, "car"}}) {
        tk::Device::current().setUserInterfaceIdiom(c.idiom);
        EXPECT_EQ(tk::Device::current().userInterfaceIdiom(), c.idiom);
        EXPECT_EQ(tk::Device::current().deviceClassName(), c.className);
    }
}

// What one test sets for the device, the accessibility switches and the key
// window is gone for the next, even when nothing else of the toolkit was used.
TEST_F(DeviceTest, TheProcessResetPutsBackAPhoneWithNoSwitchesAndNoKeyWindow) {
    auto window = tk::Window::initWithFrame(tk::makeRect(0, 0, 10, 10));
    window->makeKeyWindow();
    tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomTablet);
    tk::Accessibility::setReduceMotionEnabled(true);
    tk::Accessibility::setEnhancedBackgroundContrastEnabled(true);
    tk::Accessibility::setButtonShapesEnabled(true);
    // Shows that the window really was key before the reset; otherwise the two key-window checks
    // at the end would prove nothing.
    EXPECT_TRUE(window->isKeyWindow());

    base::resetProcessStateForTesting();
    EXPECT_EQ(tk::Device::current().userInterfaceIdiom(), tk::UserInterfaceIdiomPhone);
    EXPECT_FALSE(tk::Accessibility::isReduceMotionEnabled());
    EXPECT_FALSE(tk::Accessibility::isEnhancedBackgroundContrastEnabled());
    EXPECT_FALSE(tk::Accessibility::buttonShapesEnabled());
    // The local reference keeps the window alive, so it must lose its key status through the reset
    // and not by being destroyed.
    EXPECT_FALSE(window->isKeyWindow());
    EXPECT_EQ(tk::Window::keyWindow(), nullptr);
}

}  // namespace

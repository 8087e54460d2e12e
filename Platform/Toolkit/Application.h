#pragma once
// The application object, the device and the accessibility switches. Process-
// wide; tests set every switch and post the application's events through the
// test driver. Raw platform numbers are kept as the platform passes them.

#include "Base/Value.h"

#include <functional>
#include <map>
#include <set>
#include <string>

namespace tk {

// Interface and status-bar orientations 1-4; 3 and 4 are landscape.
using InterfaceOrientation = int;
enum : int {
    InterfaceOrientationPortrait = 1,
    InterfaceOrientationPortraitUpsideDown = 2,
    InterfaceOrientationLandscapeLeft = 3,
    InterfaceOrientationLandscapeRight = 4,
};
inline bool InterfaceOrientationIsLandscape(InterfaceOrientation o) { return o == 3 || o == 4; }
inline bool InterfaceOrientationIsPortrait(InterfaceOrientation o) { return o == 1 || o == 2; }
enum ApplicationState : int { ApplicationStateActive = 0, ApplicationStateInactive = 1, ApplicationStateBackground = 2 };
// Status-bar animations.
enum StatusBarAnimation : int { StatusBarAnimationNone = 0, StatusBarAnimationFade = 1, StatusBarAnimationSlide = 2 };

using BackgroundTaskIdentifier = int64_t;
inline constexpr BackgroundTaskIdentifier BackgroundTaskInvalid = 0;

// Application notifications (sender: none).
inline constexpr const char* ApplicationWillSuspendNotification = "tkApplicationWillSuspendNotification";
inline constexpr const char* ApplicationDidResumeNotification = "tkApplicationDidResumeNotification";
inline constexpr const char* ApplicationWillResignActiveNotification = "tkApplicationWillResignActiveNotification";
inline constexpr const char* ApplicationDidBecomeActiveNotification = "tkApplicationDidBecomeActiveNotification";
inline constexpr const char* ApplicationDidEnterBackgroundNotification = "tkApplicationDidEnterBackgroundNotification";
inline constexpr const char* ApplicationWillEnterForegroundNotification = "tkApplicationWillEnterForegroundNotification";
inline constexpr const char* ApplicationWillTerminateNotification = "tkApplicationWillTerminateNotification";
inline constexpr const char* ContentSizeCategoryDidChangeNotification = "tkContentSizeCategoryDidChangeNotification";
inline constexpr const char* ContentSizeCategoryNewValueKey = "tkContentSizeCategoryNewValueKey";
inline constexpr const char* CurrentLocaleDidChangeNotification = "tkCurrentLocaleDidChangeNotification";
inline constexpr const char* AccessibilitySettingsDidChangeNotification = "tkAccessibilitySettingsDidChangeNotification";
// Rotation: will-change before the rotation (user info: the new orientation),
// did-change after it (user info: the old one).
inline constexpr const char* ApplicationWillChangeStatusBarOrientationNotification =
    "tkApplicationWillChangeStatusBarOrientationNotification";
inline constexpr const char* ApplicationDidChangeStatusBarOrientationNotification =
    "tkApplicationDidChangeStatusBarOrientationNotification";
inline constexpr const char* ApplicationStatusBarOrientationUserInfoKey = "tkApplicationStatusBarOrientationUserInfoKey";
inline constexpr const char* DeviceOrientationDidChangeNotification = "tkDeviceOrientationDidChangeNotification";

// Content-size categories, smallest first; the last five are accessibility sizes.
inline constexpr const char* ContentSizeCategoryExtraSmall = "tkContentSizeCategoryXS";
inline constexpr const char* ContentSizeCategorySmall = "tkContentSizeCategoryS";
inline constexpr const char* ContentSizeCategoryMedium = "tkContentSizeCategoryM";
inline constexpr const char* ContentSizeCategoryLarge = "tkContentSizeCategoryL";
inline constexpr const char* ContentSizeCategoryExtraLarge = "tkContentSizeCategoryXL";
inline constexpr const char* ContentSizeCategoryExtraExtraLarge = "tkContentSizeCategoryXXL";
inline constexpr const char* ContentSizeCategoryExtraExtraExtraLarge = "tkContentSizeCategoryXXXL";
inline constexpr const char* ContentSizeCategoryAccessibilityMedium = "tkContentSizeCategoryAccessibilityM";
inline constexpr const char* ContentSizeCategoryAccessibilityLarge = "tkContentSizeCategoryAccessibilityL";
inline constexpr const char* ContentSizeCategoryAccessibilityExtraLarge = "tkContentSizeCategoryAccessibilityXL";
inline constexpr const char* ContentSizeCategoryAccessibilityExtraExtraLarge = "tkContentSizeCategoryAccessibilityXXL";
inline constexpr const char* ContentSizeCategoryAccessibilityExtraExtraExtraLarge =
    "tkContentSizeCategoryAccessibilityXXXL";
// Position of a category in the list above, or -1 for an unknown name.
int contentSizeCategoryIndex(std::string_view category);
bool contentSizeCategoryIsAccessibilityCategory(std::string_view category);

class Application {
public:
    static Application& shared();

    ApplicationState applicationState() const { return m_state; }
    // Tests move the state with the driver's application events.
    void setApplicationState(ApplicationState state) { m_state = state; }
    bool isDrawingLaunchImage() const { return m_drawingLaunchImage; }
    void setDrawingLaunchImage(bool v) { m_drawingLaunchImage = v; }

    // URLs: every call is recorded. canOpenURL answers yes for the schemes on the allow list.
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url);
    void setOpenableURLSchemes(std::set<std::string> schemes) { m_schemes = std::move(schemes); }
    const std::set<std::string>& openableURLSchemes() const { return m_schemes; }

    // Status bar (recorded).
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarHidden_withAnimation(bool hidden, StatusBarAnimation animation);
    void setStatusBarHidden(bool hidden) { setStatusBarHidden_withAnimation(hidden, StatusBarAnimationNone); }
    InterfaceOrientation statusBarOrientation() const { return m_statusBarOrientation; }
    void setStatusBarOrientation(InterfaceOrientation orientation);
    bool isNetworkActivityIndicatorVisible() const { return m_networkIndicator; }
    void setNetworkActivityIndicatorVisible(bool visible);

    // Background tasks (recorded). The driver expires them.
    BackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
    void endBackgroundTask(BackgroundTaskIdentifier identifier);
    size_t activeBackgroundTaskCount() const { return m_tasks.size(); }
    // Runs and ends every task's expiry handler (the system's time ran out).
    void expireBackgroundTasks();

    const std::string& preferredContentSizeCategory() const { return m_contentSize; }
    // Changes the category and posts the change notification.
    void setPreferredContentSizeCategory(std::string category);

    // Back to launch state (tests).
    void reset();

private:
    Application();
    ApplicationState m_state = ApplicationStateActive;
    bool m_drawingLaunchImage = false;
    std::set<std::string> m_schemes;
    bool m_statusBarHidden = false;
    InterfaceOrientation m_statusBarOrientation = InterfaceOrientationPortrait;
    bool m_networkIndicator = false;
    BackgroundTaskIdentifier m_nextTask = 1;
    std::map<BackgroundTaskIdentifier, std::function<void()>> m_tasks;
    std::string m_contentSize = ContentSizeCategoryLarge;
};

}  // namespace tk

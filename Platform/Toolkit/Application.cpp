/*
 * Keeps one process-wide application state and turns requests to the system, such as opening a URL
 * or asking for background time, into field changes plus entries in the shared Recorder. URL
 * questions are answered from an allow list of schemes, and nothing is launched here. A change of
 * content size is announced through the notification center instead of being recorded. The
 * constructor and the process reset hook both go through reset, which writes the fields directly
 * and so records and posts nothing.
 */
#include "Toolkit/Application.h"

#include "Base/NotificationCenter.h"
#include "Base/ProcessState.h"
#include "Toolkit/Recorder.h"

#include <array>

namespace tk {

namespace {
constexpr std::array<const char*, 12> kCategories = {
    ContentSizeCategoryExtraSmall,
    ContentSizeCategorySmall,
    ContentSizeCategoryMedium,
    ContentSizeCategoryLarge,
    ContentSizeCategoryExtraLarge,
    ContentSizeCategoryExtraExtraLarge,
    ContentSizeCategoryExtraExtraExtraLarge,
    ContentSizeCategoryAccessibilityMedium,
    ContentSizeCategoryAccessibilityLarge,
    ContentSizeCategoryAccessibilityExtraLarge,
    ContentSizeCategoryAccessibilityExtraExtraLarge,
    ContentSizeCategoryAccessibilityExtraExtraExtraLarge,
};
// Index of ContentSizeCategoryAccessibilityMedium above, counting from 0; it must move if an entry
// is inserted before it.
constexpr int kFirstAccessibilityCategory = 7;

std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme = url.substr(0, colon);
    // The cast matters because std::tolower is undefined for negative char values.
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

}  // namespace

int contentSizeCategoryIndex(std::string_view category) {
    for (size_t i = 0; i < kCategories.size(); ++i)
        if (category == kCategories[i]) return int(i);
    return -1;
}

bool contentSizeCategoryIsAccessibilityCategory(std::string_view category) {
    // An unknown name has index -1, which is below the limit and so answers false.
    return contentSizeCategoryIndex(category) >= kFirstAccessibilityCategory;
}

Application& Application::shared() {
    static Application* app = [] {
        base::registerProcessResetHook([] { Application::shared().reset(); });
        return new Application;
    }();
    return *app;
}

Application::Application() { reset(); }

void Application::reset() {
    m_state = ApplicationStateActive;
    m_drawingLaunchImage = false;
    m_schemes = {"http", "https", "mailto", "tel", "sms"};
    m_statusBarHidden = false;
    m_statusBarOrientation = InterfaceOrientationPortrait;
    m_networkIndicator = false;
    // Pending handlers are dropped without being run. The identifier counter is left alone, so an
    // identifier from before the reset can't match a later task.
    m_tasks.clear();
    m_contentSize = ContentSizeCategoryLarge;
}

bool Application::canOpenURL(const std::string& url) {
    bool answer = m_schemes.count(schemeOf(url)) > 0;
    Recorder::shared().record("canOpenURL", nullptr, {{"url", url}, {"answer", answer}});
    return answer;
}

bool Application::openURL(const std::string& url) {
    bool opened = m_schemes.count(schemeOf(url)) > 0;
    Recorder::shared().record("openURL", nullptr, {{"url", url}, {"opened", opened}});
    return opened;
}

void Application::setStatusBarHidden_withAnimation(bool hidden, StatusBarAnimation animation) {
    m_statusBarHidden = hidden;
    Recorder::shared().record("statusBar", nullptr, {{"hidden", hidden}, {"animation", int(animation)}});
}

void Application::setStatusBarOrientation(InterfaceOrientation orientation) {
    m_statusBarOrientation = orientation;
    Recorder::shared().record("statusBarOrientation", nullptr, {{"orientation", orientation}});
}

void Application::setNetworkActivityIndicatorVisible(bool visible) {
    m_networkIndicator = visible;
    Recorder::shared().record("networkActivityIndicator", nullptr, {{"visible", visible}});
}

BackgroundTaskIdentifier Application::beginBackgroundTaskWithExpirationHandler(std::function<void()> handler) {
    // Counting starts at 1, so the first identifier already differs from BackgroundTaskInvalid.
    BackgroundTaskIdentifier id = m_nextTask++;
    m_tasks[id] = std::move(handler);
    Recorder::shared().record("backgroundTask.begin", nullptr, {{"identifier", int64_t(id)}});
    return id;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier) {
    // Ending an unknown or already ended task erases nothing and leaves no record.
    if (m_tasks.erase(identifier))
        Recorder::shared().record("backgroundTask.end", nullptr, {{"identifier", int64_t(identifier)}});
}

void Application::expireBackgroundTasks() {
    // The handlers run from a local map, so they may begin or end tasks without disturbing the
    // loop. A handler that ends its own task finds it gone, and a task begun by a handler stays
    // active afterwards.
    auto tasks = std::move(m_tasks);
    m_tasks.clear();
    for (auto& [id, handler] : tasks) {
        Recorder::shared().record("backgroundTask.expire", nullptr, {{"identifier", int64_t(id)}});
        if (handler) handler();
    }
}

void Application::setPreferredContentSizeCategory(std::string category) {
    if (category == m_contentSize) return;
    m_contentSize = std::move(category);
    // The new value is stored before posting, so observers that read it back already see it.
    base::NotificationCenter::defaultCenter().post(ContentSizeCategoryDidChangeNotification, nullptr,
                                                   {{ContentSizeCategoryNewValueKey, m_contentSize}});
}

}  // namespace tk

/*
 * Holds the main screen's bounds and scale and works out the frame left for the application.
 */
#include "Toolkit/Device.h"
#include "Toolkit/Screen.h"

#include "Base/ProcessState.h"
#include "Toolkit/Application.h"

namespace tk {

Screen& Screen::mainScreen() {
    static Screen* screen = [] {
        base::registerProcessResetHook([] { Screen::mainScreen().resetForIdiom(0); });
        return new Screen;
    }();
    return *screen;
}

Screen::Screen() { resetForIdiom(0); }

void Screen::resetForIdiom(int idiom) {
    // Any idiom other than tablet gets the phone's size.
    m_bounds = idiom == UserInterfaceIdiomTablet ? makeRect(0, 0, 768, 1024) : makeRect(0, 0, 320, 568);
    m_scale = 2;
}

Rect Screen::applicationFrame() const {
    if (Application::shared().isStatusBarHidden()) return m_bounds;
    // On a 320x568 screen this gives y 20 and height 548.
    return makeRect(0, kStatusBarHeight, m_bounds.size.width, m_bounds.size.height - kStatusBarHeight);
}

}  // namespace tk

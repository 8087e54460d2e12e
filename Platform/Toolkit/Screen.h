#pragma once
// The screen: its bounds and scale, and the application frame below the status
// bar. The process reset puts the main screen back to the phone's.

#include "Toolkit/Geometry.h"

namespace tk {

class Screen {
public:
    static Screen& mainScreen();
    Rect bounds() const { return m_bounds; }
    void setBounds(const Rect& bounds) { m_bounds = bounds; }
    // Bounds less the status bar when it is shown.
    Rect applicationFrame() const;
    float scale() const { return m_scale; }
    void setScale(float scale) { m_scale = scale; }
    static constexpr float kStatusBarHeight = 20;
    // Phone 320x568 at 2x, tablet 768x1024 at 2x; called by the driver when the idiom changes.
    void resetForIdiom(int idiom);

private:
    Screen();
    Rect m_bounds{};
    float m_scale = 2;
};

}  // namespace tk

#pragma once
// The edit menu: one shared menu shown at a target rectangle in a view. Its
// commands go to the key window's first responder, or to the responder set
// to take them (for a view that shows a menu without becoming first
// responder). The will-show/will-hide notifications are posted at once and
// the did-show/did-hide ones through the run loop. Visibility changes and
// commands are recorded ("menu").

#include "Base/Ref.h"
#include "Toolkit/Geometry.h"
#include "Toolkit/Selector.h"

#include <string>
#include <vector>

namespace tk {

class Responder;
class View;

inline constexpr const char* MenuControllerWillShowMenuNotification = "tkMenuControllerWillShowMenuNotification";
inline constexpr const char* MenuControllerDidShowMenuNotification = "tkMenuControllerDidShowMenuNotification";
inline constexpr const char* MenuControllerWillHideMenuNotification = "tkMenuControllerWillHideMenuNotification";
inline constexpr const char* MenuControllerDidHideMenuNotification = "tkMenuControllerDidHideMenuNotification";

struct MenuItem {
    std::string title;
    Selector action;
};

class MenuController {
public:
    static MenuController& shared();
    static constexpr double kAnimationDuration = 0.2;

    const std::vector<MenuItem>& menuItems() const { return m_items; }
    void setMenuItems(std::vector<MenuItem> items) { m_items = std::move(items); }
    void setTargetRect_inView(const Rect& rect, View* view);
    Rect targetRect() const { return m_targetRect; }
    View* targetView() const;
    bool isMenuVisible() const { return m_visible; }
    void setMenuVisible_animated(bool visible, bool animated);
    void setMenuVisible(bool visible) { setMenuVisible_animated(visible, false); }
    void update() {}

    // Where commands go instead of the first responder (held weakly; null: the first responder).
    void setCommandResponder(Responder* responder);
    // The responder that commands go to now.
    Responder* commandTarget() const;
    // The commands the target can perform now: the standard ones ("cut",
    // "copy", "paste", "select", "selectAll") and the custom items' actions.
    std::vector<std::string> availableCommands() const;
    // The user picks a command. Answers whether the target could perform it;
    // the menu hides either way.
    bool performCommand(const std::string& action);

    void reset();

private:
    MenuController() = default;
    std::vector<MenuItem> m_items;
    Rect m_targetRect{};
    base::WeakPtr<base::Object> m_targetView;
    base::WeakPtr<base::Object> m_commandResponder;
    bool m_visible = false;
    uint64_t m_generation = 0;
};

}  // namespace tk

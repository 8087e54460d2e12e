/*
 * Keeps the state of the one edit menu and turns a picked command into a call on a responder.
 * Showing needs a target view set beforehand; the will notification goes out at once and the did
 * notification later through the main run loop. Listing commands and performing one find their
 * target through the same lookup, so both agree while the responders and items stay the same. A
 * generation counter, raised by each visibility change and by a reset, tells late run loop work
 * that it is outdated.
 */
#include "Toolkit/MenuController.h"

#include "Base/NotificationCenter.h"
#include "Base/ProcessState.h"
#include "Base/RunLoop.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/Recorder.h"
#include "Toolkit/Window.h"

namespace tk {

namespace {
const char* const kStandardCommands[] = {"cut", "copy", "paste", "select", "selectAll"};
}

MenuController& MenuController::shared() {
    static MenuController* menu = [] {
        // The hook looks the menu up when it runs, because the instance is made only on the next
        // line.
        base::registerProcessResetHook([] { MenuController::shared().reset(); });
        return new MenuController;
    }();
    return *menu;
}

void MenuController::reset() {
    m_items.clear();
    m_targetRect = Rect{};
    m_targetView = nullptr;
    m_commandResponder = nullptr;
    m_visible = false;
    // Outdates a did notification still waiting in the run loop, so none arrives after a reset.
    ++m_generation;
}

void MenuController::setTargetRect_inView(const Rect& rect, View* view) {
    m_targetRect = rect;
    m_targetView = view;
}

View* MenuController::targetView() const { return dynamic_cast<View*>(m_targetView.get().get()); }

void MenuController::setMenuVisible_animated(bool visible, bool animated) {
    if (visible == m_visible) return;
    // A menu needs a view in a window to point at.
    View* view = targetView();
    if (visible && (!view || !view->window())) return;
    m_visible = visible;
    base::Dictionary info{{"visible", visible}, {"animated", animated}};
    if (visible) info.set("targetRect", valueWithRect(view->convertRect_toView(m_targetRect, nullptr)));
    Recorder::shared().record("menu", nullptr, std::move(info));
    auto& center = base::NotificationCenter::defaultCenter();
    center.post(visible ? MenuControllerWillShowMenuNotification : MenuControllerWillHideMenuNotification, nullptr);
    uint64_t generation = ++m_generation;
    base::RunLoop::main().schedule(animated ? kAnimationDuration : 0, [this, generation, visible] {
        // If the menu hides within 0.2 seconds of an animated show, the hide raises the count from
        // 1 to 2; the show's callback still holds 1 and posts nothing, so only the did-hide goes
        // out.
        if (generation != m_generation) return;
        base::NotificationCenter::defaultCenter().post(
            visible ? MenuControllerDidShowMenuNotification : MenuControllerDidHideMenuNotification, nullptr);
    });
}

void MenuController::setCommandResponder(Responder* responder) { m_commandResponder = responder; }

Responder* MenuController::commandTarget() const {
    if (auto* r = dynamic_cast<Responder*>(m_commandResponder.get().get())) return r;
    Window* key = Window::keyWindow();
    return key ? key->firstResponder() : nullptr;
}

std::vector<std::string> MenuController::availableCommands() const {
    std::vector<std::string> out;
    Responder* target = commandTarget();
    if (!target) return out;
    for (const char* c : kStandardCommands)
        if (target->canPerformAction_withSender(c, nullptr)) out.emplace_back(c);
    for (const auto& item : m_items)
        if (target->canPerformAction_withSender(item.action.name(), nullptr)) out.push_back(item.action.name());
    return out;
}

bool MenuController::performCommand(const std::string& action) {
    Responder* target = commandTarget();
    // Holds the target through the hide below, whose observers may drop the last other reference
    // to it.
    base::RefPtr<Responder> keep = target;
    bool can = target && target->canPerformAction_withSender(action, nullptr);
    Recorder::shared().record("menu.command", target, {{"action", action}, {"performed", can}});
    setMenuVisible_animated(false, true);
    if (!can) return false;
    if (action == "cut") target->cut(nullptr);
    else if (action == "copy") target->copy(nullptr);
    else if (action == "paste") target->paste(nullptr);
    else if (action == "select") target->select(nullptr);
    else if (action == "selectAll") target->selectAll(nullptr);
    else
        for (const auto& item : m_items)
            if (item.action.name() == action) {
                item.action.perform(*target, nullptr);
                // Two items with the same action name still cause one call.
                break;
            }
    return true;
}

}  // namespace tk

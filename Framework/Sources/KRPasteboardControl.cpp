/*
 * Listens for a long press and, when one begins, makes this control the command responder of the
 * shared menu controller and shows the menu. The menu's own notification then tells when it hides,
 * and the responder is cleared again. Subclasses steer this through krShouldShowMenu,
 * krMenuControllerWillShow and krMenuControllerWillHide.
 */
#include "KRPasteboardControl.h"

#include "Toolkit/GestureRecognizer.h"

KRPasteboardControl::KRPasteboardControl(const tk::Rect& frame) : tk::Control(frame) {
    setExclusiveTouch(true);
    base::Ref<tk::LongPressGestureRecognizer> press = tk::LongPressGestureRecognizer::initWithTarget_action(
        this, tk::Selector::make("longPress:", &KRPasteboardControl::longPress));
    press->setMinimumPressDuration(0.2);
    addGestureRecognizer(press.ptr());
    base::NotificationCenter& center = base::NotificationCenter::defaultCenter();
    m_willShowObserver = center.addObserver(tk::MenuControllerWillShowMenuNotification, nullptr,
                                            [this](const base::Notification& n) { menuControllerWillShow(n); });
    m_willHideObserver = center.addObserver(tk::MenuControllerWillHideMenuNotification, nullptr,
                                            [this](const base::Notification& n) { menuControllerWillHide(n); });
}

KRPasteboardControl::~KRPasteboardControl() {
    // The observers go first: their blocks hold a bare `this`, and hiding the menu below could
    // otherwise call into a control that is being destroyed.
    m_willShowObserver.reset();
    m_willHideObserver.reset();
    tk::MenuController& menu = tk::MenuController::shared();
    if (menu.isMenuVisible()) {
        menu.setCommandResponder(nullptr);
        menu.setMenuVisible_animated(false, false);
    }
}

void KRPasteboardControl::longPress(base::Object* recognizer) {
    auto* press = dynamic_cast<tk::GestureRecognizer*>(recognizer);
    if (!press || press->state() != tk::GestureRecognizerStateBegan || !krShouldShowMenu()) return;
    base::Ref keep(*this);
    tk::MenuController& menu = tk::MenuController::shared();
    // Clearing the responder before hiding keeps the hide notification of an earlier menu of this
    // control from reaching krMenuControllerWillHide.
    menu.setCommandResponder(nullptr);
    menu.setMenuVisible_animated(false, true);
    krMenuControllerWillShow(menu);
    menu.setCommandResponder(this);
    menu.setMenuVisible_animated(true, true);
}

void KRPasteboardControl::menuControllerWillShow(const base::Notification&) {}

void KRPasteboardControl::menuControllerWillHide(const base::Notification&) {
    tk::MenuController& menu = tk::MenuController::shared();
    if (menu.commandTarget() != this) return;
    krMenuControllerWillHide();
    menu.setCommandResponder(nullptr);
}

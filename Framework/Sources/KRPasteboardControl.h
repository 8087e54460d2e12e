#pragma once
// A control that turns a long press into the edit menu, whose commands (copy,
// paste) then come to this view without it becoming first responder.
// Subclasses say whether the menu shows and follow it showing and hiding.

#include "Base/NotificationCenter.h"
#include "Toolkit/Control.h"
#include "Toolkit/MenuController.h"

class KRPasteboardControl : public tk::Control {
public:
    static base::Ref<KRPasteboardControl> initWithFrame(const tk::Rect& frame) {
        return base::adoptRef(new KRPasteboardControl(frame));
    }
    ~KRPasteboardControl() override;

    // Acts when the press has just begun and the menu may show.
    void longPress(base::Object* recognizer);
    void menuControllerWillShow(const base::Notification& notification);
    void menuControllerWillHide(const base::Notification& notification);

    virtual bool krShouldShowMenu() { return true; }
    virtual void krMenuControllerWillShow(tk::MenuController& menu) { (void)menu; }
    virtual void krMenuControllerWillHide() {}

protected:
    explicit KRPasteboardControl(const tk::Rect& frame);

private:
    base::ObserverToken m_willShowObserver, m_willHideObserver;
};

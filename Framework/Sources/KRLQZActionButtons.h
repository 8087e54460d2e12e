#pragma once
// The friend-locating application's message, video-call and call buttons,
// made to behave like the bottom buttons of a legacy card: the adapter keeps
// a hidden legacy unknown-person card of the person the application names;
// whenever that card's text, video-call and call actions come or go, the
// matching button is enabled or disabled and bound to the card's action, so
// that a tap on it performs the action.
//
//   auto buttons = KRLQZActionButtons::initWithMessageButton_glimcallButton_callButton(message, video, call);
//   buttons->setDisplayedPerson(friendRecord);
//
// Any button may be missing: it is simply not updated. Main thread only.

#include "KRLQZActionButtonsDelegate.h"

#include "Base/Object.h"
#include "Base/Ref.h"
#include "ContactsDatabase/KRTypes.h"
#include "Toolkit/Button.h"

class KRUnknownPersonViewController_Legacy;

class KRLQZActionButtons final : public base::Object, public KRLQZActionButtonsDelegate {
public:
    static base::Ref<KRLQZActionButtons> initWithMessageButton_glimcallButton_callButton(
        base::RefPtr<tk::Button> messageButton, base::RefPtr<tk::Button> glimcallButton,
        base::RefPtr<tk::Button> callButton);
    ~KRLQZActionButtons() override;

    KRRecordRef displayedPerson() const;
    void setDisplayedPerson(KRRecordRef person);
    static bool hasTelephonyCapability();

    void showLQZMessageButton_withAction(bool show, KRPersonTableAction* action) override;
    void showLQZGlimcallButton_withAction(bool show, KRPersonTableAction* action) override;
    void showLQZCallButton_withAction(bool show, KRPersonTableAction* action) override;

    // The hidden card (for the application's own needs and tests).
    KRUnknownPersonViewController_Legacy* unknownPersonViewController() const { return m_upvc.ptr(); }

private:
    KRLQZActionButtons(base::RefPtr<tk::Button> messageButton, base::RefPtr<tk::Button> glimcallButton,
                       base::RefPtr<tk::Button> callButton);
    static void show(tk::Button* button, bool show, KRPersonTableAction* action);

    base::Ref<KRUnknownPersonViewController_Legacy> m_upvc;
    base::RefPtr<tk::Button> m_messageButton;
    base::RefPtr<tk::Button> m_glimcallButton;
    base::RefPtr<tk::Button> m_callButton;
};

#pragma once
// A command of the current card, shown as a tappable row or one half of a
// split row. The target/selector kind sends its selector to its target with
// the tapped sender, then reports actionDidFinish (also without a target); a
// card group wraps each action it files in such an action whose target is the
// filed action and which has no delegate, so only the filed action reports.
// The subclasses act on a contact and tell their delegate (the card
// controller) what to present and how they ended; one that waits for a sheet
// or a picker keeps itself alive until the user has answered.

#include "Base/Protocol.h"
#include "Base/Ref.h"
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KRContactActionDelegate.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/Selector.h"

#include <string>

class KRContactView;
namespace tk {
class NavigationController;
class ViewController;
}  // namespace tk

class KRContactAction : public base::Object {
public:
    // The target is kept for the action's life.
    static base::Ref<KRContactAction> initWithTitle_target_selector_destructive(std::string title,
                                                                                base::RefPtr<base::Object> target,
                                                                                tk::Selector selector, bool destructive);
    static base::Ref<KRContactAction> contactActionWithTitle_target_selector_destructive(
        std::string title, base::RefPtr<base::Object> target, tk::Selector selector, bool destructive) {
        return initWithTitle_target_selector_destructive(std::move(title), std::move(target), std::move(selector),
                                                         destructive);
    }
    static base::Ref<KRContactAction> contactActionWithTitle_target_selector(std::string title,
                                                                             base::RefPtr<base::Object> target,
                                                                             tk::Selector selector) {
        return contactActionWithTitle_target_selector_destructive(std::move(title), std::move(target),
                                                                  std::move(selector), false);
    }

    const std::string& title() const { return m_title; }
    base::Object* target() const { return m_target.get(); }
    const tk::Selector& selector() const { return m_selector; }
    bool isDestructive() const { return m_destructive; }
    void setDestructive(bool destructive) { m_destructive = destructive; }

    // The contact acted on, kept.
    KPContact* contact() const { return m_contact.get(); }
    void setContact(base::RefPtr<KPContact> contact) { m_contact = std::move(contact); }
    KRContactActionDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRContactActionDelegate* delegate) { m_delegate = delegate; }

    // Sends the selector to the target when both are set, then reports
    // actionDidFinish. The sender is the tapped cell or button: the anchor of
    // whatever a subclass presents.
    virtual void performActionWithSender(base::Object* sender);
    // Whether the card may offer the action; NO here.
    virtual bool canPerformAction() const { return false; }
    // As a selector a target/selector action can send.
    static tk::Selector performActionSelector();
    // The delegate goes while the action still waits for the user on a
    // screen it had put up (that screen goes with the delegate): the action
    // no longer keeps itself, so it goes too, reporting nothing.
    void delegateWillGoAway() { base::RefPtr<KRContactAction> kept = stopKeepingSelf(); }

    std::string description() const override;

protected:
    KRContactAction(std::string title, base::RefPtr<base::Object> target, tk::Selector selector, bool destructive)
        : m_title(std::move(title)), m_target(std::move(target)), m_selector(std::move(selector)),
          m_destructive(destructive) {}
    KRContactAction() = default;
    // An action of a subclass for a contact; title, target and selector stay empty.
    explicit KRContactAction(base::RefPtr<KPContact> contact) : m_contact(std::move(contact)) {}

    // The delegate, held alive while the result is in scope.
    base::WeakDelegate<KRContactActionDelegate>::Locked lockDelegate() const { return m_delegate.lock(); }

    // The card table the sender (a cell or a button of it) sits in, if any.
    static const KRContactView* contactViewHoldingSender(base::Object* sender);
    // A navigation controller for a screen the action presents; it has the
    // black bar in the video-call application.
    static base::Ref<tk::NavigationController> navigationControllerForScreen(tk::ViewController& root);

    // actionDidFinish, or actionWasCanceled, to the delegate if it is still there.
    void reportFinished(bool finished);

    // While a sheet or a picker waits for the user, the action keeps itself:
    // the sheet names it as delegate without keeping it, and the card may
    // make a new set of actions meanwhile. stopKeepingSelf hands the
    // reference to the caller, who drops it when done with the action.
    void keepSelfUntilAnswered() { m_keptWhileAnswering = this; }
    [[nodiscard]] base::RefPtr<KRContactAction> stopKeepingSelf() { return std::move(m_keptWhileAnswering); }

    // A question put through a sheet: the delegate presents the sheet, whose
    // delegate is the subclass; the subclass passes a tapped button, or a
    // dismissal without one, to answerSheet_confirmed, which ends the
    // question (the sheet lets the action go) and calls sheetWasAnswered once.
    void askWithSheet_sender(tk::ActionSheet& sheet, base::Object* sender);
    void answerSheet_confirmed(tk::ActionSheet* sheet, bool confirmed);
    virtual void sheetWasAnswered(bool) {}

private:
    std::string m_title;
    base::RefPtr<base::Object> m_target;
    tk::Selector m_selector;
    bool m_destructive = false;
    base::RefPtr<KPContact> m_contact;
    base::WeakDelegate<KRContactActionDelegate> m_delegate;
    base::RefPtr<KRContactAction> m_keptWhileAnswering;
    base::WeakPtr<tk::ActionSheet> m_questionSheet;
};

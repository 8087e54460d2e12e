#pragma once
// A command of the current card, shown as a tappable row or one half of a
// split row. The target/selector kind sends its selector to its target with
// the tapped sender; a card group wraps each action it files in such an
// action whose target is the filed action. The subclasses act on a contact
// and tell their delegate (the card controller) what to present and how they
// ended.

#include "Base/Protocol.h"
#include "Base/Ref.h"
#include "KPUIContact/KPContact.h"
#include "KRContactActionDelegate.h"
#include "Toolkit/Selector.h"

#include <string>

class KRContactAction : public base::Object {
public:
    // The target is kept for the action's life.
    static base::Ref<KRContactAction> contactActionWithTitle_target_selector_destructive(
        std::string title, base::RefPtr<base::Object> target, tk::Selector selector, bool destructive);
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

    // Sends the selector to the target when both are set.
    virtual void performActionWithSender(base::Object* sender);
    // As a selector a target/selector action can send.
    static tk::Selector performActionSelector();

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

private:
    std::string m_title;
    base::RefPtr<base::Object> m_target;
    tk::Selector m_selector;
    bool m_destructive = false;
    base::RefPtr<KPContact> m_contact;
    base::WeakDelegate<KRContactActionDelegate> m_delegate;
};

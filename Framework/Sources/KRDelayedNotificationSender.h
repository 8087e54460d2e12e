#pragma once
// Holds back messages for chosen receivers and delivers them, in the order they
// were recorded, when the hold ends. The list model holds its delegate's
// messages while the delegate asked it to wait; the legacy person controller
// holds messages while its card is edited.
//
// A recorded message (KRInvocation) owns its arguments: the call captures them
// by value. Its target is weak: a held receiver is not kept alive, and a
// message whose target has gone is dropped instead of delivered.

#include "Base/Object.h"
#include "Base/Ref.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class KRInvocation final : public base::Object {
public:
    // A message named `selector` for `target`; `call` receives the target when
    // the message is delivered and carries its own copies of the arguments.
    template <typename T, typename Call>
    static base::Ref<KRInvocation> invocationWithTarget_selector_call(T& target, std::string selector, Call call) {
        base::WeakPtr<T> weak(&target);
        return base::adoptRef(new KRInvocation(base::WeakPtr<base::Object>(weak), std::move(selector),
                                               [weak, call = std::move(call)]() mutable {
                                                   if (base::RefPtr<T> strong = weak.get()) call(*strong);
                                               }));
    }

    const std::string& selector() const { return m_selector; }
    base::RefPtr<base::Object> target() const { return m_target.get(); }
    bool hasTarget(const base::Object* object) const { return m_target.refersTo(object); }
    bool targetIsGone() const { return m_target.expired(); }
    // Sends the message; nothing when the target has gone.
    void invoke();

private:
    KRInvocation(base::WeakPtr<base::Object> target, std::string selector, std::function<void()> perform)
        : m_target(std::move(target)), m_selector(std::move(selector)), m_perform(std::move(perform)) {}
    base::WeakPtr<base::Object> m_target;
    std::string m_selector;
    std::function<void()> m_perform;
};

class KRDelayedNotificationSender final : public base::Object {
public:
    static base::Ref<KRDelayedNotificationSender> create() { return base::adoptRef(new KRDelayedNotificationSender); }

    // Starts holding messages for the receiver; nothing for none or one already held.
    void addDelegate(const base::Object* receiver);
    bool containsDelegate(const base::Object* receiver) const;

    // addDelayedNotification_withInfo_allowDuplicateNotification with no info and no duplicates.
    void addDelayedNotification(base::Ref<KRInvocation> invocation);
    // Records the message; its target must be held. Without `allowDuplicate` a
    // message with the same selector and target already recorded makes this one
    // be dropped. `info` is kept as long as the message waits.
    void addDelayedNotification_withInfo_allowDuplicateNotification(base::Ref<KRInvocation> invocation,
                                                                    base::RefPtr<base::Object> info, bool allowDuplicate);
    // Stops holding for the receiver and delivers (or, without `deliver`,
    // drops) its messages in order; other receivers' messages stay.
    void removeDelegate_andDeliverDelayedNotifications(const base::Object* receiver, bool deliver);

    size_t delayedNotificationCount() const { return m_notifications.size(); }

private:
    KRDelayedNotificationSender() = default;
    struct Held {
        base::Ref<KRInvocation> invocation;
        base::RefPtr<base::Object> info;
    };
    void dropMessagesOfGoneTargets();

    std::vector<base::WeakPtr<base::Object>> m_delegates;
    std::vector<Held> m_notifications;
};

/*
 * Keeps a list of held receivers and one ordered list of messages for all of them. A receiver must
 * be added before messages for it are recorded, and removing it takes its messages out and sends
 * or drops them. Receivers are tracked weakly, so entries whose object has gone are cleared out
 * along the way.
 */
#include "KRDelayedNotificationSender.h"

#include "Base/Assert.h"

#include <algorithm>

void KRInvocation::invoke() {
    // The message may cause its own last reference to be released while it runs.
    base::Ref keep(*this);
    m_perform();
}

void KRDelayedNotificationSender::addDelegate(const base::Object* receiver) {
    if (!receiver || containsDelegate(receiver)) return;
    std::erase_if(m_delegates, [](const base::WeakPtr<base::Object>& d) { return d.expired(); });
    m_delegates.emplace_back(receiver);
}

bool KRDelayedNotificationSender::containsDelegate(const base::Object* receiver) const {
    if (!receiver) return false;
    return std::any_of(m_delegates.begin(), m_delegates.end(),
                       [&](const base::WeakPtr<base::Object>& d) { return d.refersTo(receiver); });
}

void KRDelayedNotificationSender::addDelayedNotification(base::Ref<KRInvocation> invocation) {
    addDelayedNotification_withInfo_allowDuplicateNotification(std::move(invocation), nullptr, false);
}

void KRDelayedNotificationSender::addDelayedNotification_withInfo_allowDuplicateNotification(
    base::Ref<KRInvocation> invocation, base::RefPtr<base::Object> info, bool allowDuplicate) {
    dropMessagesOfGoneTargets();
    // This strong reference also keeps the target alive through the checks below.
    base::RefPtr<base::Object> target = invocation->target();
    // A message for a receiver that has already gone could never be delivered.
    if (!target) return;
    KR_ASSERT(containsDelegate(target.get()), "expected invocation target to be previously added");
    if (!allowDuplicate) {
        // The earlier message keeps its place and its info; the new one is dropped together with
        // its info, even if its arguments differ.
        bool duplicate = std::any_of(m_notifications.begin(), m_notifications.end(), [&](const Held& held) {
            return held.invocation->selector() == invocation->selector() && held.invocation->hasTarget(target.get());
        });
        if (duplicate) return;
    }
    m_notifications.push_back(Held{std::move(invocation), std::move(info)});
}

void KRDelayedNotificationSender::removeDelegate_andDeliverDelayedNotifications(const base::Object* receiver,
                                                                                bool deliver) {
    if (!containsDelegate(receiver)) return;
    base::Ref keep(*this);
    // The hold ends before delivery, so containsDelegate already answers false for the receiver
    // while its messages are sent.
    std::erase_if(m_delegates, [&](const base::WeakPtr<base::Object>& d) { return d.refersTo(receiver) || d.expired(); });

    // Take the receiver's messages out before sending any, so that a message
    // that records or ends holds again sees a consistent list.
    std::vector<Held> mine, others;
    // Order is kept in both lists: from A1, B1, A2, removing A gives A1, A2 to send and leaves B1.
    for (Held& held : m_notifications) (held.invocation->hasTarget(receiver) ? mine : others).push_back(std::move(held));
    m_notifications = std::move(others);

    if (deliver)
        for (Held& held : mine) held.invocation->invoke();
    // The infos of the delivered or dropped messages go with `mine`, after the pass.
}

void KRDelayedNotificationSender::dropMessagesOfGoneTargets() {
    std::erase_if(m_notifications, [](const Held& held) { return held.invocation->targetIsGone(); });
}

/*
 * Passes a tap on to a kept target through a selector, and offers that same step as a selector, so
 * one action can be the target of another.
 */
#include "KRContactAction.h"

#include "Base/Format.h"

base::Ref<KRContactAction> KRContactAction::contactActionWithTitle_target_selector_destructive(
    std::string title, base::RefPtr<base::Object> target, tk::Selector selector, bool destructive) {
    return base::adoptRef(new KRContactAction(std::move(title), std::move(target), std::move(selector), destructive));
}

void KRContactAction::performActionWithSender(base::Object* sender) {
    // The target's method may release the last other reference to this action; its members must
    // outlive the call.
    base::Ref keep(*this);
    if (base::RefPtr<base::Object> target = m_target; target && !m_selector.isNull()) m_selector.perform(*target, sender);
}

tk::Selector KRContactAction::performActionSelector() {
    // The member pointer is to a virtual method, so a subclass used as target runs its own
    // override.
    return tk::Selector::make<KRContactAction>("performActionWithSender", &KRContactAction::performActionWithSender);
}

std::string KRContactAction::description() const {
    if (!m_target && m_contact)
        return base::format("<%@ %p> %@", className(), base::FormatArg::pointer(this), m_contact->description());
    return base::format("<%@ %p> %@ (%@ %@)", className(), base::FormatArg::pointer(this), m_title,
                        m_target ? m_target->className() : std::string("(null)"), m_selector.name());
}

#pragma once
// Sends a text message to one of the contact's phone numbers or e-mail
// addresses.

#include "KPUIContact/KRPropertyAction.h"

class KRPropertySendMessageAction : public KRPropertyAction {
public:
    static base::Ref<KRPropertySendMessageAction> initWithContact_propertyItems(base::RefPtr<KPContact> contact,
                                                                                KRPropertyGroupItems items);

    // Counts one message and opens "sms:" with the number or address escaped
    // as one URL component, so nothing in it adds a body or recipients.
    void performActionForItem_sender(KRPropertyGroupItem* item, base::Object* sender) override;

    // The message address of a number or address.
    static std::optional<base::URL> messageURLForDestination(std::string_view destination);

protected:
    using KRPropertyAction::KRPropertyAction;
};

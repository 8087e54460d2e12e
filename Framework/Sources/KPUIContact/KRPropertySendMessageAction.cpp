/*
 * Opens a message to the destination found for a property item. The action type and destination
 * type are logged first, then the destination is escaped into an sms: URL and opened.
 */
#include "KPUIContact/KRPropertySendMessageAction.h"

#include "Base/StringUtilities.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "KRUIDataCollector.h"

base::Ref<KRPropertySendMessageAction> KRPropertySendMessageAction::initWithContact_propertyItems(
    base::RefPtr<KPContact> contact, KRPropertyGroupItems items) {
    return base::adoptRef(new KRPropertySendMessageAction(std::move(contact), std::move(items)));
}

std::optional<base::URL> KRPropertySendMessageAction::messageURLForDestination(std::string_view destination) {
    // Every reserved character but the "+" of an international number and the
    // "@" of an address is escaped.
    return base::URL::fromString("sms:" + base::percentEscaped(destination, "!#$&'()*,/:;=?[]"));
}

void KRPropertySendMessageAction::performActionForItem_sender(KRPropertyGroupItem* item, base::Object*) {
    if (!item) return;
    std::optional<Destination> destination = destinationForItem(*item);
    // Without a destination nothing is logged or opened.
    if (!destination) return;
    base::Dictionary attributes;
    // The log entry carries the destination's type, not the number or address itself.
    attributes.set(std::string(KRUIContactActionDestinationType), base::Value(std::string(destination->type)));
    KRUIDataCollector::sharedCollector()->logContactActionType_attributes(KRUIContactActionTypeSendMessage, attributes);
    openURL(messageURLForDestination(destination->value));
}

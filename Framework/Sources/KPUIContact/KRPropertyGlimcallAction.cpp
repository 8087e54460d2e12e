/*
 * Turns a tapped row into a call: it picks a destination, builds the call URL, logs the action and
 * opens the URL. A phone or e-mail row supplies its own value, while other rows fall back to the
 * contact's first usable list. Both entry points meet in callDestination(), where the type set
 * beforehand decides between audio and video.
 */
#include "KPUIContact/KRPropertyGlimcallAction.h"

#include "KPUIContact/KRPropertyGroupItem.h"
#include "KRTelephonyUtilities.h"
#include "KRUIDataCollector.h"

base::Ref<KRPropertyGlimcallAction> KRPropertyGlimcallAction::initWithContact_propertyItems(
    base::RefPtr<KPContact> contact, KRPropertyGroupItems items) {
    return base::adoptRef(new KRPropertyGlimcallAction(std::move(contact), std::move(items)));
}

// Only phone and e-mail rows hold a value that can be called, so the value of any other row is not
// read.
std::optional<KRPropertyAction::Destination> KRPropertyGlimcallAction::destinationForCall(
    const KRPropertyGroupItem& item) const {
    if (item.property() == KPContactPhoneNumbersProperty || item.property() == KPContactEmailAddressesProperty)
        return destinationForItem(item);
    return firstDestinationOfContact();
}

std::optional<KRPropertyAction::Destination> KRPropertyGlimcallAction::firstDestinationOfContact() const {
    KPContact* person = contact();
    if (!person) return std::nullopt;
    // The order of this list is the preference: phone numbers come before e-mail addresses. A
    // missing or empty list is passed over, and the first value of the first list with entries is
    // used, so a contact with no numbers and two addresses is called at the first address.
    for (std::string_view property : {KPContactPhoneNumbersProperty, KPContactEmailAddressesProperty}) {
        std::optional<KPLabeledValues> values =
            property == KPContactPhoneNumbersProperty ? person->phoneNumbers() : person->emailAddresses();
        if (values && !values->empty()) return destinationForValue_property(values->front()->value(), property);
    }
    return std::nullopt;
}

void KRPropertyGlimcallAction::performActionForItem_sender(KRPropertyGroupItem* item, base::Object*) {
    if (!item) return;
    if (std::optional<Destination> destination = destinationForCall(*item)) callDestination(*destination);
}

void KRPropertyGlimcallAction::performActionForItem_sender(KRCardGlimcallGroupItem* item, base::Object*) {
    // The row only has to exist; the destination comes from the contact alone.
    if (!item) return;
    if (std::optional<Destination> destination = firstDestinationOfContact()) callDestination(*destination);
}

void KRPropertyGlimcallAction::callDestination(const Destination& destination) {
    const bool audioOnly = m_type == kAudioCallType;
    KPContact* person = contact();
    // Without a contact the record ID passed is -1. The same audioOnly flag goes into the URL and
    // the logged media type, so the two agree.
    std::optional<base::URL> url = KRTelephonyUtilities::kr_glimcallURLWithDestinationID_kinrollUID_audioOnly(
        destination.value, person ? person->recordID() : KRRecordID(-1), audioOnly);
    base::Dictionary attributes;
    attributes.set(std::string(KRUIContactActionGlimcallMediaType),
                   base::Value(std::string(audioOnly ? KRUIContactActionGlimcallMediaTypeAudioOnly
                                                     : KRUIContactActionGlimcallMediaTypeVideo)));
    attributes.set(std::string(KRUIContactActionDestinationType), base::Value(std::string(destination.type)));
    KRUIDataCollector::sharedCollector()->logContactActionType_attributes(KRUIContactActionTypeGlimcall, attributes);
    openURL(url);
}

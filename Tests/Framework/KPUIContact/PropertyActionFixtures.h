#pragma once
// Helpers of the tests of card actions that act on a contact's values: the
// rows the card hands such an action, and the button titles of a sheet.

#include "Base/Bundle.h"
#include "Base/Locale.h"
#include "ContactsDatabase/KRFavorites.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "Toolkit/ActionSheet.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace property_action_fixtures {

// The phone application in the United States, counting uses, its main bundle in `bundleFolder`.
inline void runAsThePhoneApplication(const std::filesystem::path& bundleFolder) {
    base::Locale::setCurrentIdentifier("en_US");
    KRPhoneFormatting::setKrDefaultCountryCode("us");
    KRDataCollection::setEnabled(true);
    base::Bundle::setMainBundle(bundleFolder, "com.orvane.mobilephone", {});
}

// The card's rows of a contact: every phone number, then every e-mail address.
inline KRPropertyGroupItems phoneThenMailRows(KPContact& contact) {
    KRPropertyGroupItems items;
    for (std::string_view property : {KPContactPhoneNumbersProperty, KPContactEmailAddressesProperty}) {
        auto values = property == KPContactPhoneNumbersProperty ? contact.phoneNumbers() : contact.emailAddresses();
        for (const base::Ref<KPLabeledValue>& value : values.value_or(KPLabeledValues{}))
            items.push_back(
                KRPropertyGroupItem::propertyGroupItemWithLabeledValue_property_contact(value.ptr(), property, &contact));
    }
    return items;
}

// A sheet's button titles in button order.
inline std::vector<std::string> sheetTitles(const tk::ActionSheet& sheet) {
    std::vector<std::string> out;
    for (int64_t i = 0; i < sheet.numberOfButtons(); ++i) out.push_back(sheet.buttonTitleAtIndex(i));
    return out;
}

}  // namespace property_action_fixtures

/*
 * Fills a picker with a fixed list of instant-message services, ordered by country, and supplies
 * the titles of its rows. The list is computed on first use and shared by every picker made
 * afterwards, so a later change of the default country does not reorder it.
 */
#include "KPUIContact/KRInstantMessagePickerController.h"

#include "KPUIContact/KPPostalAddress.h"
#include "KRFrameworkBundles.h"
#include "KRAssistantLocalization.h"

#include "Base/Format.h"
#include "Base/Once.h"
#include "ContactsDatabase/KRConstants.h"

#include <algorithm>

std::vector<std::string> KRInstantMessagePickerController::servicesForCountryCode(std::string_view countryCode) {
    std::vector<std::string> list = {
        std::string(kKRPersonInstantMessageServiceSkype),      std::string(kKRPersonInstantMessageServiceMSN),
        std::string(kKRPersonInstantMessageServiceGoogleTalk), std::string(kKRPersonInstantMessageServiceFacebook),
        std::string(kKRPersonInstantMessageServiceAIM),        std::string(kKRPersonInstantMessageServiceYahoo),
        std::string(kKRPersonInstantMessageServiceICQ),        std::string(kKRPersonInstantMessageServiceJabber),
        std::string(kKRPersonInstantMessageServiceQQ),         std::string(kKRPersonInstantMessageServiceGaduGadu)};
    // Moves index 8, QQ, to the front and shifts the eight before it down by one; Gadu-Gadu at
    // index 9 stays last. The offsets depend on the order above, so adding or moving a service
    // means adjusting them. The match is exact: "CN" keeps the general order.
    if (countryCode == "cn") std::rotate(list.begin(), list.begin() + 8, list.begin() + 9);
    return list;
}

const std::vector<std::string>& KRInstantMessagePickerController::defaultServices() {
    static base::OnceValue<std::vector<std::string>> services;
    return services.get([] { return servicesForCountryCode(KPPostalAddress::defaultCountryCode()); });
}

// Both arguments are ignored; the list comes from defaultServices alone.
base::Ref<KRInstantMessagePickerController> KRInstantMessagePickerController::initWithFormfileName_bundle(
    std::optional<std::string>, const base::Bundle*) {
    base::Ref<KRInstantMessagePickerController> picker = base::adoptRef(new KRInstantMessagePickerController);
    picker->build();
    picker->setBuiltinItems(defaultServices());
    return picker;
}

std::string KRInstantMessagePickerController::titleForPickerItem(const std::string& item) {
    // The item becomes part of the lookup key, so "Foo" is looked up as "Foo IM_SERVICE_NAME".
    return KRUILocalizedDatabaseString(base::format("%@ IM_SERVICE_NAME", item), item);
}

std::string KRInstantMessagePickerController::titleForAddCustomItem() {
    return KRLocalizedFrameworkString("ADD_CUSTOM_SERVICE_BUTTON");
}

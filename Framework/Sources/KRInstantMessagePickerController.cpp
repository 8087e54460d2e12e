/*
 * Supplies the ordered list of instant-message services, built on the first call and shared by
 * later ones, so a later change of the default country does not reorder it.
 */
#include "KRInstantMessagePickerController.h"

#include "Base/Once.h"
#include "ContactsDatabase/KRConstants.h"
#include "KPUIContact/KPPostalAddress.h"

const std::vector<std::string>& KRInstantMessagePickerController::defaultServices() {
    static base::OnceValue<std::vector<std::string>> services;
    return services.get([] {
        std::vector<std::string> list = {
            std::string(kKRPersonInstantMessageServiceSkype),      std::string(kKRPersonInstantMessageServiceMSN),
            std::string(kKRPersonInstantMessageServiceGoogleTalk), std::string(kKRPersonInstantMessageServiceFacebook),
            std::string(kKRPersonInstantMessageServiceAIM),        std::string(kKRPersonInstantMessageServiceYahoo),
            std::string(kKRPersonInstantMessageServiceICQ),        std::string(kKRPersonInstantMessageServiceJabber),
            std::string(kKRPersonInstantMessageServiceQQ),         std::string(kKRPersonInstantMessageServiceGaduGadu)};
        // QQ is at index 8: the rotation moves it to the front and shifts the eight before it back
        // by one, while Gadu-Gadu at index 9 stays last. Inserting a service before QQ shifts
        // these offsets.
        if (KPPostalAddress::defaultCountryCode() == "cn") std::rotate(list.begin(), list.begin() + 8, list.begin() + 9);
        return list;
    });
}

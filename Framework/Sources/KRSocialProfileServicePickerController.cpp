/*
 * Supplies the social profile services in display order, built once on first use and then shared.
 */
#include "KRSocialProfileServicePickerController.h"

#include "Base/Once.h"
#include "ContactsDatabase/KRConstants.h"
#include "KPUIContact/KPPostalAddress.h"

const std::vector<std::string>& KRSocialProfileServicePickerController::defaultServices() {
    static base::OnceValue<std::vector<std::string>> services;
    return services.get([] {
        std::vector<std::string> list = {
            std::string(kKRPersonSocialProfileServiceTwitter), std::string(kKRPersonSocialProfileServiceFacebook),
            std::string(kKRPersonSocialProfileServiceFlickr),  std::string(kKRPersonSocialProfileServiceLinkedIn),
            std::string(kKRPersonSocialProfileServiceMyspace), std::string(kKRPersonSocialProfileServiceSinaWeibo)};
        // Moves the last entry to the front and shifts the others down one, keeping their order: 1
        // 2 3 4 5 6 becomes 6 1 2 3 4 5.
        if (KPPostalAddress::defaultCountryCode() == "cn") std::rotate(list.begin(), list.end() - 1, list.end());
        return list;
    });
}

/*
 * Builds a picker filled with a fixed list of social-profile services and supplies the texts its
 * rows show. The factory ignores both of its arguments and takes the shared list from
 * defaultServices.
 */
#include "KPUIContact/KRSocialProfileServicePickerController.h"

#include "KPUIContact/KPPostalAddress.h"
#include "KRFrameworkBundles.h"
#include "KRAssistantLocalization.h"

#include "Base/Format.h"
#include "Base/Once.h"
#include "ContactsDatabase/KRConstants.h"

#include <algorithm>

const std::vector<std::string>& KRSocialProfileServicePickerController::defaultServices() {
    static base::OnceValue<std::vector<std::string>> services;
    // The lambda runs on the first call; later calls get the stored list, whose order stays as it
    // was then.
    return services.get([] {
        std::vector<std::string> list = {
            std::string(kKRPersonSocialProfileServiceTwitter), std::string(kKRPersonSocialProfileServiceFacebook),
            std::string(kKRPersonSocialProfileServiceFlickr),  std::string(kKRPersonSocialProfileServiceLinkedIn),
            std::string(kKRPersonSocialProfileServiceMyspace), std::string(kKRPersonSocialProfileServiceSinaWeibo)};
        // Brings the last entry to the front and moves the others back one place: Twitter,
        // Facebook, ..., Myspace, Sina Weibo becomes Sina Weibo, Twitter, Facebook, ..., Myspace.
        if (KPPostalAddress::defaultCountryCode() == "cn") std::rotate(list.begin(), list.end() - 1, list.end());
        return list;
    });
}

base::Ref<KRSocialProfileServicePickerController> KRSocialProfileServicePickerController::initWithFormfileName_bundle(
    std::optional<std::string>, const base::Bundle*) {
    base::Ref<KRSocialProfileServicePickerController> picker = base::adoptRef(new KRSocialProfileServicePickerController);
    picker->build();
    picker->setBuiltinItems(defaultServices());
    return picker;
}

std::string KRSocialProfileServicePickerController::titleForPickerItem(const std::string& item) {
    // The service name is part of the lookup key: "Abc" is looked up as "Abc SERVICE_NAME".
    return KRUILocalizedDatabaseString(base::format("%@ SERVICE_NAME", item), item);
}

std::string KRSocialProfileServicePickerController::titleForAddCustomItem() {
    return KRLocalizedFrameworkString("ADD_CUSTOM_SERVICE_BUTTON");
}

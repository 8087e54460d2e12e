#include "KRSocialProfileServicePickerViewController.h"

#include "Base/Once.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRPhoneFormatting.h"

#include <algorithm>

const std::vector<std::string>& KRSocialProfileServicePickerViewController::defaultServices() {
    static base::OnceValue<std::vector<std::string>> services;
    return services.get([] {
        // Outside China the legacy card puts Facebook first (the current card, Twitter).
        std::vector<std::string> list = {
            std::string(kKRPersonSocialProfileServiceFacebook), std::string(kKRPersonSocialProfileServiceTwitter),
            std::string(kKRPersonSocialProfileServiceFlickr),   std::string(kKRPersonSocialProfileServiceLinkedIn),
            std::string(kKRPersonSocialProfileServiceMyspace),  std::string(kKRPersonSocialProfileServiceSinaWeibo)};
        if (KRPhoneFormatting::krDefaultCountryCode() == "cn") {
            std::rotate(list.begin(), list.end() - 1, list.end());
            std::swap(list[1], list[2]);
        }
        return list;
    });
}

std::optional<std::string> KRSocialProfileServicePickerViewController::defaultService() {
    return firstService(defaultServices());
}

base::Ref<KRSocialProfileServicePickerViewController> KRSocialProfileServicePickerViewController::init() {
    base::Ref<KRSocialProfileServicePickerViewController> picker =
        base::adoptRef(new KRSocialProfileServicePickerViewController);
    picker->build();
    picker->setSelectedService(defaultService());
    return picker;
}

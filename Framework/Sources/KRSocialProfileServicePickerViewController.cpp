/*
 * Offers a fixed set of services whose order depends on the default phone country. The one cached
 * list feeds the constructor's call to the base class as well as defaultService, so the first
 * selection comes from the list on offer.
 */
#include "KRSocialProfileServicePickerViewController.h"

#include "Base/Once.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRPhoneFormatting.h"

const std::vector<std::string>& KRSocialProfileServicePickerViewController::defaultServices() {
    // Filled on the first call and then kept: a default country that changes later does not
    // reorder the services.
    static base::OnceValue<std::vector<std::string>> services;
    return services.get([] {
        const std::string facebook(kKRPersonSocialProfileServiceFacebook), twitter(kKRPersonSocialProfileServiceTwitter),
            flickr(kKRPersonSocialProfileServiceFlickr), linkedIn(kKRPersonSocialProfileServiceLinkedIn),
            myspace(kKRPersonSocialProfileServiceMyspace), sinaWeibo(kKRPersonSocialProfileServiceSinaWeibo);
        // Outside China the legacy card puts Facebook first (the current card, Twitter).
        if (KRPhoneFormatting::krDefaultCountryCode() == "cn")
            return std::vector<std::string>{sinaWeibo, twitter, facebook, flickr, linkedIn, myspace};
        // With the code "us", say, Facebook leads and Sina Weibo closes the list.
        return std::vector<std::string>{facebook, twitter, flickr, linkedIn, myspace, sinaWeibo};
    });
}

std::optional<std::string> KRSocialProfileServicePickerViewController::defaultService() {
    return firstService(defaultServices());
}

base::Ref<KRSocialProfileServicePickerViewController> KRSocialProfileServicePickerViewController::init() {
    base::Ref<KRSocialProfileServicePickerViewController> picker =
        base::adoptRef(new KRSocialProfileServicePickerViewController);
    picker->build();
    // Selects Sina Weibo for "cn", Facebook for other codes.
    picker->setSelectedService(defaultService());
    return picker;
}

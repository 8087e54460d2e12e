#pragma once
// The legacy card's picker of a social-profile service.

#include "KRServicePickerViewController.h"

class KRSocialProfileServicePickerViewController : public KRServicePickerViewController {
public:
    // The services offered, made once per process for the phone numbers'
    // default country.
    static const std::vector<std::string>& defaultServices();
    // The first of them: the service a new value takes.
    static std::optional<std::string> defaultService();

    // Selects defaultService.
    static base::Ref<KRSocialProfileServicePickerViewController> init();

protected:
    KRSocialProfileServicePickerViewController() : KRServicePickerViewController(defaultServices()) {}
};

#pragma once
// The current card's picker of a social-profile service: the services in
// section 0, and an add row that takes a custom service inline.

#include "KPUIContact/KRPickerController.h"

#include <string>
#include <vector>

class KRSocialProfileServicePickerController : public KRPickerController {
public:
    // The services offered, made once per process: Sina Weibo first when the
    // default country of addresses is China, else last.
    static const std::vector<std::string>& defaultServices();

    // Lists defaultServices; custom services stay allowed.
    static base::Ref<KRSocialProfileServicePickerController> initWithFormfileName_bundle(
        std::optional<std::string> formfileName, const base::Bundle* bundle);

    // The database's "%@ SERVICE_NAME" text of the service, else the service itself.
    std::string titleForPickerItem(const std::string& item) override;
    std::string titleForAddCustomItem() override;

protected:
    KRSocialProfileServicePickerController() = default;
};

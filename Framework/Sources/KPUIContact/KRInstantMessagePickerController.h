#pragma once
// The current card's picker of an instant-message service: the services in
// section 0, and an add row that takes a custom service inline.

#include "KPUIContact/KRPickerController.h"

#include <string>
#include <string_view>
#include <vector>

class KRInstantMessagePickerController : public KRPickerController {
public:
    // The services offered, made once per process for the default country of
    // addresses.
    static const std::vector<std::string>& defaultServices();
    // The services in the order for a country: QQ first in China, else second to last.
    static std::vector<std::string> servicesForCountryCode(std::string_view countryCode);

    // Lists defaultServices; custom services stay allowed.
    static base::Ref<KRInstantMessagePickerController> initWithFormfileName_bundle(
        std::optional<std::string> formfileName, const base::Bundle* bundle);

    // The database's "%@ IM_SERVICE_NAME" text of the service, else the service itself.
    std::string titleForPickerItem(const std::string& item) override;
    std::string titleForAddCustomItem() override;

protected:
    KRInstantMessagePickerController() = default;
};

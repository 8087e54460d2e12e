/*
 * Gives the service picker its list of services, ordered for the phone numbers' country and fixed
 * on first use, and creates pickers that start with the default service selected.
 */
#include "KRInstantMessageServicePickerViewController.h"

#include "KPUIContact/KRInstantMessagePickerController.h"

#include "Base/Once.h"
#include "ContactsDatabase/KRPhoneFormatting.h"

const std::vector<std::string>& KRInstantMessageServicePickerViewController::defaultServices() {
    static base::OnceValue<std::vector<std::string>> services;
    return services.get([] {
        // The same order as the current card's, for the phone numbers' country.
        return KRInstantMessagePickerController::servicesForCountryCode(KRPhoneFormatting::krDefaultCountryCode());
    });
}

// Derived from the same cached list the picker uses, so it stays the same for the life of the
// process.
std::optional<std::string> KRInstantMessageServicePickerViewController::defaultService() {
    return firstService(defaultServices());
}

base::Ref<KRInstantMessageServicePickerViewController> KRInstantMessageServicePickerViewController::init() {
    base::Ref<KRInstantMessageServicePickerViewController> picker =
        base::adoptRef(new KRInstantMessageServicePickerViewController);
    picker->build();
    picker->setSelectedService(defaultService());
    return picker;
}

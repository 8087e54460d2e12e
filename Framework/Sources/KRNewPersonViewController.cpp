#include "KRNewPersonViewController.h"

#include "KRHostSwitches.h"
#include "KPUIContact/KRNewPersonViewController_Modern.h"

#include "Base/Log.h"

base::RefPtr<KRNewPersonViewController> KRNewPersonViewController::initWithFormfileName_bundle_style(
    const std::optional<std::string>& formfileName, base::Bundle* bundle, int64_t style, const std::type_info& receiver) {
    // The legacy editor is not part of this library: nothing, whoever asks.
    if (KRUIShouldUseLegacyUI()) return nullptr;
    if (receiver != typeid(KRNewPersonViewController)) {
        KR_LOG_ERROR("KRNewPersonViewController does not support subclassing in Ostra 7.0 and later. A nil instance "
                     "has been returned.");
        return nullptr;
    }
    return KRNewPersonViewController_Modern::initWithFormfileName_bundle_style(formfileName, bundle, style);
}

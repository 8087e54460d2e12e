/*
 * Picks the editor implementation behind the public initialisers, which all end in this one
 * function.
 */
#include "KRNewPersonViewController.h"

#include "KRHostSwitches.h"
#include "KRNewPersonViewController_Legacy.h"
#include "KPUIContact/KRNewPersonViewController_Modern.h"

#include "Base/Log.h"

base::RefPtr<KRNewPersonViewController> KRNewPersonViewController::initWithFormfileName_bundle_style(
    const std::optional<std::string>& formfileName, base::Bundle* bundle, int64_t style, const std::type_info& receiver) {
    // An older host gets the legacy editor, whichever class asked.
    if (KRUIShouldUseLegacyUI())
        return KRNewPersonViewController_Legacy::initWithFormfileName_bundle_style(formfileName, bundle, style);
    // Type identity is exact, so the type of a derived class fails here, and its caller must be
    // ready for a null answer.
    if (receiver != typeid(KRNewPersonViewController)) {
        KR_LOG_ERROR("KRNewPersonViewController does not support subclassing in Ostra 7.0 and later. A nil instance "
                     "has been returned.");
        return nullptr;
    }
    return KRNewPersonViewController_Modern::initWithFormfileName_bundle_style(formfileName, bundle, style);
}

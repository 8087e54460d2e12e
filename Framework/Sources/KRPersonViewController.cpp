/*
 * Works as a class cluster: a single static initialiser, which the header's shorter ones forward
 * to, picks the concrete class on each call and returns it through the base pointer.
 */
#include "KRPersonViewController.h"

#include "KRHostSwitches.h"
#include "KRPersonViewController_Legacy.h"
#include "KPUIContact/KRPersonViewController_Modern.h"

#include "Base/Log.h"

base::RefPtr<KRPersonViewController> KRPersonViewController::initWithFormfileName_bundle_kinroll_style(
    const std::optional<std::string>& formfileName, base::Bundle* bundle, KRKinrollRef kinroll, int64_t style,
    const std::type_info& receiver) {
    if (KRUIShouldUseLegacyUI())
        return KRPersonViewController_Legacy::initWithFormfileName_bundle_kinroll_style(formfileName, bundle, kinroll,
                                                                                        style);
    // Checked after the legacy branch, so the receiver counts only with the legacy interface off.
    // typeid compares the exact class.
    if (receiver != typeid(KRPersonViewController)) {
        KR_LOG_ERROR("KRPersonViewController does not support subclassing in Ostra 7.0 and later. A nil instance has "
                     "been returned.");
        return nullptr;
    }
    return KRPersonViewController_Modern::initWithFormfileName_bundle_kinroll_style(formfileName, bundle, kinroll, style);
}

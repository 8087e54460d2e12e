#pragma once
// The public unknown-person screen: a person that is not (or not yet) in the
// database, built by the host or read from vCard data. Its initialisers
// answer the current implementation, KRUnknownPersonViewController_Modern,
// for this class itself and nothing for a subclass; with the legacy interface
// on they answer the legacy card, KRUnknownPersonViewController_Legacy,
// whichever class asked. The vCard initialiser always answers the current
// implementation.
//
//   RefPtr<KRUnknownPersonViewController> screen = KRUnknownPersonViewController::init();
//   auto* unknown = static_cast<KRUnknownPersonViewController_Modern*>(screen.get());
//   unknown->setDisplayedPerson(person);
//   navigation->pushViewController_animated(screen.get(), true);
//
// Main thread only.

#include "KRUnknownPersonViewControllerDelegate.h"

#include "Base/Bundle.h"
#include "Base/Value.h"
#include "Toolkit/ViewController.h"

#include <optional>
#include <string>
#include <typeinfo>

class KRUnknownPersonViewController : public tk::ViewController {
public:
    // `receiver` is the class the initialiser was sent to: only this class
    // itself gets an object.
    static base::RefPtr<KRUnknownPersonViewController> initWithFormfileName_bundle_style(
        const std::optional<std::string>& formfileName, base::Bundle* bundle, int64_t style,
        const std::type_info& receiver = typeid(KRUnknownPersonViewController));
    static base::RefPtr<KRUnknownPersonViewController> initWithStyle(
        int64_t style, const std::type_info& receiver = typeid(KRUnknownPersonViewController)) {
        return initWithFormfileName_bundle_style(std::nullopt, nullptr, style, receiver);
    }
    static base::RefPtr<KRUnknownPersonViewController> initWithFormfileName_bundle(
        const std::optional<std::string>& formfileName, base::Bundle* bundle,
        const std::type_info& receiver = typeid(KRUnknownPersonViewController)) {
        return initWithFormfileName_bundle_style(formfileName, bundle, 0, receiver);
    }
    static base::RefPtr<KRUnknownPersonViewController> init(
        const std::type_info& receiver = typeid(KRUnknownPersonViewController)) {
        return initWithFormfileName_bundle_style(std::nullopt, nullptr, 0, receiver);
    }
    // Always the current implementation, whoever asks.
    static base::Ref<KRUnknownPersonViewController> initWithVCardData(const base::Data& data);

protected:
    KRUnknownPersonViewController() = default;
    // Out of the popover this screen (or a controller holding it) sits in,
    // else off its navigation stack when it is on top.
    void dismissFromPopoverOrNavigationAnimated(bool animated);
};

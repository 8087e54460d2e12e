#pragma once
// The public person card. Its initialisers answer the current implementation,
// KRPersonViewController_Modern, made with the same arguments; the legacy card
// is not part of this library, so with the legacy interface on, and for a
// subclass, they answer nothing.
//
//   RefPtr<KRPersonViewController> card = KRPersonViewController::initWithKinroll(kinroll);
//   auto* current = static_cast<KRPersonViewController_Modern*>(card.get());
//   current->setDisplayedPerson(person);
//   navigation->pushViewController_animated(card.get(), true);
//
// Main thread only.

#include "ContactsDatabase/KRTypes.h"

#include "Base/Bundle.h"
#include "Base/Protocol.h"
#include "Toolkit/ViewController.h"

#include <optional>
#include <string>
#include <typeinfo>

class KRPersonViewController;
namespace tk {
class TableViewCell;
}

class KRPersonViewControllerDelegate : public base::Protocol {
public:
    // A value was tapped: YES performs the value's default action.
    struct Opt_personViewController_shouldPerformDefaultActionForPerson_property_identifier {
        virtual ~Opt_personViewController_shouldPerformDefaultActionForPerson_property_identifier() = default;
        virtual bool personViewController_shouldPerformDefaultActionForPerson_property_identifier(
            KRPersonViewController* controller, KRRecordRef person, KRPropertyID property,
            KRMultiValueIdentifier identifier) = 0;
    };
    // The same with the tapped row's cell; asked instead of the other when implemented.
    struct Opt_personViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell {
        virtual ~Opt_personViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell() =
            default;
        virtual bool personViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(
            KRPersonViewController* controller, KRRecordRef person, KRPropertyID property,
            KRMultiValueIdentifier identifier, tk::TableViewCell* cell) = 0;
    };
};

class KRPersonViewController : public tk::ViewController {
public:
    // `receiver` is the class the initialiser was sent to: only this class
    // itself gets an object.
    static base::RefPtr<KRPersonViewController> initWithFormfileName_bundle_kinroll_style(
        const std::optional<std::string>& formfileName, base::Bundle* bundle, KRKinrollRef kinroll, int64_t style,
        const std::type_info& receiver = typeid(KRPersonViewController));
    static base::RefPtr<KRPersonViewController> initWithFormfileName_bundle(
        const std::optional<std::string>& /*formfileName*/, base::Bundle* /*bundle*/,
        const std::type_info& receiver = typeid(KRPersonViewController)) {
        return initWithFormfileName_bundle_kinroll_style(std::nullopt, nullptr, nullptr, 0, receiver);
    }
    static base::RefPtr<KRPersonViewController> initWithKinroll(
        KRKinrollRef kinroll, const std::type_info& receiver = typeid(KRPersonViewController)) {
        return initWithFormfileName_bundle_kinroll_style(std::nullopt, nullptr, kinroll, 0, receiver);
    }
    static base::RefPtr<KRPersonViewController> init(const std::type_info& receiver = typeid(KRPersonViewController)) {
        return initWithKinroll(nullptr, receiver);
    }

protected:
    KRPersonViewController() = default;
};

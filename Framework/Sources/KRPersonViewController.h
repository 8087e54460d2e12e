#pragma once
// The public person card. The implementation is chosen at every creation:
// with the legacy interface on, the legacy card (KRPersonViewController_Legacy);
// otherwise the current one, KRPersonViewController_Modern, made with the same
// arguments, for this class itself, and nothing (with an error logged) for a
// subclass.
//
//   RefPtr<KRPersonViewController> card = KRPersonViewController::initWithKinroll(kinroll);
//   auto* current = static_cast<KRPersonViewController_Modern*>(card.get());
//   current->setDisplayedPerson(person);
//   navigation->pushViewController_animated(card.get(), true);
//
// Main thread only.

#include "ContactsDatabase/KRTypes.h"
#include "Toolkit/TableView.h"

#include "Base/Bundle.h"
#include "Base/Protocol.h"
#include "Base/Value.h"
#include "Toolkit/ViewController.h"

#include <optional>
#include <string>
#include <typeinfo>

class KRPersonViewController;
class KRUIPerson;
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
    // Before the card composes a message with its vCard: NO leaves the message to the host.
    struct Opt_personViewController_shouldPresentMessageCompositionWithVCard_filename {
        virtual ~Opt_personViewController_shouldPresentMessageCompositionWithVCard_filename() = default;
        virtual bool personViewController_shouldPresentMessageCompositionWithVCard_filename(
            KRPersonViewController* controller, const base::Data& vCard, const std::string& fileName) = 0;
    };
    // The record the card shares in place of the displayed person; none: the displayed one.
    struct Opt_personForVCardRepresentation {
        virtual ~Opt_personForVCardRepresentation() = default;
        virtual KRRecordRef personForVCardRepresentation() = 0;
    };
    // Sent first whenever the legacy card switches editing, also when the switch is then refused.
    struct Opt_personViewController_willSetEditing_animated {
        virtual ~Opt_personViewController_willSetEditing_animated() = default;
        virtual void personViewController_willSetEditing_animated(KRPersonViewController* controller, bool editing,
                                                                  bool animated) = 0;
    };
    // The Link button of a card shown in a linking people picker was tapped.
    struct Opt_personViewController_requestedLinkForPerson {
        virtual ~Opt_personViewController_requestedLinkForPerson() = default;
        virtual void personViewController_requestedLinkForPerson(KRPersonViewController* controller,
                                                                 KRUIPerson* person) = 0;
    };
    // The legacy card's table.
    struct Opt_personViewController_didLoadScrollView {
        virtual ~Opt_personViewController_didLoadScrollView() = default;
        virtual void personViewController_didLoadScrollView(KRPersonViewController* controller,
                                                            tk::ScrollView* scrollView) = 0;
    };
    struct Opt_personViewController_scrollViewDidScroll {
        virtual ~Opt_personViewController_scrollViewDidScroll() = default;
        virtual void personViewController_scrollViewDidScroll(KRPersonViewController* controller,
                                                              tk::ScrollView* scrollView) = 0;
    };
    struct Opt_personViewController_didReloadDataInScrollView {
        virtual ~Opt_personViewController_didReloadDataInScrollView() = default;
        virtual void personViewController_didReloadDataInScrollView(KRPersonViewController* controller,
                                                                    tk::ScrollView* scrollView) = 0;
    };
    // The host shows the card in a popover of its own.
    struct Opt_isPersonViewControllerInCustomPopover {
        virtual ~Opt_isPersonViewControllerInCustomPopover() = default;
        virtual bool isPersonViewControllerInCustomPopover(KRPersonViewController* controller) = 0;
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

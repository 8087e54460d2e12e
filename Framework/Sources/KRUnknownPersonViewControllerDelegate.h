#pragma once
// What the unknown-person screen tells its host: the person the shown person
// became (a new contact, or the existing contact it was added to), and the
// question before a value's default action. The resolution is required (a
// host cannot leave it out); the questions are optional: a delegate that
// answers none lets every value tap perform its default action.

#include "ContactsDatabase/KRTypes.h"

#include "Base/Protocol.h"
#include "Base/Value.h"

#include <string>

class KRUnknownPersonViewController;
namespace tk {
class TableViewCell;
}

class KRUnknownPersonViewControllerDelegate : public base::Protocol {
public:
    // Before the card composes a message with its vCard: NO leaves the message to the host.
    struct Opt_unknownPersonViewController_shouldPresentMessageCompositionWithVCard_filename {
        virtual ~Opt_unknownPersonViewController_shouldPresentMessageCompositionWithVCard_filename() = default;
        virtual bool unknownPersonViewController_shouldPresentMessageCompositionWithVCard_filename(
            KRUnknownPersonViewController* controller, const base::Data& vCard, const std::string& fileName) = 0;
    };
    // The record the card shares in place of the shown person; none: the shown one.
    struct Opt_personForVCardRepresentation {
        virtual ~Opt_personForVCardRepresentation() = default;
        virtual KRRecordRef personForVCardRepresentation() = 0;
    };
    // `person` is the record the unknown person became (a new contact, or the
    // existing contact it was added to), or none when the card finished
    // without one (the insert editor was cancelled).
    virtual void unknownPersonViewController_didResolveToPerson(KRUnknownPersonViewController* controller,
                                                                KRRecordRef person) = 0;

    // Just before the new-contact editor made from the card is shown, with the record it fills in.
    struct Opt_unknownPersonViewController_willPresentNewPerson {
        virtual ~Opt_unknownPersonViewController_willPresentNewPerson() = default;
        virtual void unknownPersonViewController_willPresentNewPerson(KRUnknownPersonViewController* controller,
                                                                      KRRecordRef person) = 0;
    };
    // A value was tapped: YES performs the value's default action.
    struct Opt_unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier {
        virtual ~Opt_unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier() = default;
        virtual bool unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier(
            KRUnknownPersonViewController* controller, KRRecordRef person, KRPropertyID property,
            KRMultiValueIdentifier identifier) = 0;
    };
    // The same with the tapped row's cell; asked instead of the other when implemented.
    struct Opt_unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell {
        virtual ~Opt_unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell() =
            default;
        virtual bool unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(
            KRUnknownPersonViewController* controller, KRRecordRef person, KRPropertyID property,
            KRMultiValueIdentifier identifier, tk::TableViewCell* cell) = 0;
    };
};

#pragma once
// What the people picker asks and tells its host. Only the cancel notice is
// required; every question the delegate does not answer counts as YES.
//
// Before a card is shown the picker asks the first of these the delegate
// answers: ..._withLinkedPeople_memberCell, ..._withLinkedPeople, then the
// plain shouldContinueAfterSelectingPerson. On a value tap it prefers
// ..._property_identifier_withMemberCell over ..._property_identifier.
// The picker stays alive through every question, so a delegate may dismiss
// and release it from inside the call.

#include "ContactsDatabase/KRTypes.h"

#include "Base/Protocol.h"
#include "Base/Ref.h"
#include "Base/Value.h"

#include <optional>
#include <string>
#include <vector>

class KRMemberCell;
class KRPeoplePickerNavigationController;

class KRPeoplePickerNavigationControllerDelegate : public base::Protocol {
public:
    // The picker's Cancel. The picker stays on screen until the host dismisses it.
    virtual void peoplePickerNavigationControllerDidCancel(KRPeoplePickerNavigationController* picker) = 0;

    // A person was chosen in the list: NO shows no card.
    struct Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson {
        virtual ~Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson() = default;
        virtual bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson(
            KRPeoplePickerNavigationController* picker, KRRecordRef person) = 0;
    };
    // A value was tapped on a card: NO suppresses its default action.
    struct Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier {
        virtual ~Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier() = default;
        virtual bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
            KRPeoplePickerNavigationController* picker, KRRecordRef person, KRPropertyID property,
            KRMultiValueIdentifier identifier) = 0;
    };

    // The richer forms of the two questions above.
    struct Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_withLinkedPeople_memberCell {
        virtual ~Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_withLinkedPeople_memberCell() =
            default;
        virtual bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson_withLinkedPeople_memberCell(
            KRPeoplePickerNavigationController* picker, KRRecordRef person,
            const std::vector<base::Ref<KRRecord>>& linkedPeople, KRMemberCell* cell) = 0;
    };
    struct Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_withLinkedPeople {
        virtual ~Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_withLinkedPeople() = default;
        virtual bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson_withLinkedPeople(
            KRPeoplePickerNavigationController* picker, KRRecordRef person,
            const std::vector<base::Ref<KRRecord>>& linkedPeople) = 0;
    };
    struct Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier_withMemberCell {
        virtual ~Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier_withMemberCell() =
            default;
        virtual bool
        peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier_withMemberCell(
            KRPeoplePickerNavigationController* picker, KRRecordRef person, KRPropertyID property,
            KRMultiValueIdentifier identifier, KRMemberCell* cell) = 0;
    };

    // Whether a list row may be selected.
    struct Opt_peoplePickerNavigationController_shouldAllowSelectingPersonWithRecordID {
        virtual ~Opt_peoplePickerNavigationController_shouldAllowSelectingPersonWithRecordID() = default;
        virtual bool peoplePickerNavigationController_shouldAllowSelectingPersonWithRecordID(
            KRPeoplePickerNavigationController* picker, KRRecordID recordID) = 0;
    };
    // Adding the insertion value to an existing person: the delegate may fill
    // in the property, the value and the label to add. NO opens nothing.
    struct
        Opt_peoplePickerNavigationController_shouldShowInsertEditorForPerson_insertProperty_copyInsertValue_copyInsertLabel {
        virtual ~Opt_peoplePickerNavigationController_shouldShowInsertEditorForPerson_insertProperty_copyInsertValue_copyInsertLabel() =
            default;
        virtual bool
        peoplePickerNavigationController_shouldShowInsertEditorForPerson_insertProperty_copyInsertValue_copyInsertLabel(
            KRPeoplePickerNavigationController* picker, KRRecordRef person, KRPropertyID* insertProperty,
            std::optional<base::Value>* insertValue, std::optional<std::string>* insertLabel) = 0;
    };
    // The insertion edit ended: YES when the person was saved with the value.
    struct Opt_peoplePickerNavigationController_insertEditorDidConfirm_forPerson {
        virtual ~Opt_peoplePickerNavigationController_insertEditorDidConfirm_forPerson() = default;
        virtual void peoplePickerNavigationController_insertEditorDidConfirm_forPerson(
            KRPeoplePickerNavigationController* picker, bool confirmed, KRRecordRef person) = 0;
    };
    // A card asked to link the person.
    struct Opt_peoplePickerNavigationController_requestedLinkForPerson {
        virtual ~Opt_peoplePickerNavigationController_requestedLinkForPerson() = default;
        virtual void peoplePickerNavigationController_requestedLinkForPerson(KRPeoplePickerNavigationController* picker,
                                                                             KRRecordRef person) = 0;
    };
    // Whether the list offers cards at all (disclosure indicators).
    struct Opt_peoplePickerNavigationControllerAllowsShowingPersonsCards {
        virtual ~Opt_peoplePickerNavigationControllerAllowsShowingPersonsCards() = default;
        virtual bool peoplePickerNavigationControllerAllowsShowingPersonsCards(
            KRPeoplePickerNavigationController* picker) = 0;
    };
};

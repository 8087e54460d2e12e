#pragma once
// How the car-display list asks its host: the host decides which people may
// be chosen and whether a tapped value's default action runs. The list is
// the first argument of both, standing for the picker.

#include "Base/Protocol.h"
#include "ContactsDatabase/KRKinroll.h"

#include <cstdint>

class KRDashlineContactsListViewController;

class KRDashlineContactsListViewControllerDelegate : public base::Protocol {
public:
    // Asked for every row shown and every tap; NO makes the person unselectable.
    virtual bool peoplePickerNavigationController_shouldAllowSelectingPersonWithRecordID(
        KRDashlineContactsListViewController* list, KRRecordID recordID) = 0;
    // A value of the car card was tapped: NO keeps its default action (call, map) from running.
    struct Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier {
        virtual ~Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier() = default;
        virtual bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
            KRDashlineContactsListViewController* list, KRRecordRef person, KRPropertyID property,
            int32_t identifier) = 0;
    };
};

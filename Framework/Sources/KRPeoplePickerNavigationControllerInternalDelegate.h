#pragma once
// The picker's delegate inside the view service: it answers the picker's
// person and value questions later, through a reply, because the answer
// comes from the host application in another process. A picker whose
// delegate adopts this protocol asks only these and acts on the reply: YES
// shows the person's card, NO leaves the list with no row selected.

#include "KRPeoplePickerNavigationControllerDelegate.h"

#include <functional>

class KRPeoplePickerNavigationControllerInternalDelegate : public KRPeoplePickerNavigationControllerDelegate {
public:
    // Called at most once, on the main thread.
    using ReplyHandler = std::function<void(bool shouldContinue)>;
    virtual void peoplePickerNavigationController_shouldContinueAfterSelectingPerson_replyHandler(
        KRPeoplePickerNavigationController* picker, KRRecordRef person, ReplyHandler reply) = 0;
    virtual void peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier_replyHandler(
        KRPeoplePickerNavigationController* picker, KRRecordRef person, KRPropertyID property,
        KRMultiValueIdentifier identifier, ReplyHandler reply) = 0;
};

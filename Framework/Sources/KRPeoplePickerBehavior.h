#pragma once

#include <cstdint>

// What a tap on a person does in the people picker; the values are the ones a
// host sets (`KRPeoplePickerNavigationController::setBehavior`). Any other
// value makes a tap on a person do nothing.
enum KRPeoplePickerBehavior : int64_t {
    // Show the card, on which the user may choose a value.
    KRPeoplePickerBehaviorChoosePerson = 0,
    // Open the insertion editor that adds the picker's value to the person.
    KRPeoplePickerBehaviorAddToExistingContact = 1,
    // Hand the person to the list; no card.
    KRPeoplePickerBehaviorSelectOnly = 2,
    // Show the card of a person to link.
    KRPeoplePickerBehaviorChooseCardToLink = 3,
};

#pragma once
// What the add-field picker asks of its delegate (the card controller) and
// tells it. Every operation is required; groups are KPContact property names.

#include "Base/Protocol.h"

#include <string>
#include <vector>

class KRContactGroupPickerViewController;

class KRContactGroupPickerDelegate : public base::Protocol {
public:
    // The property names already on the editing card.
    virtual std::vector<std::string> alreadyPickedGroups() = 0;
    virtual void contactGroupPickerDidCancel(KRContactGroupPickerViewController* picker) = 0;
    virtual void contactGroupPickerDidFinish_withGroup(KRContactGroupPickerViewController* picker,
                                                       const std::string& group) = 0;
};

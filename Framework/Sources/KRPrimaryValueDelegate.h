#pragma once
// What the legacy card's name group asks its owner: the value the card's
// header treats as primary for a name property (the card's data source
// answers it from its own sections).

#include "Base/Protocol.h"
#include "ContactsDatabase/KRTypes.h"

#include <optional>
#include <string>

class KRNamePropertyGroup;

class KRPrimaryValueDelegate : public base::Protocol {
public:
    virtual std::optional<std::string> namePropertyGroup_primaryValueForProperty(KRNamePropertyGroup* group,
                                                                                 KRPropertyID property) = 0;
};

#pragma once
// Told by a property row before its value changes (the card header follows
// the name rows this way). Every operation is optional.

#include "Base/Protocol.h"
#include "Base/Value.h"

class KRPropertyGroupItem;

class KRPropertyGroupItemDelegate : public base::Protocol {
public:
    struct Opt_propertyItem_willChangeValue {
        virtual ~Opt_propertyItem_willChangeValue() = default;
        virtual void propertyItem_willChangeValue(KRPropertyGroupItem* item, const base::Value& value) = 0;
    };
};

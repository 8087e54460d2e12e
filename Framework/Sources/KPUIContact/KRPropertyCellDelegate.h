#pragma once
// What a value row of the current card tells its delegate (the card
// controller), which applies the change to the row item and shows the item
// again. Every operation is required; the item is the row the user acted on,
// which need not be the one the cell shows by the time it reports.

#include "Base/Protocol.h"
#include "Base/Value.h"

#include <cstdint>
#include <optional>
#include <string>

class KRCardGroupItem;
class KRContactCell;
class KRPropertyCell;
class KRPropertyGroupItem;

class KRPropertyCellDelegate : public base::Protocol {
public:
    // A label (or a service) was picked for the row.
    virtual void propertyCell_didUpdateItem_withNewLabel(KRPropertyCell* cell, KRPropertyGroupItem* item,
                                                         const std::optional<std::string>& label) = 0;
    // The user typed or picked a value.
    virtual void propertyCell_didUpdateItem_withNewValue(KRPropertyCell* cell, KRPropertyGroupItem* item,
                                                         const base::Value& value) = 0;
    // A transport button was tapped (the type is the button's: 1 phone, 2
    // message, 3 video call, 4 mail, 5 map), or a linked-card, link or
    // video-call row asks for its action (type 0 on linked-card rows).
    virtual void propertyCell_performActionForItem_withTransportType(KRContactCell* cell, KRCardGroupItem* item,
                                                                     int64_t transportType) = 0;
    // The cell's height changed (the postal-address editor grew or shrank).
    virtual void propertyCellDidChangeLayout(KRPropertyCell* cell) = 0;
};

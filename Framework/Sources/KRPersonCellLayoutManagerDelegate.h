#pragma once
// What the legacy card's cell layout manager asks its owner (the card's data source).

#include "Base/Protocol.h"
#include "Toolkit/TableViewCell.h"

class KRPersonCellLayoutManager;

class KRPersonCellLayoutManagerDelegate : public base::Protocol {
public:
    // Whether the cell's table is in full edit mode (the card's edit mode, as
    // against a row swiped to show its delete button).
    virtual bool personCellLayoutManager_isCellInFullEditMode(KRPersonCellLayoutManager* manager,
                                                              tk::TableViewCell* cell) = 0;
};

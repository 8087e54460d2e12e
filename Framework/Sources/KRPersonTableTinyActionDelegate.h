#pragma once
// Which bottom actions the grid of small buttons at the end of the legacy card shows.

#include "Base/Protocol.h"

class KRPersonTableAction;
class KRPersonTableTinyActionCell;

class KRPersonTableTinyActionDelegate : public base::Protocol {
public:
    virtual bool personTableTinyActionCell_shouldShowAction(KRPersonTableTinyActionCell* cell,
                                                            KRPersonTableAction* action) = 0;
};

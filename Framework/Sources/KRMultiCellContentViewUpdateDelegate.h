#pragma once
// Who hears what happens in a legacy card row: the card's multi-cell
// delegate. Rows never write to the database; they report here. What stands
// here is what the row's cell reports; the messages about typing, touches,
// tab moves and resizing come with the rest of the row view.

#include "Base/Protocol.h"

class KRMultiCellContentView;

class KRMultiCellContentViewUpdateDelegate : public base::Protocol {
public:
    // The cell's delete button is about to appear.
    virtual void multiCellContentViewWillShowDeleteConfirmation(KRMultiCellContentView* view) = 0;
    // The cell's delete button is about to go.
    virtual void multiCellContentViewWillHideDeleteConfirmation(KRMultiCellContentView* view) = 0;
};

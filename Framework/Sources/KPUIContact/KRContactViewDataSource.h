#pragma once
// The card table's data source (the card controller): the platform table's
// data source, with the custom rows a subclass of the controller may put into
// its own groups, before their action rows. Both operations are optional.

#include "Toolkit/TableView.h"

#include <cstdint>

class KRCardGroup;
class KRContactView;

class KRContactViewDataSource : public tk::TableViewDataSource {
public:
    struct Opt_contactView_numberOfItemsInGroup {
        virtual ~Opt_contactView_numberOfItemsInGroup() = default;
        virtual int64_t contactView_numberOfItemsInGroup(KRContactView* contactView, KRCardGroup* group) = 0;
    };
    struct Opt_contactView_cellForItemAtIndex_inGroup {
        virtual ~Opt_contactView_cellForItemAtIndex_inGroup() = default;
        // The cell of a custom row, or nothing.
        virtual base::RefPtr<tk::TableViewCell> contactView_cellForItemAtIndex_inGroup(KRContactView* contactView,
                                                                                       int64_t index,
                                                                                       KRCardGroup* group) = 0;
    };
};

#pragma once
// The card table's delegate (the card controller): the platform table's
// delegate, with the number of groups and the height and tap of a custom row.
// Every operation is optional.

#include "Toolkit/TableView.h"

#include <cstdint>

class KRCardGroup;
class KRContactView;

class KRContactViewDelegate : public tk::TableViewDelegate {
public:
    struct Opt_numberOfGroupsInContactView {
        virtual ~Opt_numberOfGroupsInContactView() = default;
        virtual int64_t numberOfGroupsInContactView(KRContactView* contactView) = 0;
    };
    struct Opt_contactView_heightForItemAtIndex_inGroup {
        virtual ~Opt_contactView_heightForItemAtIndex_inGroup() = default;
        virtual float contactView_heightForItemAtIndex_inGroup(KRContactView* contactView, int64_t index,
                                                               KRCardGroup* group) = 0;
    };
    struct Opt_contactView_didSelectItemAtIndex_inGroup {
        virtual ~Opt_contactView_didSelectItemAtIndex_inGroup() = default;
        virtual void contactView_didSelectItemAtIndex_inGroup(KRContactView* contactView, int64_t index,
                                                              KRCardGroup* group) = 0;
    };
};

#pragma once
// How a members table reports to its controller: the list screen's members
// controller and the car-display list implement it.

#include "Base/Protocol.h"
#include "ContactsDatabase/KRKinroll.h"
#include "Toolkit/TableView.h"

class KRMemberCell;

class KRMembersDataSourceDelegate : public base::Protocol {
public:
    // A tap on a member row, with the person record, the row, its cell and the animation flag.
    virtual void krDataSource_selectedPerson_atIndexPath_withMemberCell_animate(base::Object* dataSource,
                                                                                KRRecordRef person, tk::IndexPath path,
                                                                                KRMemberCell* cell, bool animate) = 0;
    virtual bool krDataSourceAllowsShowingPersonsCards(base::Object* dataSource) = 0;
    // Whether the person's name is drawn as selectable; the row stays tappable either way.
    virtual bool krDataSource_shouldAllowSelectingPersonWithRecordID(base::Object* dataSource, KRRecordID recordID) = 0;
    struct Opt_krScrollViewDidBeginDragging {
        virtual ~Opt_krScrollViewDidBeginDragging() = default;
        virtual void krScrollViewDidBeginDragging(tk::ScrollView* scrollView) = 0;
    };
};

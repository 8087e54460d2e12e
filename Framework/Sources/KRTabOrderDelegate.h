#pragma once
// Who moves the focus between entry fields when the keyboard's next or
// previous key (or Tab) is pressed in one of them.

#include "Base/Protocol.h"
#include "Toolkit/View.h"

class KRTabOrderDelegate : public base::Protocol {
public:
    // `next`: yes for the next field, no for the previous one; `view` is the field the key was pressed in.
    virtual void KRTabToNextResponder_fromView(bool next, tk::View* view) = 0;
};

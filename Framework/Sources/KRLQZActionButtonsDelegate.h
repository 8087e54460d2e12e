#pragma once
// What a legacy card's actions delegate tells the outside message, video-call
// and call buttons of the friend-locating host, whenever the card's own text,
// video-call and call actions come or go: whether the button shows, and the
// card action it is to run (only when that action was made just now; none
// when it was already there or is gone).

#include "Base/Protocol.h"

class KRPersonTableAction;

class KRLQZActionButtonsDelegate : public base::Protocol {
public:
    virtual void showLQZMessageButton_withAction(bool show, KRPersonTableAction* action) = 0;
    virtual void showLQZGlimcallButton_withAction(bool show, KRPersonTableAction* action) = 0;
    virtual void showLQZCallButton_withAction(bool show, KRPersonTableAction* action) = 0;
};

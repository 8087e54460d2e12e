#pragma once
// What a card action asks of its delegate (the card controller) while it runs,
// and how it ends. Every operation is required; the first argument is the action.

#include "Base/Protocol.h"

class KRContactAction;

namespace tk {
class ActionSheet;
class ViewController;
}  // namespace tk

class KRContactActionDelegate : public base::Protocol {
public:
    virtual void action_presentViewController_sender(KRContactAction* action, tk::ViewController* controller,
                                                     base::Object* sender) = 0;
    virtual void action_pushViewController_sender(KRContactAction* action, tk::ViewController* controller,
                                                  base::Object* sender) = 0;
    virtual void action_presentActionSheet_sender(KRContactAction* action, tk::ActionSheet* sheet,
                                                  base::Object* sender) = 0;
    virtual void actionDidFinish(KRContactAction* action) = 0;
    virtual void actionWasCanceled(KRContactAction* action) = 0;
};

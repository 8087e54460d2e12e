#pragma once
// What a card cell, the header, the photo view, the postal-address editor or a
// card action asks of whoever shows its pickers and menus (the card controller
// unless a host sets another presenter). Every operation is required. The
// sender is the tapped view (a button, the cell) or the object asking.

#include "Base/Protocol.h"

namespace tk {
class ActionSheet;
class ViewController;
}  // namespace tk

class KRPresenterDelegate : public base::Protocol {
public:
    virtual void sender_presentViewController(base::Object* sender, tk::ViewController* controller) = 0;
    virtual void sender_presentActionSheet(base::Object* sender, tk::ActionSheet* sheet) = 0;
    virtual void sender_dismissViewController(base::Object* sender, tk::ViewController* controller) = 0;
    // Whether the presenter shows another controller modally now.
    virtual bool isPresentingModalViewController() = 0;
};

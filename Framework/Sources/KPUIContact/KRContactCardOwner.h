#pragma once
// A screen that wraps a card controller as its child and shows the card's
// navigation buttons in its own navigation item: the current person,
// new-person and unknown-person screens, or any host screen that embeds the
// card the same way. The card recognises its owner by this type.

#include "Base/Protocol.h"
#include "Base/Ref.h"

class KRContactViewController;
namespace tk {
class ViewController;
}

enum class KRContactCardOwnerKind { Person, NewPerson, UnknownPerson };

class KRContactCardOwner : public base::Protocol {
public:
    // Which screen this is; the new-person screen stays in editing after Done
    // and keeps an organization's kind when it saves.
    virtual KRContactCardOwnerKind contactCardOwnerKind() const = 0;

protected:
    // Takes an earlier card, if any, out of its view and off its parent,
    // no longer its delegate, and gives it up.
    static void discardCard(base::RefPtr<KRContactViewController>& card);
    // A plain view resizing with its container becomes the owner's view and
    // holds the card's view, also resizing (no card: the view stays empty).
    static void showCardInNewView(tk::ViewController& owner, KRContactViewController* card);
};

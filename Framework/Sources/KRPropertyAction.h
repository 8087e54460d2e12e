#pragma once
// A contact action on one value of the contact. Its class operation is also
// the default tap of every value row of the card.

#include "KRContactAction.h"

class KRPropertyGroupItem;

class KRPropertyAction : public KRContactAction {
public:
    // Opens the row's defaultActionURL (counting one tap on the property);
    // a row without one leaves a diagnostic line only.
    static void performDefaultActionForItem_sender(KRPropertyGroupItem* item, base::Object* sender);

protected:
    KRPropertyAction() = default;
};

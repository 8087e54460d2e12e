#pragma once
// The label button of an editing value row: a system button showing the row's
// label, laid out by constraints, that opens the label picker.

#include "Toolkit/Button.h"

class KRPropertyLabelButton : public tk::Button {
public:
    // Title truncated at its tail, inset 5 on the left and 18 on the right (room
    // for the chevron), the read-only label colour when disabled, and aligned to
    // the leading edge (right in right-to-left layout).
    static base::Ref<KRPropertyLabelButton> propertyLabelButton();

protected:
    KRPropertyLabelButton();
};

#pragma once
// What a legacy card action tells the object that shows it: a tap that may
// first need a choice of value, and a button about to be shown for one value
// of a property group. The delegate's style provider makes the action's button.

#include "KRStyleProviding.h"

#include "Toolkit/Button.h"

#include <cstdint>

class KRPersonTableAction;
class KRPropertyGroup;

class KRPersonTableActionDelegate : public KRStyleProviding {
public:
    // The action was tapped and applies to a property: the delegate chooses
    // the value and runs the action itself (performWithSender_person_property_identifier).
    struct Opt_presentDifferentiationSheetForAction {
        virtual ~Opt_presentDifferentiationSheetForAction() = default;
        virtual void presentDifferentiationSheetForAction(KRPersonTableAction* action) = 0;
    };
    struct Opt_action_willShowButton_forValueAtIndex_inPropertyGroup {
        virtual ~Opt_action_willShowButton_forValueAtIndex_inPropertyGroup() = default;
        virtual void action_willShowButton_forValueAtIndex_inPropertyGroup(KRPersonTableAction* action,
                                                                           tk::Button* button, int64_t index,
                                                                           KRPropertyGroup* group) = 0;
    };
};

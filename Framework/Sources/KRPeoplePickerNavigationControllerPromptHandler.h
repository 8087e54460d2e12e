#pragma once
// The people picker's navigation prompts, one slot per screen kind (0 accounts
// and groups, 1 list, 2 person card, 3 new person, 4 unknown person); kind 6
// addresses all five. A controller of any other kind gets no prompt. Prompts
// may be hidden in landscape. Main thread only.

#include "Base/Object.h"
#include "Base/Ref.h"
#include "Toolkit/Application.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class KRPeoplePickerNavigationController;

namespace tk {
class ViewController;
}

class KRPeoplePickerNavigationControllerPromptHandler final : public base::Object {
public:
    static base::Ref<KRPeoplePickerNavigationControllerPromptHandler> initWithPeoplePickerNavigationController(
        KRPeoplePickerNavigationController* picker);

    // Stores the prompt (none clears) for the kind, or for all five with 6;
    // other kinds change nothing. When prompts show in the picker's current
    // orientation, the stack's controllers of that kind get it at once.
    void setPrompt_forViewControllerType(const std::optional<std::string>& prompt, int32_t type);
    std::optional<std::string> promptForViewControllerType_orientation(int32_t type,
                                                                       tk::InterfaceOrientation orientation) const;
    // Gives `controller` the prompt of its kind for the orientation.
    void applyPromptToViewController_orientation(tk::ViewController& controller,
                                                 tk::InterfaceOrientation orientation) const;
    void willRotateToInterfaceOrientation_duration(tk::InterfaceOrientation orientation, double duration);

    // The kind of a controller as the picker counts it: its own answer, and 2
    // for the current card.
    static int32_t viewControllerType(const tk::ViewController& controller);

private:
    KRPeoplePickerNavigationControllerPromptHandler() = default;
    bool _promptsShownInOrientation(tk::InterfaceOrientation orientation) const;

    base::WeakPtr<KRPeoplePickerNavigationController> m_ppnc;
    std::array<std::optional<std::string>, 5> m_prompts;
};

#pragma once
// The navigation controller the people picker presents the accounts-and-groups
// screen in. It restores itself: its state holds the picker it reports to, and
// restoring asks that picker to build the screen again.

#include "Toolkit/NavigationController.h"
#include "Toolkit/StateRestorationCoder.h"

#include <string>
#include <vector>

inline constexpr const char* kKRAccountsAndGroupsPeoplePickerKey = "kKRAccountsAndGroupsPeoplePickerKey";

class KRAccountsAndGroupsNavigationController final : public tk::NavigationController {
public:
    static base::Ref<KRAccountsAndGroupsNavigationController> initWithRootViewController(tk::ViewController* root);

    // The picker's screen again, or none when the coder holds no picker.
    static base::RefPtr<tk::ViewController> viewControllerWithRestorationIdentifierPath_coder(
        const std::vector<std::string>& path, tk::StateRestorationCoder& coder);
    void encodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) override;
    void decodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) override;

private:
    KRAccountsAndGroupsNavigationController() = default;
};

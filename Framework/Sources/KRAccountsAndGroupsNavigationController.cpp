/*
 * Keeps a link to the people picker in the saved state and uses it to get the accounts-and-groups
 * screen back. Encoding looks at the first controller of the stack and stores its picker;
 * restoring decodes that picker and lets it set the screen up, so this class rebuilds nothing
 * itself. The restoring function is registered while the program's static objects are initialised.
 */
#include "KRAccountsAndGroupsNavigationController.h"

#include "KRAccountsAndGroupsViewController.h"
#include "KRPeoplePickerNavigationController.h"

#include <typeinfo>

namespace {
// The variable exists for its initialiser, which runs once and registers the class by name.
const bool kRestorationRegistered = [] {
    tk::ViewController::registerRestorationClass(
        "KRAccountsAndGroupsNavigationController",
        [](const std::vector<std::string>& path, tk::StateRestorationCoder& coder) {
            return KRAccountsAndGroupsNavigationController::viewControllerWithRestorationIdentifierPath_coder(path,
                                                                                                              coder);
        });
    return true;
}();
}  // namespace

base::Ref<KRAccountsAndGroupsNavigationController> KRAccountsAndGroupsNavigationController::initWithRootViewController(
    tk::ViewController* root) {
    (void)kRestorationRegistered;
    base::Ref<KRAccountsAndGroupsNavigationController> controller =
        base::adoptRef(new KRAccountsAndGroupsNavigationController);
    // A null root gives a controller with an empty stack, which encoding has to cope with.
    if (root) controller->pushViewController_animated(root, false);
    return controller;
}

base::RefPtr<tk::ViewController> KRAccountsAndGroupsNavigationController::
    viewControllerWithRestorationIdentifierPath_coder(const std::vector<std::string>&, tk::StateRestorationCoder& coder) {
    // Restored state is outside input: anything but a picker gives nothing.
    base::RefPtr<KRPeoplePickerNavigationController> picker =
        coder.decodeObjectForKey(kKRAccountsAndGroupsPeoplePickerKey).asObjectOf<KRPeoplePickerNavigationController>();
    if (!picker) return nullptr;
    return picker->_setupAccountsAndGroupsController();
}

void KRAccountsAndGroupsNavigationController::encodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) {
    const std::vector<base::Ref<tk::ViewController>>& stack = viewControllers();
    const tk::ViewController* first = stack.empty() ? nullptr : stack.front().ptr();
    // The type has to match exactly: a derived screen stores no picker and so cannot be restored
    // this way. The null test comes first because typeid on a dereferenced null pointer throws.
    if (first && typeid(*first) == typeid(KRAccountsAndGroupsViewController)) {
        const auto& screen = static_cast<const KRAccountsAndGroupsViewController&>(*first);
        if (KRPeoplePickerNavigationController* picker = screen.peoplePickerNavigationController())
            coder.encodeObject_forKey(base::Value(base::RefPtr<base::Object>(picker)),
                                      kKRAccountsAndGroupsPeoplePickerKey);
    }
    tk::NavigationController::encodeRestorableStateWithCoder(coder);
}

void KRAccountsAndGroupsNavigationController::decodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) {
    tk::NavigationController::decodeRestorableStateWithCoder(coder);
}

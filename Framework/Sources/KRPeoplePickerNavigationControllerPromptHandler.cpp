/*
 * Keeps one navigation prompt per screen kind and writes it to the navigation items of the
 * picker's controllers. Setting a prompt stores it and, if prompts show in the current
 * orientation, refreshes the matching controllers on the stack; a rotation refreshes the whole
 * stack from the same slots when landscape hiding is on. Both go through one lookup that answers
 * none for a hiding orientation or an unknown kind. The picker is held weakly, so each use takes a
 * reference first and copes with none.
 */
#include "KRPeoplePickerNavigationControllerPromptHandler.h"

#include "Categories/ViewController+KRViewControllerType.h"
#include "KPUIContact/KRContactViewController.h"
#include "KRPeoplePickerNavigationController.h"

#include "Base/Assert.h"

// m_prompts is declared with a literal 5 while the range checks below use this constant, so a
// larger constant would let an index run past the array.
static_assert(kKRViewControllerTypeNumTypes == 5, "KRViewControllerTypeNumTypes incorrect");

base::Ref<KRPeoplePickerNavigationControllerPromptHandler> KRPeoplePickerNavigationControllerPromptHandler::
    initWithPeoplePickerNavigationController(KRPeoplePickerNavigationController* picker) {
    base::Ref<KRPeoplePickerNavigationControllerPromptHandler> handler =
        base::adoptRef(new KRPeoplePickerNavigationControllerPromptHandler);
    handler->m_ppnc = picker;
    return handler;
}

int32_t KRPeoplePickerNavigationControllerPromptHandler::viewControllerType(const tk::ViewController& controller) {
    if (dynamic_cast<const KRViewControllerTyped*>(&controller))
        return KRViewControllerType::krViewControllerType(controller);
    if (dynamic_cast<const KRContactViewController*>(&controller)) return 2;
    return -1;
}

bool KRPeoplePickerNavigationControllerPromptHandler::_promptsShownInOrientation(
    tk::InterfaceOrientation orientation) const {
    base::RefPtr<KRPeoplePickerNavigationController> picker = m_ppnc.get();
    return !(tk::InterfaceOrientationIsLandscape(orientation) && picker && picker->hidesPromptInLandscape());
}

void KRPeoplePickerNavigationControllerPromptHandler::setPrompt_forViewControllerType(
    const std::optional<std::string>& prompt, int32_t type) {
    if (type == kKRViewControllerTypeAll) {
        m_prompts.fill(prompt);
    } else if (type >= 0 && type < kKRViewControllerTypeNumTypes) {
        m_prompts[static_cast<size_t>(type)] = prompt;
    } else {
        return;
    }
    base::RefPtr<KRPeoplePickerNavigationController> picker = m_ppnc.get();
    if (!picker) return;
    tk::InterfaceOrientation orientation = picker->interfaceOrientation();
    // A prompt set while hidden is only stored; the rotation that shows prompts again applies it
    // from its slot.
    if (!_promptsShownInOrientation(orientation)) return;
    for (const auto& controller : picker->viewControllers()) {
        if (type == kKRViewControllerTypeAll || viewControllerType(*controller) == type)
            applyPromptToViewController_orientation(*controller, orientation);
    }
}

std::optional<std::string> KRPeoplePickerNavigationControllerPromptHandler::promptForViewControllerType_orientation(
    int32_t type, tk::InterfaceOrientation orientation) const {
    if (!_promptsShownInOrientation(orientation)) return std::nullopt;
    // Needed before indexing, since viewControllerType answers -1 for a controller of no known
    // kind.
    if (type < 0 || type >= kKRViewControllerTypeNumTypes) return std::nullopt;
    return m_prompts[static_cast<size_t>(type)];
}

void KRPeoplePickerNavigationControllerPromptHandler::applyPromptToViewController_orientation(
    tk::ViewController& controller, tk::InterfaceOrientation orientation) const {
    std::optional<std::string> prompt =
        promptForViewControllerType_orientation(viewControllerType(controller), orientation);
    // No prompt becomes an empty string, so an old prompt is overwritten, not left standing.
    controller.navigationItem()->setPrompt(prompt.value_or(std::string()));
}

void KRPeoplePickerNavigationControllerPromptHandler::willRotateToInterfaceOrientation_duration(
    tk::InterfaceOrientation orientation, double duration) {
    (void)duration;  // the headless bar has no animation to switch off for an instant rotation
    base::RefPtr<KRPeoplePickerNavigationController> picker = m_ppnc.get();
    // Without landscape hiding the lookup gives the same prompt in each orientation, so nothing
    // needs rewriting.
    if (!picker || !picker->hidesPromptInLandscape()) return;
    for (const auto& controller : picker->viewControllers())
        applyPromptToViewController_orientation(*controller, orientation);
}

/*
 * Gives a test a window with a driver over it and tears both down in a fixed order. A non-null
 * window pointer marks the harness as open, so the destructor's close does nothing after an
 * explicit one. The same settling step runs between stages, so that work started by one stage can
 * run before the next.
 */
#include "Testing/WindowHarness.h"

#include "Base/RunLoop.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/AlertView.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/PopoverController.h"
#include "Toolkit/ViewController.h"

#include <vector>

namespace testing_support {

WindowHarness::WindowHarness() : m_window(tk::Window::create()), m_driver(std::make_unique<ToolkitDriver>(*m_window)) {}

WindowHarness::~WindowHarness() { close(); }

void WindowHarness::close(const std::function<void()>& release, const std::function<void()>& settle) {
    if (!m_window) return;
    const auto step = [&] {
        if (settle) settle();
        else base::RunLoop::main().runUntilIdle();
    };
    tk::AlertView::dismissAllForTesting();
    tk::ActionSheet::dismissAllForTesting();
    tk::PopoverController::dismissAllForTesting();
    m_window->endEditing(true);
    // This reference keeps the root alive while steps run between the tries.
    if (base::RefPtr<tk::ViewController> root = m_window->rootViewController()) {
        // A dismissal that is refused (one is under way) is tried again after it ends.
        for (int tries = 0; tries < 4 && root->presentedViewController(); ++tries) {
            root->dismissViewControllerAnimated_completion(false, nullptr);
            step();
        }
    }
    m_window->setRootViewController(nullptr);
    // The loop walks its own vector, since each removal changes the window's list of views.
    for (auto& sub : std::vector<base::Ref<tk::View>>(m_window->subviews())) sub->removeFromSuperview();
    step();
    if (release) release();
    step();
    m_driver.reset();
    m_window = nullptr;
    base::RunLoop::main().runUntilIdle();
    base::RunLoop::main().reset();
    tk::Keyboard::shared().reset();
}

}  // namespace testing_support

#pragma once
// A tab bar controller: a list of controllers, one selected. The selected
// controller's view fills the tab bar controller's view and follows its
// appearance.

#include "Toolkit/ViewController.h"

namespace tk {

class TabBarController : public ViewController {
public:
    static base::Ref<TabBarController> create() { return base::adoptRef(new TabBarController); }
    const std::vector<base::Ref<ViewController>>& viewControllers() const { return m_controllers; }
    void setViewControllers(std::vector<base::Ref<ViewController>> controllers);
    ViewController* selectedViewController() const;
    size_t selectedIndex() const { return m_selected; }
    void setSelectedIndex(size_t index);
    void loadView() override;

protected:
    TabBarController() = default;
    std::vector<ViewController*> childViewControllersForAppearance() const override;

private:
    // Puts the selected controller's view into this view (once it is loaded).
    void installSelectedView();
    std::vector<base::Ref<ViewController>> m_controllers;
    size_t m_selected = 0;
};

}  // namespace tk

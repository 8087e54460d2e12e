#pragma once
// A tab bar controller: a list of controllers, one selected.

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

protected:
    TabBarController() = default;
    std::vector<ViewController*> childViewControllersForAppearance() const override;

private:
    std::vector<base::Ref<ViewController>> m_controllers;
    size_t m_selected = 0;
};

}  // namespace tk

#pragma once
// A navigation controller that can force its content to start below the
// navigation bar, for host applications. The style provider is only kept.

#include "KRStyleProviderProtocol.h"

#include "Toolkit/NavigationController.h"

class KRTranslucentNavigationController : public tk::NavigationController {
public:
    static base::Ref<KRTranslucentNavigationController> create() {
        return base::adoptRef(new KRTranslucentNavigationController);
    }
    static base::Ref<KRTranslucentNavigationController> initWithRootViewController(tk::ViewController* root);

    bool overridesNavigationBarInset() const { return m_overridesNavigationBarInset; }
    void setOverridesNavigationBarInset(bool overrides) { m_overridesNavigationBarInset = overrides; }
    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) { m_styleProvider = std::move(provider); }

    // Yes while overriding, else the navigation controller's own answer.
    bool navigationBarShouldInsetContentOfViewController(tk::ViewController* controller) const override;

protected:
    KRTranslucentNavigationController() = default;

private:
    bool m_overridesNavigationBarInset = false;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
};

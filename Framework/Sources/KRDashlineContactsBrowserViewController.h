#pragma once
// The contact browser of the car display: a navigation controller whose root
// is a new car-display list; the list pushes the reduced cards.

#include "KRDashlineContactsListViewController.h"

#include "Toolkit/NavigationController.h"

class KRDashlineContactsBrowserViewController final : public tk::NavigationController {
public:
    static base::Ref<KRDashlineContactsBrowserViewController> init();

    KRDashlineContactsListViewController* listViewController() const { return m_list.ptr(); }

private:
    KRDashlineContactsBrowserViewController();

    base::Ref<KRDashlineContactsListViewController> m_list;
};

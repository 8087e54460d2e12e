/*
 * Makes the list in the constructor and pushes it as the root, unanimated, only after adoptRef has
 * taken ownership of the new browser.
 */
#include "KRDashlineContactsBrowserViewController.h"

base::Ref<KRDashlineContactsBrowserViewController> KRDashlineContactsBrowserViewController::init() {
    base::Ref<KRDashlineContactsBrowserViewController> browser =
        base::adoptRef(new KRDashlineContactsBrowserViewController);
    browser->pushViewController_animated(browser->m_list.ptr(), false);
    return browser;
}

KRDashlineContactsBrowserViewController::KRDashlineContactsBrowserViewController()
    : m_list(KRDashlineContactsListViewController::init()) {}

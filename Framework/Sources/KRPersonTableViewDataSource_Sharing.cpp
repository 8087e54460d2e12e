/*
 * Makes the sharing delegate on first use, gives it the style provider and hands out the held one
 * afterwards.
 */
#include "KRPersonTableViewDataSource.h"

KRPersonTableViewSharingDelegate* KRPersonTableViewDataSource::sharingDelegate() {
    if (!m_sharingDelegate) {
        m_sharingDelegate = KRPersonTableViewSharingDelegate::init();
        m_sharingDelegate->setStyleProvider(styleProvider());
    }
    return m_sharingDelegate.get();
}

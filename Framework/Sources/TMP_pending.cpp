/*
 * Makes the image data delegate on first request and keeps it, and passes a delete tap on to the
 * data source's delegate.
 */
#include "KRPersonTableViewDataSource.h"
KRPersonTableViewImageDataDelegate* KRPersonTableViewDataSource::imageDataDelegate() {
    if (!m_tmpImageDataDelegate) m_tmpImageDataDelegate = KRPersonTableViewImageDataDelegate::init();
    return m_tmpImageDataDelegate.get();
}
void KRPersonTableViewDataSource::deleteButtonClicked(base::Object*) {
    // Without a delegate the tap does nothing.
    if (auto delegate = m_delegate.lock()) delegate->personTableViewDataSourceSelectedDeletePerson(this);
}

/*
 * Builds the delegates behind the multi-cell rows on first use and hands out the held ones
 * afterwards. Both get this data source and the style provider held at that moment. Making the
 * cell delegate also makes the pickers delegate if there is none yet.
 */
#include "KRPersonTableViewDataSource.h"

KRPersonPickersDelegate* KRPersonTableViewDataSource::pickersDelegate() {
    if (!m_pickersDelegate) {
        m_pickersDelegate = KRPersonPickersDelegate::init();
        m_pickersDelegate->setDataSource(this);
        m_pickersDelegate->setStyleProvider(m_styleProvider);
    }
    return m_pickersDelegate.get();
}

KRPersonTableViewMultiCellDelegate* KRPersonTableViewDataSource::multiCellContentViewDelegate() {
    if (!m_multiCellContentViewDelegate) {
        m_multiCellContentViewDelegate = KRPersonTableViewMultiCellDelegate::init();
        m_multiCellContentViewDelegate->setDataSource(this);
        m_multiCellContentViewDelegate->setStyleProvider(m_styleProvider);
        m_multiCellContentViewDelegate->setPickersDelegate(pickersDelegate());
    }
    return m_multiCellContentViewDelegate.get();
}

KRMultiCellContentViewUpdateDelegate* KRPersonTableViewDataSource::updateDelegateForRows() {
    // A delegate from multiCellDelegate() wins, and then the card's own one is not built.
    if (KRMultiCellContentViewUpdateDelegate* delegate = multiCellDelegate()) return delegate;
    return multiCellContentViewDelegate();
}

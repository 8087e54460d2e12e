#include "KRPersonTableViewLinkingDelegate.h"

#include "KRPersonTableViewDataSource.h"

void KRPersonTableViewLinkingDelegate::setDataSource(KRPersonTableViewDataSource* dataSource) {
    m_dataSource = dataSource;
}

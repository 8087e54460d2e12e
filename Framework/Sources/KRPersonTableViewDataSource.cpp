#include "KRPersonTableViewDataSource.h"

void KRPersonTableViewDataSource::setPartiallySelectedCell(base::RefPtr<tk::TableViewCell> cell) {
    m_partiallySelectedCell = std::move(cell);
}

#pragma once
// The data source of the legacy card's table. What stands here is the part
// others read: the cell of which one part is shown selected, and whether the
// card is in its edit mode.

#include "Toolkit/TableView.h"

class KRPersonTableViewDataSource : public base::Object, public tk::TableViewDataSource {
public:
    // The card cell of which a part (label, value, the whole row or a custom
    // part) is shown selected; none when no part is.
    tk::TableViewCell* partiallySelectedCell() const { return m_partiallySelectedCell.get(); }
    void setPartiallySelectedCell(base::RefPtr<tk::TableViewCell> cell);
    // The edit-mode flag of the card's layout (as against a row swiped to show its delete button).
    virtual bool isInFullEditingMode() const { return false; }

protected:
    KRPersonTableViewDataSource() = default;

private:
    base::RefPtr<tk::TableViewCell> m_partiallySelectedCell;
};

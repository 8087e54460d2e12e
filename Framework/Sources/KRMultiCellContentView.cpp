#include "KRMultiCellContentView.h"

void KRMultiCellContentView::setEditing_animated(bool editing, bool) {
    if (editing == isEditing()) return;
    setEditingFlag(editing);
    setNeedsLayout();
}

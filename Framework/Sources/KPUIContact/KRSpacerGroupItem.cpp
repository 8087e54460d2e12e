/*
 * Draws the spacer row with the contact view's group-spacer cell.
 */
#include "KPUIContact/KRSpacerGroupItem.h"

#include "KPUIContact/KRContactView.h"

std::string KRSpacerGroupItem::cellClass() const { return KRContactView::cellIdentifierForGroupSpacer(); }

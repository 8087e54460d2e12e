/*
 * Gives the group item the contact view's spacer cell identifier.
 */
#include "KRSpacerGroupItem.h"

#include "KRContactView.h"

std::string KRSpacerGroupItem::cellClass() const { return KRContactView::cellIdentifierForGroupSpacer(); }

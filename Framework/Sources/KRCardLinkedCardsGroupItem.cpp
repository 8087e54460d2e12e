/*
 * Picks the table cell for this row through KRContactView's identifier.
 */
#include "KRCardLinkedCardsGroupItem.h"

#include "KRContactView.h"

std::string KRCardLinkedCardsGroupItem::cellClass() const { return KRContactView::cellIdentifierForLinkedCardsGroup(); }

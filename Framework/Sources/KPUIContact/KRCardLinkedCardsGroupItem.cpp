/*
 * Takes the cell identifier for linked contacts from KRContactView.
 */
#include "KPUIContact/KRCardLinkedCardsGroupItem.h"

#include "KPUIContact/KRContactView.h"

std::string KRCardLinkedCardsGroupItem::cellClass() const { return KRContactView::cellIdentifierForLinkedCardsGroup(); }

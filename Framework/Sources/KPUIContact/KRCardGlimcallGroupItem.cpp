/*
 * Takes the cell identifier from KRContactView, which names the cells of the card's special rows.
 */
#include "KPUIContact/KRCardGlimcallGroupItem.h"

#include "KPUIContact/KRContactView.h"

std::string KRCardGlimcallGroupItem::cellClass() const { return KRContactView::cellIdentifierForGlimcallGroup(); }

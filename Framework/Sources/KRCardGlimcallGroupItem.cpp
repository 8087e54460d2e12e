/*
 * Picks the table cell for this row through KRContactView's identifier.
 */
#include "KRCardGlimcallGroupItem.h"

#include "KRContactView.h"

std::string KRCardGlimcallGroupItem::cellClass() const { return KRContactView::cellIdentifierForGlimcallGroup(); }

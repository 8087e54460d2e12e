/*
 * Supplies the localized title and the cell identifier of the link-another row, looking both up at
 * each call because the item has no state.
 */
#include "KPUIContact/KRCardLinkedCardsPlaceholderGroupItem.h"

#include "KPUIContact/KRContactView.h"
#include "KRFrameworkBundles.h"

std::string KRCardLinkedCardsPlaceholderGroupItem::title() const {
    return KRLocalizedFrameworkString("LINK_ANOTHER_CONTACT_TABLE_CELL_TITLE");
}

std::string KRCardLinkedCardsPlaceholderGroupItem::cellClass() const {
    return KRContactView::cellIdentifierForLinkedCardsPlaceholderGroup();
}

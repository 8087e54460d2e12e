/*
 * Supplies the title and cell identifier of the row that stands after the linked cards during
 * editing; the title's key is also passed as its value argument.
 */
#include "KRCardLinkedCardsPlaceholderGroupItem.h"

#include "KRContactView.h"
#include "KRFrameworkBundles.h"

std::string KRCardLinkedCardsPlaceholderGroupItem::title() const {
    return KRKinrollUIBundle()->localizedStringForKey_value_table("LINK_ANOTHER_CONTACT_TABLE_CELL_TITLE",
                                                                  "LINK_ANOTHER_CONTACT_TABLE_CELL_TITLE", "KR");
}

std::string KRCardLinkedCardsPlaceholderGroupItem::cellClass() const {
    return KRContactView::cellIdentifierForLinkedCardsPlaceholderGroup();
}

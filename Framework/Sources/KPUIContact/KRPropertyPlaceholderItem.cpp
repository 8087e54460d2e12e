/*
 * Supplies the localized title of the row that adds a value, looked up by property ID, and the
 * identifier of its cell.
 */
#include "KPUIContact/KRPropertyPlaceholderItem.h"

#include "KPUIContact/KPContact.h"
#include "KPUIContact/KRContactView.h"
#include "KRPersonAdditions.h"

std::string KRPropertyPlaceholderItem::title() const {
    return KRCCopyLocalizedStringForPropertyWithFormatKey("ADD_NEW_ITEM", KPContact::propertyIDForProperty(m_property));
}

std::string KRPropertyPlaceholderItem::cellClass() const { return KRContactView::cellIdentifierForPropertyPlaceholder(); }

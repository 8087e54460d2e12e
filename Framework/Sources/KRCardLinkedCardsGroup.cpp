/*
 * Builds the rows of the linked cards section, one per linked contact, with a placeholder row
 * added last for editing.
 */
#include "KRCardLinkedCardsGroup.h"

#include "KRCardLinkedCardsGroupItem.h"
#include "KRCardLinkedCardsPlaceholderGroupItem.h"
#include "KRFrameworkBundles.h"

std::optional<std::string> KRCardLinkedCardsGroup::title() const {
    return KRLocalizedFrameworkString("LINKED_CARDS_TABLE_SECTION_TITLE");
}

std::optional<KRCardGroupItems> KRCardLinkedCardsGroup::displayItems() {
    KRCardGroupItems rows;
    // Fewer than two contacts give an empty list, not nullopt, because editingItems dereferences
    // this result without a check.
    if (m_linkedContacts.size() < 2) return rows;
    for (const base::Ref<KPContact>& linked : m_linkedContacts)
        rows.push_back(KRCardLinkedCardsGroupItem::initWithContact(linked.ptr()));
    return rows;
}

std::optional<KRCardGroupItems> KRCardLinkedCardsGroup::editingItems() {
    KRCardGroupItems rows = *displayItems();
    rows.push_back(KRCardLinkedCardsPlaceholderGroupItem::init());
    return rows;
}

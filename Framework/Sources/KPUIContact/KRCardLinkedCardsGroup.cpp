/*
 * Builds the display rows from the linked contacts and the editing rows from those same row
 * objects plus a placeholder. Both lists are cached, and setLinkedContacts drops them together.
 */
#include "KPUIContact/KRCardLinkedCardsGroup.h"

#include "KPUIContact/KRCardLinkedCardsGroupItem.h"
#include "KPUIContact/KRCardLinkedCardsPlaceholderGroupItem.h"
#include "KRFrameworkBundles.h"

std::optional<std::string> KRCardLinkedCardsGroup::title() const {
    return KRLocalizedFrameworkString("LINKED_CARDS_TABLE_SECTION_TITLE");
}

void KRCardLinkedCardsGroup::setLinkedContacts(KPContacts contacts) {
    m_linkedContacts = std::move(contacts);
    m_displayRows.reset();
    m_editingRows.reset();
}

std::optional<KRCardGroupItems> KRCardLinkedCardsGroup::displayItems() {
    if (m_displayRows) return m_displayRows;
    KRCardGroupItems rows;
    // One linked contact gives an empty list, not an absent one; two give two rows.
    if (m_linkedContacts.size() >= 2)
        for (const base::Ref<KPContact>& linked : m_linkedContacts)
            rows.push_back(KRCardLinkedCardsGroupItem::initWithContact(linked.ptr()));
    m_displayRows = std::move(rows);
    return m_displayRows;
}

std::optional<KRCardGroupItems> KRCardLinkedCardsGroup::editingItems() {
    if (m_editingRows) return m_editingRows;
    // Safe to dereference because displayItems returns a list in either case.
    KRCardGroupItems rows = *displayItems();
    rows.push_back(KRCardLinkedCardsPlaceholderGroupItem::init());
    m_editingRows = std::move(rows);
    return m_editingRows;
}

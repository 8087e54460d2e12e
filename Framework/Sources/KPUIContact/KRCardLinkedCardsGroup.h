#pragma once
// The card's list of linked contacts: one row per linked contact when there
// are two or more, and in editing the row that links another contact. The
// rows are kept until the linked contacts change, so that a row the card
// table hands out stays the group's.

#include "KPUIContact/KRCardGroup.h"
#include "KPUIContact/KRPropertyGroupItem.h"

class KRCardLinkedCardsGroup final : public KRCardGroup {
public:
    static base::Ref<KRCardLinkedCardsGroup> groupForContact(base::RefPtr<KPContact> contact) {
        return base::adoptRef(new KRCardLinkedCardsGroup(std::move(contact)));
    }

    const KPContacts& linkedContacts() const { return m_linkedContacts; }
    void setLinkedContacts(KPContacts contacts);

    // "LINKED_CARDS_TABLE_SECTION_TITLE".
    std::optional<std::string> title() const override;
    std::optional<KRCardGroupItems> displayItems() override;
    std::optional<KRCardGroupItems> editingItems() override;

private:
    using KRCardGroup::KRCardGroup;
    KPContacts m_linkedContacts;
    std::optional<KRCardGroupItems> m_displayRows, m_editingRows;
};

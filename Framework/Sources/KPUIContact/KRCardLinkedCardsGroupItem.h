/*
 * Ties one contact to one row, so that whoever handles the row can get back to the contact it
 * stands for.
 */
#pragma once
// One linked contact in the card's list of linked cards.

#include "Base/Ref.h"
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KRCardGroupItem.h"

class KRCardLinkedCardsGroupItem final : public KRCardGroupItem {
public:
    static base::Ref<KRCardLinkedCardsGroupItem> initWithContact(base::RefPtr<KPContact> contact) {
        return base::adoptRef(new KRCardLinkedCardsGroupItem(std::move(contact)));
    }

    KPContact* contact() const { return m_contact.get(); }
    // Changes this row alone; the group's own list of linked contacts stays as it is.
    void setContact(base::RefPtr<KPContact> contact) { m_contact = std::move(contact); }
    std::string cellClass() const override;

private:
    explicit KRCardLinkedCardsGroupItem(base::RefPtr<KPContact> contact) : m_contact(std::move(contact)) {}
    base::RefPtr<KPContact> m_contact;
};

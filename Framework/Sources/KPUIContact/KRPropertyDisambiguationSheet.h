#pragma once
// The sheet that lets the user choose one of several values of a contact for
// a property action: one button per value (its value over its label), in
// order, and "CANCEL" last when there is a choice to make. While shown it
// keeps the action that presented it alive; the action is given up once a
// button is chosen.

#include "Base/Ref.h"
#include "KPUIContact/KPContact.h"
#include "KRActionSheet.h"
#include "KPUIContact/KRPropertyGroupItem.h"

#include <vector>

using KRPropertyGroupItems = std::vector<base::Ref<KRPropertyGroupItem>>;

class KRPropertyDisambiguationSheet : public KRActionSheet {
public:
    static base::Ref<KRPropertyDisambiguationSheet> initWithContact_propertyItems(base::RefPtr<KPContact> contact,
                                                                                  const KRPropertyGroupItems& items);

    // YES when there is more than one button.
    bool needsDisambiguation() const { return numberOfButtons() > 1; }
    // The item of the first button; asking when a choice is needed fails an assertion.
    KRPropertyGroupItem* defaultPropertyItem() const;
    // The item of a button, or nothing for the Cancel button.
    KRPropertyGroupItem* propertyItemForButtonIndex(int64_t index) const;

    // What the choice was started from, not kept.
    base::RefPtr<base::Object> sender() const { return m_sender.get(); }
    void setSender(base::Object* sender) { m_sender = sender; }

    // Keeps the presenting action alive until the choice is made.
    void setPresentingAction(base::RefPtr<base::Object> action) { m_presentingAction = std::move(action); }
    base::Object* presentingAction() const { return m_presentingAction.get(); }

protected:
    KRPropertyDisambiguationSheet(base::RefPtr<KPContact> contact, const KRPropertyGroupItems& items);

private:
    base::RefPtr<KPContact> m_contact;
    KRPropertyGroupItems m_items;
    base::WeakPtr<base::Object> m_sender;
    base::RefPtr<base::Object> m_presentingAction;
};

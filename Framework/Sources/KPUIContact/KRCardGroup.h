#pragma once
// One section of the current card: the card's contact, an optional title and
// the card actions it shows as action rows after its own rows. Subclasses add
// the rows of a property (KRCardPropertyGroup), the linked cards and the
// video-call row. A plain group has no rows of its own, only its action rows.
// Main thread only.

#include "Base/Ref.h"
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KRCardActionGroupItem.h"
#include "KPUIContact/KRCardGroupItem.h"
#include "KPUIContact/KRContactAction.h"

#include <optional>
#include <string>
#include <vector>

using KRCardGroupItems = std::vector<base::Ref<KRCardGroupItem>>;

class KRCardGroup : public base::Object {
public:
    static base::Ref<KRCardGroup> groupForContact(base::RefPtr<KPContact> contact);
    static base::Ref<KRCardGroup> initWithContact(base::RefPtr<KPContact> contact) {
        return groupForContact(std::move(contact));
    }
    // A group is shared, never copied.
    base::Ref<KRCardGroup> copy() const { return base::Ref<KRCardGroup>(const_cast<KRCardGroup&>(*this)); }

    KPContact* contact() const { return m_contact.get(); }
    void setContact(base::RefPtr<KPContact> contact) { m_contact = std::move(contact); }
    // The section title; none but the linked cards' group has one.
    virtual std::optional<std::string> title() const { return std::nullopt; }

    // ---- Actions
    const KRContactActions& actions() const { return m_actions; }
    // Files a wrapper that performs `action` under the title, in place of an
    // action filed under that title before.
    void addAction_withTitle(const base::Ref<KRContactAction>& action, const std::string& title);
    base::Ref<KRContactAction> addActionWithTitle_target_selector_destructive(const std::string& title,
                                                                              base::RefPtr<base::Object> target,
                                                                              tk::Selector selector, bool destructive);
    base::Ref<KRContactAction> addActionWithTitle_target_selector(const std::string& title,
                                                                  base::RefPtr<base::Object> target,
                                                                  tk::Selector selector) {
        return addActionWithTitle_target_selector_destructive(title, std::move(target), std::move(selector), false);
    }
    // The first action of that title.
    void removeActionWithTitle(const std::string& title);
    // The first action added with that target and selector.
    void removeActionWithTarget_selector(const base::Object* target, const tk::Selector& selector);

    // The action rows (after a spacer row when addSpacerFromPreviousGroup),
    // made on first request and kept until the actions change.
    const KRCardGroupItems& actionItems() const;
    bool useSplitActions() const { return m_useSplitActions; }
    void setUseSplitActions(bool split);
    bool addSpacerFromPreviousGroup() const { return m_addSpacer; }
    void setAddSpacerFromPreviousGroup(bool spacer);

    // The rows in display and in editing; none in a plain group.
    virtual std::optional<KRCardGroupItems> displayItems() { return std::nullopt; }
    virtual std::optional<KRCardGroupItems> editingItems() { return std::nullopt; }

    std::string description() const override;

protected:
    explicit KRCardGroup(base::RefPtr<KPContact> contact) : m_contact(std::move(contact)) {}

private:
    base::RefPtr<KPContact> m_contact;
    KRContactActions m_actions;
    mutable std::optional<KRCardGroupItems> m_actionItems;
    bool m_useSplitActions = false;
    bool m_addSpacer = false;
};

#pragma once
// The linked cards of a legacy card: the list of the contact's linked
// records, shown in a section of their own, and linking another contact.
//
// What stands here is what the card's table asks of it: whether the
// linked-cards section is there and how many rows it has. It knows no linked
// cards yet: it answers no rows and no section, and the card shows its one
// person alone. A card may be given another
// linking delegate (KRPersonTableViewDataSource::setLinkingDelegate), which
// overrides these questions.

#include "Base/Ref.h"

#include <cstdint>
#include <optional>
#include <string>

class KRPersonTableViewDataSource;

class KRPersonTableViewLinkingDelegate : public base::Object {
public:
    // The helper is the card's helper; neither it nor the data source is retained.
    static base::Ref<KRPersonTableViewLinkingDelegate> initWithHelper(base::Object* helper) {
        return base::adoptRef(new KRPersonTableViewLinkingDelegate(helper));
    }

    base::Object* helper() const { return m_helper.expired() ? nullptr : m_helper.unsafeTyped(); }
    KRPersonTableViewDataSource* dataSource() const {
        return m_dataSource.expired() ? nullptr : m_dataSource.unsafeTyped();
    }
    void setDataSource(KRPersonTableViewDataSource* dataSource);

    // The rows of the linked cards: every linked record but the one shown.
    virtual int64_t numberOfLinkedCardRows() { return 0; }
    virtual bool shouldIncludeLinkingUISectionWhenEditing(bool) { return false; }
    // Whether the section offers the row that links another contact.
    virtual bool shouldAllowLinkingAnotherContact() { return false; }
    // What a linked card's row shows: the name of its record's source and the person's name.
    virtual std::optional<std::string> sourceNameForCardAtRow(int64_t) { return std::nullopt; }
    virtual std::optional<std::string> personNameForCardAtRow(int64_t) { return std::nullopt; }

    // Settings of the card that the host makes (kept and answered only).
    bool shouldShowLinkedPeople() const { return m_shouldShowLinkedPeople; }
    void setShouldShowLinkedPeople(bool show) { m_shouldShowLinkedPeople = show; }
    bool shouldShowLinkingUIOnCard() const { return m_shouldShowLinkingUIOnCard; }
    void setShouldShowLinkingUIOnCard(bool show) { m_shouldShowLinkingUIOnCard = show; }

    // The linked-cards rows show their records again.
    virtual void reloadLinkingUI() {}
    // The list of linked records is read again.
    virtual void reloadLinkedInfos() {}
    // Links made or undone on the card and not yet written into the records.
    virtual bool hasLinkChanges() { return false; }
    virtual void _finalizeLinkChanges() {}

    // The answer on linking another contact is asked again when this is set.
    bool updateShouldAllowLinkingAnotherContact() const { return m_updateShouldAllowLinkingAnotherContact; }
    void setUpdateShouldAllowLinkingAnotherContact(bool update) { m_updateShouldAllowLinkingAnotherContact = update; }

protected:
    explicit KRPersonTableViewLinkingDelegate(base::Object* helper) : m_helper(helper) {}

private:
    base::WeakPtr<base::Object> m_helper;
    base::WeakPtr<KRPersonTableViewDataSource> m_dataSource;
    bool m_updateShouldAllowLinkingAnotherContact = false;
    bool m_shouldShowLinkedPeople = false;
    bool m_shouldShowLinkingUIOnCard = false;
};

#pragma once
// The linked cards of a legacy card: the list of the records that make up the
// displayed person, shown in a section of their own, and the link and unlink
// edits made there until they are committed to the database.
//
// Entry 0 of the list is the unified entry (the person as a whole, named after
// its preferred person for the name); every other entry is one linked record.
// The rows of the section list every entry but the one the card shows.
//
//   auto linking = dataSource->linkingDelegate();   // made on first use
//   linking->reloadLinkedInfos();                   // after the people change
//   linking->manuallyLinkPerson(picked);            // an edit, not yet saved
//   linking->_finalizeLinkChanges();                // links written, not saved
//
// The helper is the card's helper (the data source's delegate when none was
// given); neither it nor the data source is retained. Main thread only.

#include "KRPersonLinkedInfo.h"
#include "KRUIPerson.h"

#include "Base/Ref.h"
#include "ContactsDatabase/KRTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class KRPeoplePickerNavigationController;
class KRPersonTableViewDataSource;
class KRPersonViewControllerHelper;
class KRPersonViewController_Legacy;

// Posted, with the linking delegate as object, each time a reload changed the list.
inline constexpr const char* kKRPersonLinkingUIDelegateDidReloadLinkedInfosNotification =
    "KRPersonLinkingUIDelegateDidReloadLinkedInfosNotification";

class KRPersonTableViewLinkingDelegate : public base::Object {
public:
    using LinkedInfoList = std::vector<base::Ref<KRPersonLinkedInfo>>;

    static base::Ref<KRPersonTableViewLinkingDelegate> initWithHelper(base::Object* helper) {
        return base::adoptRef(new KRPersonTableViewLinkingDelegate(helper));
    }

    KRPersonViewControllerHelper* helper() const;
    KRPersonTableViewDataSource* dataSource() const {
        return m_dataSource.expired() ? nullptr : m_dataSource.unsafeTyped();
    }
    void setDataSource(KRPersonTableViewDataSource* dataSource);

    // ---- The section
    // Entries minus one; none for a card linked to nothing else.
    virtual int64_t numberOfLinkedCardRows();
    virtual bool shouldIncludeLinkingUISectionWhenEditing(bool editing);
    // More than one enabled source that is not a server directory (cached
    // until marked stale).
    virtual bool shouldAllowLinkingAnotherContact();
    // NO for a record already in the list.
    bool shouldAllowLinkingPersonWithRecordID(KRRecordID recordID);
    virtual std::optional<std::string> sourceNameForCardAtRow(int64_t row);
    virtual std::optional<std::string> personNameForCardAtRow(int64_t row);
    virtual bool canUnlinkCardAtRow(int64_t row);

    // ---- Edits (committed by _finalizeLinkChanges, saved by the caller)
    // Adds the picked person's records; NO when one of them is listed already
    // or none is new.
    bool manuallyLinkPerson(KRRecordRef person);
    // Removes the row's record; saved at once outside editing.
    virtual bool manuallyUnlinkCardAtRow(int64_t row);
    virtual bool hasLinkChanges() { return m_hasLinkChanges; }
    // Writes the list's links into the records (not saved).
    virtual void _finalizeLinkChanges();

    // ---- The list
    // Answers whether the list changed.
    virtual bool reloadLinkedInfos();
    // Rebuilds the list and reloads the card's table when it changed.
    virtual void reloadLinkingUI();
    // A linked card pushed from another card shares that card's list for good.
    void forceUseLinkedInfos_currentIndexInLinkedInfos(const LinkedInfoList& infos, int64_t currentIndex);
    const LinkedInfoList& linkedInfos() const { return m_linkedInfos; }
    // The list position of the entry shown; kKRPropertyGroupNotFound when none.
    int64_t currentIndex() const { return m_currentIndex; }
    // The unified entry and at least two records.
    bool isLinkedCard() const { return m_linkedInfos.size() > 2; }
    // Nothing when the card shows no entry of the list.
    std::optional<std::string> sourceNameForCurrentCard() const;
    std::vector<base::Ref<KRUIPerson>> allNonUnifiedPeople() const;
    KRPersonLinkedInfo* linkedInfoAtRow(int64_t row) const;
    int64_t indexOfLinkedInfoAtRow(int64_t row) const;
    base::Ref<KRPersonLinkedInfo> newLinkedInfoForPerson(KRUIPerson& person) const;

    // A new picker for linking another contact, owned by the caller.
    base::Ref<KRPeoplePickerNavigationController> newPeoplePickerForLinking();
    // A new card of the row's entry, sharing this list, with the card's
    // permissions; nothing for a row without an entry.
    base::RefPtr<KRPersonViewController_Legacy> newPersonViewControllerForLinkedCardAtRow(int64_t row);

    // ---- Settings of the card
    bool shouldShowLinkedPeople() const { return m_shouldShowLinkedPeople; }
    // A change lets the helper show the new people.
    void setShouldShowLinkedPeople(bool show);
    bool shouldShowLinkingUIOnCard() const { return m_shouldShowLinkingUIOnCard; }
    void setShouldShowLinkingUIOnCard(bool show) { m_shouldShowLinkingUIOnCard = show; }
    bool appearsInLinkingPeoplePicker() const { return m_appearsInLinkingPeoplePicker; }
    // The card then shows its account names as its message.
    void setAppearsInLinkingPeoplePicker(bool appears);

    // The answer on linking another contact is asked again when this is set.
    bool updateShouldAllowLinkingAnotherContact() const { return m_updateShouldAllowLinkingAnotherContact; }
    void setUpdateShouldAllowLinkingAnotherContact(bool update) { m_updateShouldAllowLinkingAnotherContact = update; }

protected:
    explicit KRPersonTableViewLinkingDelegate(base::Object* helper) : m_helper(helper) {}

private:
    bool listHolds(const KRUIPerson& person) const;
    void commitImmediately();

    base::WeakPtr<base::Object> m_helper;
    base::WeakPtr<KRPersonTableViewDataSource> m_dataSource;
    LinkedInfoList m_linkedInfos;
    int64_t m_currentIndex = 0x7FFFFFFF;
    bool m_hasLinkChanges = false;
    bool m_ignoresReload = false;
    bool m_updateShouldAllowLinkingAnotherContact = false;
    bool m_allowsLinkingAnotherContact = false;
    bool m_shouldShowLinkedPeople = false;
    bool m_shouldShowLinkingUIOnCard = false;
    bool m_appearsInLinkingPeoplePicker = false;
};

#pragma once
// The rows of one contact property taken from every linked contact of the
// card: one row item per labelled value, the values that several contacts
// share folded into one row, one set of rows for display and one for editing
// (ending in a row that adds a value), and the editing operations: add a
// value, remove one, save. Saving writes into the contacts in memory; saving
// them to the database is the caller's. Main thread only.
//
//   Ref<KRCardPropertyGroup> phones = KRCardPropertyGroup::groupForProperty_contact_withLinkedContacts(
//       "phoneNumbers", contact, editableLinkedContacts);
//   phones->editingItems();        // rows, then the placeholder row
//   phones->addEditingItem();      // a new row with the next free label
//   phones->saveChanges();         // into the editable contacts

#include "KPUIContact/KRCardGroup.h"
#include "KPUIContact/KRPropertyGroupItem.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using KRPropertyGroupItems = std::vector<base::Ref<KRPropertyGroupItem>>;

class KRCardPropertyGroup final : public KRCardGroup {
public:
    static base::Ref<KRCardPropertyGroup> groupForProperty_contact_withLinkedContacts(std::string property,
                                                                                      base::RefPtr<KPContact> contact,
                                                                                      KPContacts contacts);
    static base::Ref<KRCardPropertyGroup> initWithProperty_contact_withLinkedContacts(std::string property,
                                                                                      base::RefPtr<KPContact> contact,
                                                                                      KPContacts contacts) {
        return groupForProperty_contact_withLinkedContacts(std::move(property), std::move(contact), std::move(contacts));
    }

    const std::string& property() const { return m_property; }
    const KPContacts& contacts() const { return m_contacts; }
    // Only replaces the list; reloadData reads it.
    void setContacts(KPContacts contacts) { m_contacts = std::move(contacts); }
    // One row per labelled value per contact, unmerged.
    const KRPropertyGroupItems& propertyItems() const { return m_propertyItems; }

    // Merged display rows and the action rows; none when there are no value
    // rows and showActionsWhenEmpty is off.
    std::optional<KRCardGroupItems> displayItems() override;
    // Merged editing rows and, below the maximum, the row that adds a value.
    std::optional<KRCardGroupItems> editingItems() override;
    void setEditingItems(KRCardGroupItems items) { m_editingItems = std::move(items); }
    // Forgets the rows and the deleted rows and reads the contacts again.
    void reloadData();

    bool canAddEditingItem() const;
    bool addEditingItem();
    void removeEditingItem(KRPropertyGroupItem* item);
    // The deleted rows, then the editing rows, into their contacts.
    void saveChanges();

    // The label and the empty value a new row starts with.
    std::optional<std::string> nextAvailableLabel() const { return _nextAvailableLabel(); }
    base::Ref<KPLabeledValue> emptyLabeledValue() const;

    bool isMultiValue() const;
    bool isFixedValue() const;
    bool isMultiLine() const;
    bool isRequired() const;
    bool allowsAdding();
    bool isAdded() const { return m_isAdded; }
    void setIsAdded(bool added) { m_isAdded = added; }
    bool showActionsWhenEmpty() const { return m_showActionsWhenEmpty; }
    void setShowActionsWhenEmpty(bool show) { m_showActionsWhenEmpty = show; }
    const KRPropertyGroupItems& deletedItems() const { return m_deletedItems; }
    void setDeletedItems(KRPropertyGroupItems items) { m_deletedItems = std::move(items); }

    std::string description() const override;

private:
    KRCardPropertyGroup(std::string property, base::RefPtr<KPContact> contact, KPContacts contacts);

    // A key of a row's value (its service) for the label choice: nothing when
    // the value has none; an assertion when the value is of another kind.
    using ValueSelector = std::function<std::optional<std::optional<std::string>>(const base::Value&)>;

    void _loadPropertyItems();
    KRCardGroupItems _mergeItems_forEditing(bool editing) const;
    static KRPropertyGroupItem* _itemToBeMergedWith_fromItems_forEditing(const KRPropertyGroupItem& item,
                                                                         const KRCardGroupItems& items, bool editing);
    bool _shoulShowGroupWhenEditing(bool editing) const;
    bool _arrayContainsMaxAllowedItems(const KRCardGroupItems& rows) const;
    void saveChangesForItems(const KRCardGroupItems& items);
    void _updateNameValuesForItems(const KRCardGroupItems& items);
    std::optional<std::string> _nextAvailableLabel() const;
    std::optional<std::string> _nextAvailableInstantMessageService() const;
    std::optional<std::string> _nextAvailableSocialService() const;
    std::optional<std::string> _nextAvailableLabelInLabels_withValueSelector(const std::vector<std::string>& labels,
                                                                             const ValueSelector& selector) const;

    std::string m_property;
    KPContacts m_contacts;
    KRPropertyGroupItems m_propertyItems;
    std::optional<KRCardGroupItems> m_displayItems;
    std::optional<KRCardGroupItems> m_editingItems;
    KRPropertyGroupItems m_deletedItems;
    bool m_showActionsWhenEmpty = false;
    bool m_isAdded = false;
};

#pragma once
// The name fields of the legacy card's header across every linked person of
// a contact: which name rows to show (every required name property and each
// optional one somebody has a value for, in the user's name format order),
// every person's value of every name property, a placeholder listing the
// differing values while the linked people disagree and the user has left
// the field alone, the user's typing applied to all of them, the write-back
// on save and the composite names the header shows while editing.
//
// Rows are numbered 0 to namePropertiesCount() - 1; an operation given any
// other row reads as nothing and changes nothing. Main thread only.

#include "KRAbstractPropertyGroup.h"
#include "KRPersonAdditions.h"
#include "KRPrimaryValueDelegate.h"

#include "Base/Protocol.h"
#include "Base/Value.h"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// No row: the answer of rowForProperty for a property that has none.
inline constexpr int64_t kKRNamePropertyGroupNoRow = 0x7FFFFFFF;

class KRNamePropertyGroup : public KRAbstractPropertyGroup {
public:
    static base::Ref<KRNamePropertyGroup> init() { return base::adoptRef(new KRNamePropertyGroup()); }

    // The group stands for the whole name.
    KRPropertyID property() const override;

    // Rebuilds rows and values from the people.
    void reloadFromModel() override;
    // The person whose values win: the one the database prefers for the name
    // when it is among the people, else the first person; none without people.
    // YES when it is another object than before.
    bool refreshPreferredPerson();
    KRUIPerson* preferredPerson() const { return m_preferredPerson.get(); }

    int64_t namePropertiesCount() const { return int64_t(m_properties.size()); }
    const KRPropertyList& nameProperties() const { return m_properties; }
    int64_t rowForProperty(KRPropertyID property) const;
    // kKRInvalidPropertyID for a row outside the rows.
    KRPropertyID propertyForRow(int64_t row) const;
    // Adds an empty row for an optional name property while editing, at its
    // place in the name format order. A property that already has a row is
    // left where it is.
    void addNameProperty(KRPropertyID property);

    // The preferred person's value, else another person's (the first in the
    // people's order that has one); nothing when nobody has one.
    std::optional<std::string> valueForProperty(KRPropertyID property) const;
    // Nothing while the row shows the multiple-values placeholder.
    std::optional<std::string> valueForRow_whenEditing(int64_t row, bool editing) const;
    bool showsMultipleValuePlaceholderForProperty(KRPropertyID property) const;
    bool showsMultipleValuePlaceholderAtRow(int64_t row) const;
    // The property's localized name, or the differing values of the people,
    // the current value first, joined by "MULTIPLE_NAMES_DELIMITER".
    std::string placeholderTextForRow(int64_t row) const;
    base::Dictionary keyboardSettingsForRow(int64_t row) const;

    // Typed text (trimmed, inner runs of white space made one blank) goes to
    // every person; nothing, null or an empty string clears the property of
    // every person. Either way the row stops showing the placeholder.
    void setValue_atRow(const base::Value& value, int64_t row);
    // Fills the phonetic name of a first, middle or last name row from the
    // name when the phonetic name is empty; YES when it filled one.
    bool autofillValuesForRow(int64_t row);

    // YES when at least one row has a value.
    bool canSave() const override;
    // Writes the rows into every writable person (rows still showing the
    // placeholder are left alone) and makes the preinserted person, if any,
    // the preferred person for the name. Nothing is saved.
    void updateRecord() override;

    // The header's names built from the values being edited; nothing without
    // a preferred person.
    std::optional<std::string> copyCompositeName() const { return copyCompositeNameIgnoringOrganization(false); }
    std::optional<std::string> copyCompositeNameIgnoringOrganization(bool ignoringOrganization) const;
    std::optional<std::string> copyCompositePhoneticName() const;

    // The delegate's answer; nothing without a delegate.
    std::optional<std::string> primaryValueForProperty(KRPropertyID property);
    KRPrimaryValueDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRPrimaryValueDelegate* delegate) { m_delegate = delegate; }

protected:
    KRNamePropertyGroup() = default;

private:
    // One person's value of one property.
    struct PersonValue {
        base::Ref<KRUIPerson> person;
        std::string value;
    };
    using PersonValues = std::vector<PersonValue>;

    const PersonValues* valuesOf(KRPropertyID property) const;
    std::optional<std::string> valueOf(KRPropertyID property, const KRUIPerson* person) const;
    void _insertItemAtIndex_forProperty_duringReload(size_t index, KRPropertyID property, bool duringReload);
    // `people`, or, with a preinserted person, every person with a name value and the preinserted person.
    std::vector<base::Ref<KRUIPerson>> _allPeople() const;
    void storeValue(const std::string& value, KRPropertyID property);
    std::string _newLocalizedPlaceholderForProperty(KRPropertyID property) const;
    base::Ref<KRUIPerson> _fakePersonFromCurrentProperties() const;

    KRPropertyList m_properties;
    base::RefPtr<KRUIPerson> m_preferredPerson;
    std::set<KRPropertyID> m_propertiesWithMultipleValuePlaceholders;
    // In the order the people were given; people without a value have no entry.
    std::vector<std::pair<KRPropertyID, PersonValues>> m_valuesByPersonByProperty;
    base::WeakDelegate<KRPrimaryValueDelegate> m_delegate;
};

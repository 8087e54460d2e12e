/*
 * Holds the name fields of a set of linked people as editable rows and writes the edits back to
 * their records. A reload picks the person preferred for the name, builds the rows in name-format
 * order and copies each person's non-empty values into a store kept by property and then by
 * person. Reads, edits, placeholders and the composed names work on that store, so the records
 * stay untouched until updateRecord. Properties on which the people disagree are kept in a
 * separate set: their rows give no value but a placeholder listing the different names, and saving
 * skips them until the user sets or clears the field.
 */
#include "KRNamePropertyGroup.h"

#include "Categories/String+KRAdditions.h"
#include "KRFrameworkBundles.h"
#include "KRKeyboardSettings.h"

#include "Base/Assert.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRProperties.h"
#include "ContactsDatabase/KRRecord.h"

#include <algorithm>

using base::Ref;
using base::RefPtr;

namespace {

bool contains(const KRPropertyList& list, KRPropertyID property) {
    return std::find(list.begin(), list.end(), property) != list.end();
}

bool isEmpty(const std::optional<std::string>& value) { return !value || value->empty(); }

// A record's value of a name property as this group keeps it: an empty
// string counts as no value.
std::optional<std::string> nameValueOf(const KRUIPerson& person, KRPropertyID property) {
    const base::Value stored = person.copyPropertyValue(property);
    const std::string* text = stored.asString();
    if (!text || text->empty()) return std::nullopt;
    return *text;
}

// Two distinct objects can stand for one person, so isEqual decides when the pointers differ.
bool samePerson(const KRUIPerson& a, const KRUIPerson& b) { return &a == &b || a.isEqual(&b); }

// The phonetic property that goes with a name property, or none.
KRPropertyID phoneticPropertyFor(KRPropertyID property) {
    // An invalid property also ends in the default case, so callers may pass the result of
    // propertyForRow unchecked.
    switch (property) {
    case kKRPersonFirstNameProperty: return kKRPersonFirstNamePhoneticProperty;
    case kKRPersonLastNameProperty: return kKRPersonLastNamePhoneticProperty;
    case kKRPersonMiddleNameProperty: return kKRPersonMiddleNamePhoneticProperty;
    default: return kKRInvalidPropertyID;
    }
}

}  // namespace

KRPropertyID KRNamePropertyGroup::property() const { return kKRPersonFirstNameProperty; }

// Asks the first person who is preferred for the name and falls back to that first person when the
// answer is not in the group. With no people the preferred person becomes null. The result tells
// whether the object changed, compared by pointer.
bool KRNamePropertyGroup::refreshPreferredPerson() {
    RefPtr<KRUIPerson> preferred;
    if (!people().empty()) {
        const Ref<KRUIPerson>& first = people().front();
        const Ref<KRUIPerson> forName = first->preferredPersonForName();
        // The wrapper the group was given, so that the answer stays the same
        // object from one refresh to the next.
        auto found = std::find_if(people().begin(), people().end(),
                                  [&](const Ref<KRUIPerson>& person) { return samePerson(*person, *forName); });
        preferred = found != people().end() ? found->ptr() : first.ptr();
    }
    // Compared before the move, which leaves the local pointer empty.
    const bool changed = preferred.get() != m_preferredPerson.get();
    m_preferredPerson = std::move(preferred);
    return changed;
}

void KRNamePropertyGroup::reloadFromModel() {
    KRAbstractPropertyGroup::reloadFromModel();
    m_properties.clear();
    m_valuesByPersonByProperty.clear();
    m_propertiesWithMultipleValuePlaceholders.clear();
    // Has to come before the rows are inserted, since each insertion compares the people's values
    // with the preferred person's.
    refreshPreferredPerson();
    if (people().empty()) return;

    const KRPropertyList format = KRPersonAdditions::copyNamePropertiesWithCurrentNameFormat();
    const KRPropertyList optional = KRPersonAdditions::copyOptionalNameProperties();
    const std::optional<KRPropertyList> editing =
        KRPersonAdditions::copyNamePropertiesForEditing_includeRequiredNameProperties_people(true, true, people());
    // Without an editing list, every optional property of the format is left out below.
    const KRPropertyList shown = editing.value_or(KRPropertyList());
    for (KRPropertyID property : format) {
        // Only an optional property can be dropped, and only if the editing list lacks it. With
        // the format first, middle, last, middle optional and an editing list of first and last,
        // the rows are first and last.
        if (contains(optional, property) && !contains(shown, property)) continue;
        _insertItemAtIndex_forProperty_duringReload(m_properties.size(), property, true);
    }
}

// During a reload this also reads the people's values and works out whether they differ. Otherwise
// it adds just the row, so that values already stored for the property, including unsaved ones,
// survive.
void KRNamePropertyGroup::_insertItemAtIndex_forProperty_duringReload(size_t index, KRPropertyID property,
                                                                      bool duringReload) {
    m_properties.insert(m_properties.begin() + std::ptrdiff_t(std::min(index, m_properties.size())), property);
    if (!duringReload) return;

    const std::optional<std::string> preferredValue =
        m_preferredPerson ? nameValueOf(*m_preferredPerson, property) : std::nullopt;
    PersonValues values;
    bool differs = false;
    for (const Ref<KRUIPerson>& person : people()) {
        std::optional<std::string> value = nameValueOf(*person, property);
        // A value against none counts as a difference; two missing values do not.
        if (value != preferredValue) differs = true;
        if (value) values.push_back({person, std::move(*value)});
    }
    // Appended without looking for an existing entry, which relies on the reload having emptied
    // the store first. People without a value get no entry.
    if (!values.empty()) m_valuesByPersonByProperty.emplace_back(property, std::move(values));
    if (differs) m_propertiesWithMultipleValuePlaceholders.insert(property);
}

int64_t KRNamePropertyGroup::rowForProperty(KRPropertyID property) const {
    auto found = std::find(m_properties.begin(), m_properties.end(), property);
    return found == m_properties.end() ? kKRNamePropertyGroupNoRow : int64_t(found - m_properties.begin());
}

KRPropertyID KRNamePropertyGroup::propertyForRow(int64_t row) const {
    if (row < 0 || row >= namePropertiesCount()) return kKRInvalidPropertyID;
    return m_properties[size_t(row)];
}

// The property has to be part of the current name format; one that already has a row is left where
// it is. With the format A B C D and rows A D, adding C matches A at once, then passes B and C on
// the way to D, so C goes in at row 1 and the rows become A C D.
void KRNamePropertyGroup::addNameProperty(KRPropertyID property) {
    const KRPropertyList format = KRPersonAdditions::copyNamePropertiesWithCurrentNameFormat();
    KR_ASSERT(contains(format, property), "expected to find name property");
    if (rowForProperty(property) != kKRNamePropertyGroupNoRow) return;

    // Walk the rows while scanning the format forward; the new row goes in
    // front of the first row that the scan reaches only after the new property.
    size_t scan = 0;
    bool metNewProperty = false;
    for (size_t row = 0; row < m_properties.size(); ++row) {
        while (scan < format.size() && format[scan] != m_properties[row]) {
            if (format[scan] == property) metNewProperty = true;
            ++scan;
        }
        if (metNewProperty) {
            _insertItemAtIndex_forProperty_duringReload(row, property, false);
            return;
        }
        // Steps past the matched property so that the next row is searched for behind it; the
        // check keeps the scan from running beyond the format's end.
        if (scan < format.size()) ++scan;
    }
    // Reached when no existing row follows the new property in the format, or when there are no
    // rows yet.
    _insertItemAtIndex_forProperty_duringReload(m_properties.size(), property, false);
}

// The pointer leads into the store and is good only until entries are added to or erased from it.
const KRNamePropertyGroup::PersonValues* KRNamePropertyGroup::valuesOf(KRPropertyID property) const {
    for (const auto& [key, values] : m_valuesByPersonByProperty)
        if (key == property) return &values;
    return nullptr;
}

std::optional<std::string> KRNamePropertyGroup::valueOf(KRPropertyID property, const KRUIPerson* person) const {
    const PersonValues* values = person ? valuesOf(property) : nullptr;
    if (!values) return std::nullopt;
    for (const PersonValue& entry : *values)
        if (samePerson(*entry.person, *person)) return entry.value;
    return std::nullopt;
}

// The preferred person's value wins, then the first one found in the order of the people. If the
// preferred person has none and the next has "Lee", the result is "Lee".
std::optional<std::string> KRNamePropertyGroup::valueForProperty(KRPropertyID property) const {
    if (std::optional<std::string> preferred = valueOf(property, m_preferredPerson.get())) return preferred;
    for (const Ref<KRUIPerson>& person : people())
        if (std::optional<std::string> value = valueOf(property, person.ptr())) return value;
    // Values set for the preinserted person only.
    const PersonValues* values = valuesOf(property);
    if (values && !values->empty()) return values->front().value;
    return std::nullopt;
}

std::optional<std::string> KRNamePropertyGroup::valueForRow_whenEditing(int64_t row, bool editing) const {
    (void)editing;
    const KRPropertyID property = propertyForRow(row);
    // While the people disagree the row reports no value, so that the field stays empty and the
    // placeholder can list the names.
    if (property == kKRInvalidPropertyID || showsMultipleValuePlaceholderForProperty(property)) return std::nullopt;
    return valueForProperty(property);
}

bool KRNamePropertyGroup::showsMultipleValuePlaceholderForProperty(KRPropertyID property) const {
    return m_propertiesWithMultipleValuePlaceholders.count(property) != 0;
}

bool KRNamePropertyGroup::showsMultipleValuePlaceholderAtRow(int64_t row) const {
    const KRPropertyID property = propertyForRow(row);
    return property != kKRInvalidPropertyID && showsMultipleValuePlaceholderForProperty(property);
}

std::string KRNamePropertyGroup::placeholderTextForRow(int64_t row) const {
    const KRPropertyID property = propertyForRow(row);
    if (property == kKRInvalidPropertyID) return std::string();
    return _newLocalizedPlaceholderForProperty(property);
}

// Without a disagreement this is the property's localized name. Otherwise it joins the different
// values, starting with the one valueForProperty gives: "Ann", "Anna" and "Ann" become "Ann", the
// delimiter and "Anna".
std::string KRNamePropertyGroup::_newLocalizedPlaceholderForProperty(KRPropertyID property) const {
    if (!showsMultipleValuePlaceholderForProperty(property))
        return KRPersonCopyLocalizedPropertyName(property).value_or(std::string());

    const std::optional<std::string> current = valueForProperty(property);
    // Holds because a property is marked only when some person's value differs from the preferred
    // one; two missing values are equal, so at least one exists. Clearing the field removes the
    // values and the mark together.
    KR_ASSERT(current.has_value(), "Should be able to find a value if we are showing a multiple value placeholder.");
    const std::string delimiter = KRLocalizedFrameworkString("MULTIPLE_NAMES_DELIMITER");
    std::vector<std::string> listed{*current};
    std::string text = *current;
    for (const Ref<KRUIPerson>& person : people()) {
        std::optional<std::string> value = valueOf(property, person.ptr());
        if (isEmpty(value) || std::find(listed.begin(), listed.end(), *value) != listed.end()) continue;
        text += delimiter + *value;
        listed.push_back(std::move(*value));
    }
    return text;
}

base::Dictionary KRNamePropertyGroup::keyboardSettingsForRow(int64_t row) const {
    const KRPropertyID property = propertyForRow(row);
    if (property == kKRInvalidPropertyID) return base::Dictionary();
    return KRKeyboardSettings::newKeyboardSettingsForProperty(property);
}

// The people an edit applies to. Without a preinserted person that is everyone. With one, it is
// the people who have at least one stored name value, plus the preinserted person, each listed
// once: if A has a name and B has none, the result is A and the preinserted person.
std::vector<Ref<KRUIPerson>> KRNamePropertyGroup::_allPeople() const {
    KRUIPerson* preinserted = preinsertedPerson();
    if (!preinserted) return people();
    std::vector<Ref<KRUIPerson>> all;
    auto add = [&](const Ref<KRUIPerson>& person) {
        for (const Ref<KRUIPerson>& known : all)
            if (samePerson(*known, *person)) return;
        all.push_back(person);
    };
    for (const Ref<KRUIPerson>& person : people()) {
        const bool hasName =
            std::any_of(m_valuesByPersonByProperty.begin(), m_valuesByPersonByProperty.end(), [&](const auto& entry) {
                return std::any_of(entry.second.begin(), entry.second.end(),
                                   [&](const PersonValue& value) { return samePerson(*value.person, *person); });
            });
        if (hasName) add(person);
    }
    add(Ref<KRUIPerson>(*preinserted));
    return all;
}

// Gives every person from _allPeople the same text, replacing or adding entries, so they agree on
// the property afterwards. The property needs no row for this.
void KRNamePropertyGroup::storeValue(const std::string& value, KRPropertyID property) {
    // Collected before the store is changed, because _allPeople decides by the values found there.
    const std::vector<Ref<KRUIPerson>> all = _allPeople();
    auto found = std::find_if(m_valuesByPersonByProperty.begin(), m_valuesByPersonByProperty.end(),
                              [&](const auto& entry) { return entry.first == property; });
    if (found == m_valuesByPersonByProperty.end())
        found = m_valuesByPersonByProperty.insert(m_valuesByPersonByProperty.end(), {property, PersonValues()});
    // The outer vector must not grow while this reference is in use, or the reference would
    // dangle.
    PersonValues& values = found->second;
    for (const Ref<KRUIPerson>& person : all) {
        auto entry = std::find_if(values.begin(), values.end(),
                                  [&](const PersonValue& known) { return samePerson(*known.person, *person); });
        if (entry != values.end()) entry->value = value;
        else values.push_back({person, value});
    }
}

void KRNamePropertyGroup::setValue_atRow(const base::Value& value, int64_t row) {
    const KRPropertyID property = propertyForRow(row);
    if (property == kKRInvalidPropertyID) return;
    const std::string* text = value.asString();
    KR_ASSERT(text || value.isAbsent(), "Should only have string properties in name property group.");

    if (text && !text->empty()) {
        // Trims the ends and turns inner runs of whitespace into one space: "  Mary   Ann "
        // becomes "Mary Ann". Text of whitespace alone ends up as a stored empty string, which
        // canSave and updateRecord count as no value. If the replacement fails, the trimmed text
        // is used.
        const std::string trimmed = base::trimmedWhitespaceAndNewlines(*text);
        const std::string collapsed = base::regexReplacingMatches(trimmed, "\\s+", " ").value_or(trimmed);
        storeValue(collapsed, property);
    } else {
        // Clearing a field that is already empty is not a change and must not mark the group as
        // edited.
        if (isEmpty(valueForProperty(property)) && !showsMultipleValuePlaceholderForProperty(property)) return;
        // Drops the values of all people at once, so valueForProperty finds nothing and
        // updateRecord removes the property from the records.
        m_valuesByPersonByProperty.erase(std::remove_if(m_valuesByPersonByProperty.begin(),
                                                        m_valuesByPersonByProperty.end(),
                                                        [&](const auto& entry) { return entry.first == property; }),
                                         m_valuesByPersonByProperty.end());
    }
    setHasChanges(true);
    // The user has now decided for everyone. If the mark stayed, updateRecord would skip the
    // property and the edit would not be saved.
    m_propertiesWithMultipleValuePlaceholders.erase(property);
}

// Fills in the phonetic counterpart of a first, middle or last name, and returns true only if it
// stored a reading. A phonetic value that is already there is not overwritten.
bool KRNamePropertyGroup::autofillValuesForRow(int64_t row) {
    const KRPropertyID property = propertyForRow(row);
    const KRPropertyID phonetic = phoneticPropertyFor(property);
    if (phonetic == kKRInvalidPropertyID) return false;
    const std::optional<std::string> name = valueForProperty(property);
    if (isEmpty(name) || !isEmpty(valueForProperty(phonetic))) return false;

    const std::string reading = KRAdditions::KR_stringByTransliteratingToPhoneticCharactersAsFamilyName(
        *name, property == kKRPersonLastNameProperty);
    // A reading equal to the name adds nothing.
    if (reading.empty() || reading == *name) return false;
    // Stored even if the phonetic property has no row yet. updateRecord goes through the rows, so
    // the reading is written only once there is one, and addNameProperty keeps it when adding that
    // row.
    storeValue(reading, phonetic);
    setHasChanges(true);
    return true;
}

// One non-empty value in any row is enough, whichever linked person it comes from. Values of
// properties without a row do not count.
bool KRNamePropertyGroup::canSave() const {
    return std::any_of(m_properties.begin(), m_properties.end(),
                       [&](KRPropertyID property) { return !isEmpty(valueForProperty(property)); });
}

// Writes one value per row to all people from _allPeople. For rows the user did not edit, the
// linked people already agree, so this mainly passes the existing name on to a preinserted person.
void KRNamePropertyGroup::updateRecord() {
    if (!hasChanges()) return;
    const std::vector<Ref<KRUIPerson>> all = _allPeople();
    for (KRPropertyID property : m_properties) {
        // The linked people disagree and the user left the field alone: each keeps its own value.
        if (showsMultipleValuePlaceholderForProperty(property)) continue;
        const std::optional<std::string> value = valueForProperty(property);
        for (const Ref<KRUIPerson>& person : all) {
            // Read-only records are passed over, while the others still receive the value.
            if (person->isReadonly()) continue;
            if (isEmpty(value)) person->removePropertyValue(property);
            else person->setValue_forProperty(base::Value(*value), property);
        }
    }
    if (KRUIPerson* preinserted = preinsertedPerson()) preinserted->setAsPreferredPersonForName();
    // Makes a second call do nothing until the next edit.
    setHasChanges(false);
}

// Builds a temporary person from the current, possibly unsaved values, so that KRUIPerson itself
// can compose the name. The preferred person must not be null here, as its kind is read below;
// both callers check this first.
Ref<KRUIPerson> KRNamePropertyGroup::_fakePersonFromCurrentProperties() const {
    Ref<KRUIPerson> fake = KRUIPerson::person();
    for (KRPropertyID property : m_properties) {
        // The header shows the name of the person preferred for it, so its
        // own name pieces count, not a value another linked person has.
        const bool namePiece = property == kKRPersonFirstNameProperty || property == kKRPersonMiddleNameProperty ||
                               property == kKRPersonLastNameProperty;
        const std::optional<std::string> value =
            namePiece ? valueOf(property, m_preferredPerson.get()) : valueForProperty(property);
        if (!isEmpty(value)) fake->setValue_forProperty(base::Value(*value), property);
    }
    const base::Value kind = m_preferredPerson->copyPropertyValue(kKRPersonKindProperty);
    if (!kind.isAbsent()) fake->setValue_forProperty(kind, kKRPersonKindProperty);
    return fake;
}

// Unsaved edits count first. If they yield no name, for instance after all fields were cleared,
// the name from the preferred person's own record is used. Without a preferred person there is no
// name.
std::optional<std::string> KRNamePropertyGroup::copyCompositeNameIgnoringOrganization(bool ignoringOrganization) const {
    if (!m_preferredPerson) return std::nullopt;
    if (std::optional<std::string> name =
            _fakePersonFromCurrentProperties()->nameIgnoringOrganization(ignoringOrganization))
        return name;
    return m_preferredPerson->nameIgnoringOrganization(ignoringOrganization);
}

// Follows the same order as the composite name: current values first, then the preferred person's
// record.
std::optional<std::string> KRNamePropertyGroup::copyCompositePhoneticName() const {
    if (!m_preferredPerson) return std::nullopt;
    if (std::optional<std::string> name = _fakePersonFromCurrentProperties()->phoneticName()) return name;
    return m_preferredPerson->phoneticName();
}

std::optional<std::string> KRNamePropertyGroup::primaryValueForProperty(KRPropertyID property) {
    auto delegate = m_delegate.lock();
    if (!delegate) return std::nullopt;
    // Keeps the group alive should the delegate release it during the call.
    Ref keep(*this);
    return delegate->namePropertyGroup_primaryValueForProperty(this, property);
}

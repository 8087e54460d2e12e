#pragma once
// The lists of database property identifiers the cards show, offer and edit,
// name properties for editing, copying names between records, the label
// permissions of a record's source, and conversions between integer lists and
// number arrays. Main thread only.

#include "Base/Ref.h"
#include "Base/Value.h"
#include "ContactsDatabase/KRRecord.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KRUIPerson;

using KRPropertyList = std::vector<KRPropertyID>;

class KRPersonAdditions {
public:
    KRPersonAdditions() = delete;

    // Initialises the database library once per process.
    static void initializeKinrollProperties();

    static KRPropertyList copyDefaultDisplayedProperties();
    static KRPropertyList copyOptionalProperties();
    // In the user's default name order.
    static KRPropertyList copyNamePropertiesWithCurrentNameFormat();
    static KRPropertyList copyOptionalNameProperties();
    static KRPropertyList copyOptionalJobProperties();
    static KRPropertyList copyOptionalNameAffixProperties();
    static KRPropertyList copyAllProperties();
    static KRPropertyList copyProperties_excludingProperties(const KRPropertyList& properties,
                                                             const KRPropertyList& excluded);
    static bool isNameProperty(KRPropertyID property);

    // Whether phonetic names are shown by default (resource "KRCardDisplay",
    // read once for the process).
    static bool shouldShowPhoneticNamesByDefault();

    static std::optional<KRPropertyList> copyNamePropertiesForEditing_includeRequiredNameProperties_people(
        bool editing, bool includeRequired, const std::optional<std::vector<base::Ref<KRUIPerson>>>& people);
    static std::optional<KRPropertyList> copyNamePropertiesForEditing_includeRequiredNameProperties_person(
        bool editing, bool includeRequired, KRUIPerson* person);
    static std::optional<KRPropertyList> copyNamePropertiesForEditing_person(bool editing, KRUIPerson* person);

    // Copies each non-empty name of `from` into `to` where `to` has none or an
    // empty one. Nothing is saved.
    static void cloneNamePropertiesFromPerson_toPerson(KRRecordRef from, KRRecordRef to);

    // Both answers YES unless the record's source policy lists the labels it
    // supports for the property: then no custom labels, and labels only when
    // the list is not empty.
    static void person_allowsLabels_customLabels_forProperty(KRRecordRef person, bool* allowsLabels,
                                                             bool* allowsCustomLabels, KRPropertyID property);

    static std::optional<base::Array> arrayByWrappingIntegersInCFArray(const std::optional<KRPropertyList>& integers);
    // Entries that are not integers are skipped.
    static std::optional<KRPropertyList> newCFArrayByUnwrappingIntegersInArray(const std::optional<base::Array>& numbers);
};

// The text of "<formatKey> <property's fixed name>" in the framework's string
// table "KR" when the table has one; otherwise the text of `formatKey` with the
// property's localized name put in its place holder (never formatted as printf).
std::string KRCCopyLocalizedStringForPropertyWithFormatKey(std::string_view formatKey, KRPropertyID property);

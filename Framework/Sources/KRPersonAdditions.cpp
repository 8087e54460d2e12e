/*
 * Works out which person properties a card shows, offers or treats as names, and carries the
 * helpers that go with those lists. The fixed lists and two settings, the name order and whether
 * phonetic names show by default, feed the name lists. Those in turn drive the filtering by what
 * people have filled in and the copying of names between records. The rest answers what labels a
 * person's source permits, converts identifier lists to and from number arrays, and looks up
 * localized texts for a property.
 */
#include "KRPersonAdditions.h"

#include "Base/Format.h"
#include "Base/Once.h"
#include "Base/PropertyList.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "ContactsDatabase/KRPolicy.h"
#include "ContactsDatabase/KRProperties.h"
#include "KRFrameworkBundles.h"
#include "KRUIPerson.h"

#include <algorithm>

namespace {

bool contains(const KRPropertyList& list, KRPropertyID property) {
    return std::find(list.begin(), list.end(), property) != list.end();
}

bool isOptionalNameProperty(KRPropertyID property) {
    return contains(KRPersonAdditions::copyOptionalNameProperties(), property);
}

// A value that is absent or not a string counts as empty, which is how
// cloneNamePropertiesFromPerson_toPerson finds its gaps.
bool hasNonEmptyString(const base::Value& value) {
    const std::string* text = value.asString();
    return text && !text->empty();
}

}  // namespace

// The functions that build lists from the kKRPerson constants call this first, so that the
// constants are read only after KRInitialize has run. The static guard makes repeated calls cheap.
void KRPersonAdditions::initializeKinrollProperties() {
    static base::Once once;
    once.callOnce([] { KRInitialize(); });
}

KRPropertyList KRPersonAdditions::copyDefaultDisplayedProperties() {
    initializeKinrollProperties();
    return {kKRPersonPhoneProperty,         kKRPersonEmailProperty,
            kKRPersonSoundProperty,         kKRPersonURLProperty,
            kKRPersonAddressProperty,       kKRPersonBirthdayProperty,
            kKRPersonDateProperty,          kKRPersonRelatedNamesProperty,
            kKRPersonSocialProfileProperty, kKRPersonInstantMessageProperty,
            kKRPersonNoteProperty};
}

// These are the last six entries of copyDefaultDisplayedProperties, in the same order; phone,
// email, sound, URL and address are the ones left out.
KRPropertyList KRPersonAdditions::copyOptionalProperties() {
    initializeKinrollProperties();
    return {kKRPersonBirthdayProperty,      kKRPersonDateProperty,           kKRPersonRelatedNamesProperty,
            kKRPersonSocialProfileProperty, kKRPersonInstantMessageProperty, kKRPersonNoteProperty};
}

KRPropertyList KRPersonAdditions::copyNamePropertiesWithCurrentNameFormat() {
    initializeKinrollProperties();
    // With no record given, the general name format decides. A value other than 0 puts the last
    // name before the first and middle names. Both lists hold the same eleven properties, so the
    // format changes only their order and never the answer of isNameProperty.
    if (KRPersonGetCompositeNameFormatForRecord(nullptr) != 0)
        return {kKRPersonPrefixProperty,     kKRPersonLastNameProperty,          kKRPersonLastNamePhoneticProperty,
                kKRPersonFirstNameProperty,  kKRPersonFirstNamePhoneticProperty, kKRPersonMiddleNameProperty,
                kKRPersonSuffixProperty,     kKRPersonNicknameProperty,          kKRPersonJobTitleProperty,
                kKRPersonDepartmentProperty, kKRPersonOrganizationProperty};
    return {kKRPersonPrefixProperty,     kKRPersonFirstNameProperty,   kKRPersonFirstNamePhoneticProperty,
            kKRPersonMiddleNameProperty, kKRPersonLastNameProperty,    kKRPersonLastNamePhoneticProperty,
            kKRPersonSuffixProperty,     kKRPersonNicknameProperty,    kKRPersonJobTitleProperty,
            kKRPersonDepartmentProperty, kKRPersonOrganizationProperty};
}

bool KRPersonAdditions::shouldShowPhoneticNamesByDefault() {
    static base::OnceValue<bool> answer;
    // The property list is read on the first call and the answer kept from then on. A missing
    // file, a missing key or a level of the wrong type gives false, and so does a flag stored as
    // the number 1, since only a real boolean is accepted.
    return answer.get([] {
        std::optional<std::filesystem::path> path = KRKinrollUIBundle()->pathForResource_ofType("KRCardDisplay", "plist");
        if (!path) return false;
        std::optional<base::Value> contents = base::PropertyList::readFile(*path);
        const base::Dictionary* root = contents ? contents->asDictionary() : nullptr;
        const base::Value* localizable = root ? root->find("_LOCALIZABLE_") : nullptr;
        const base::Dictionary* settings = localizable ? localizable->asDictionary() : nullptr;
        const base::Value* flag = settings ? settings->find("ShouldShowPhoneticNamesByDefault") : nullptr;
        return flag && flag->isBoolean() && flag->boolOr(false);
    });
}

KRPropertyList KRPersonAdditions::copyOptionalNameProperties() {
    initializeKinrollProperties();
    // Phonetic names shown by default are not optional, so they drop out and six properties remain
    // instead of eight. While editing, copyNamePropertiesForEditing then lists them whether or not
    // they have a value.
    if (shouldShowPhoneticNamesByDefault())
        return {kKRPersonPrefixProperty,   kKRPersonMiddleNameProperty, kKRPersonSuffixProperty,
                kKRPersonNicknameProperty, kKRPersonJobTitleProperty,   kKRPersonDepartmentProperty};
    return {kKRPersonPrefixProperty,           kKRPersonFirstNamePhoneticProperty,
            kKRPersonLastNamePhoneticProperty, kKRPersonMiddleNameProperty,
            kKRPersonSuffixProperty,           kKRPersonNicknameProperty,
            kKRPersonJobTitleProperty,         kKRPersonDepartmentProperty};
}

KRPropertyList KRPersonAdditions::copyOptionalJobProperties() {
    initializeKinrollProperties();
    return {kKRPersonJobTitleProperty, kKRPersonDepartmentProperty};
}

KRPropertyList KRPersonAdditions::copyOptionalNameAffixProperties() {
    // Leaves prefix, middle name, suffix and nickname, plus the two phonetic names when they are
    // optional.
    return copyProperties_excludingProperties(copyOptionalNameProperties(), copyOptionalJobProperties());
}

KRPropertyList KRPersonAdditions::copyAllProperties() {
    initializeKinrollProperties();
    return KRPersonCreateArrayOfAllPropertyIDs();
}

// Keeps the order of the first list, and any duplicates in it. Excluded properties that do not
// occur there have no effect.
KRPropertyList KRPersonAdditions::copyProperties_excludingProperties(const KRPropertyList& properties,
                                                                     const KRPropertyList& excluded) {
    KRPropertyList result;
    for (KRPropertyID property : properties)
        if (!contains(excluded, property)) result.push_back(property);
    return result;
}

bool KRPersonAdditions::isNameProperty(KRPropertyID property) {
    return contains(copyNamePropertiesWithCurrentNameFormat(), property);
}

// Picks name properties by whether the people have a value for them. With people given but empty,
// editing yields just the candidates that are not optional, and viewing yields an empty list; no
// people at all yields none.
std::optional<KRPropertyList> KRPersonAdditions::copyNamePropertiesForEditing_includeRequiredNameProperties_people(
    bool editing, bool includeRequired, const std::optional<std::vector<base::Ref<KRUIPerson>>>& people) {
    if (!people) return std::nullopt;
    const KRPropertyList candidates =
        includeRequired ? copyNamePropertiesWithCurrentNameFormat() : copyOptionalNameProperties();
    KRPropertyList result;
    for (KRPropertyID candidate : candidates) {
        // First name, last name and organization are listed while editing even when filled in.
        // This matters only with includeRequired, as otherwise the candidates are all optional.
        if (editing && !isOptionalNameProperty(candidate)) {
            result.push_back(candidate);
            continue;
        }
        for (const base::Ref<KRUIPerson>& person : *people) {
            const bool hasValue = !person->copyPropertyValue(candidate).isAbsent();
            // When viewing, one person with a value is enough; when editing, one person without it
            // is enough. If A has a prefix and B has none, the prefix is listed either way. If
            // both have one, it is listed for viewing but not for editing.
            if (editing == hasValue) {
                result.push_back(candidate);
                // Stops at the first person who matches, so a candidate is listed once however
                // many people match.
                break;
            }
        }
    }
    return result;
}

std::optional<KRPropertyList> KRPersonAdditions::copyNamePropertiesForEditing_includeRequiredNameProperties_person(
    bool editing, bool includeRequired, KRUIPerson* person) {
    if (!person) return std::nullopt;
    return copyNamePropertiesForEditing_includeRequiredNameProperties_people(
        editing, includeRequired, std::vector<base::Ref<KRUIPerson>>{base::Ref<KRUIPerson>(*person)});
}

std::optional<KRPropertyList> KRPersonAdditions::copyNamePropertiesForEditing_person(bool editing, KRUIPerson* person) {
    return copyNamePropertiesForEditing_includeRequiredNameProperties_person(editing, true, person);
}

// Fills gaps only. From "Ann" "Lee" to a record with first name "Anna" and an empty last name,
// "Anna" stays and the last name becomes "Lee".
void KRPersonAdditions::cloneNamePropertiesFromPerson_toPerson(KRRecordRef from, KRRecordRef to) {
    if (!from || !to) return;
    for (KRPropertyID property : copyNamePropertiesWithCurrentNameFormat()) {
        const base::Value value = KRRecordCopyValueUnfiltered(from, property);
        if (!hasNonEmptyString(value)) continue;
        if (hasNonEmptyString(KRRecordCopyValueUnfiltered(to, property))) continue;
        KRRecordSetValue(to, property, value);
    }
}

void KRPersonAdditions::person_allowsLabels_customLabels_forProperty(KRRecordRef person, bool* allowsLabels,
                                                                     bool* allowsCustomLabels, KRPropertyID property) {
    // Both answers stay true unless a policy says otherwise: with no person, no source, no policy
    // or no label list for the property, every label is allowed.
    bool labels = true;
    bool custom = true;
    if (person) {
        // The source is held for the whole block because the policy is obtained from it.
        base::RefPtr<KRRecord> source = KRPersonCopySource(person);
        KRPolicyRef policy = source ? KRSourceGetPolicy(source.get()) : nullptr;
        if (policy) {
            if (std::optional<base::Dictionary> supported =
                    KRPolicyCopySupportedLabelsForProperty(policy, kKRPersonType, property)) {
                // A label list, even an empty one, rules out custom labels. An empty list rules
                // out labels altogether, while one with entries still allows those.
                custom = false;
                labels = !supported->empty();
            }
        }
    }
    // Either pointer may be null when the caller wants just one of the answers.
    if (allowsLabels) *allowsLabels = labels;
    if (allowsCustomLabels) *allowsCustomLabels = custom;
}

// No list gives no array, while an empty list gives an empty array; the reverse conversion keeps
// the same distinction.
std::optional<base::Array> KRPersonAdditions::arrayByWrappingIntegersInCFArray(
    const std::optional<KRPropertyList>& integers) {
    if (!integers) return std::nullopt;
    base::Array numbers;
    for (KRPropertyID value : *integers) numbers.emplace_back(int64_t(value));
    return numbers;
}

std::optional<KRPropertyList> KRPersonAdditions::newCFArrayByUnwrappingIntegersInArray(
    const std::optional<base::Array>& numbers) {
    if (!numbers) return std::nullopt;
    KRPropertyList integers;
    for (const base::Value& value : *numbers)
        if (std::optional<int64_t> n = value.asInteger()) integers.push_back(KRPropertyID(*n));
    return integers;
}

// Tries a text written for this one property first, then a general format filled with the
// property's localized name. For the format key "Add" and a property named "Phone", the first
// lookup is "Add Phone" and the second "Add".
std::string KRCCopyLocalizedStringForPropertyWithFormatKey(std::string_view formatKey, KRPropertyID property) {
    base::Ref<base::Bundle> bundle = KRKinrollUIBundle();
    const std::string specificKey = base::format("%@ %@", formatKey, KRPersonNameForProperty(property));
    // A marker no table entry holds tells "missing" from an entry of any text.
    static constexpr std::string_view kMissing = "\x01missing\x01";
    const std::string specific = bundle->localizedStringForKey_value_table(specificKey, kMissing, "KR");
    // An entry that exists but is empty is returned as it stands, without falling back to the
    // general format.
    if (specific != kMissing) return specific;
    // If the general entry is missing too, the format is empty and so is the result. A property
    // without a localized name is filled in as empty text.
    const std::string format = bundle->localizedStringForKey_value_table(formatKey, "", "KR");
    return base::format(format, KRPersonCopyLocalizedPropertyName(property).value_or(""));
}

/*
 * Holds one constant table of property metadata and answers type, name and listing questions from
 * it, and also turns labels into display text. Lookups that go through propertyInfo accept only
 * properties of the given record type, while the localized names search the whole table. Localized
 * text for properties and labels comes from kr_detail::localizedString, which is given a key and a
 * text to fall back on.
 */
#include "ContactsDatabase/KRProperties.h"

#include "ContactsDatabase/KRStringTable.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>

namespace kr_detail {
namespace {
// The order of the entries is the order in which property lists are returned. The name is both the
// fixed English name and the end of the string table key, so changing one changes both. An entry
// marked false is left out of the lists but can still be looked up.
constexpr std::array kProperties = {
    PropertyInfo{kKRPersonFirstNameProperty, kKRPersonType, kKRStringPropertyType, "First", true},
    PropertyInfo{kKRPersonLastNameProperty, kKRPersonType, kKRStringPropertyType, "Last", true},
    PropertyInfo{kKRPersonMiddleNameProperty, kKRPersonType, kKRStringPropertyType, "Middle", true},
    PropertyInfo{kKRPersonPrefixProperty, kKRPersonType, kKRStringPropertyType, "Prefix", true},
    PropertyInfo{kKRPersonSuffixProperty, kKRPersonType, kKRStringPropertyType, "Suffix", true},
    PropertyInfo{kKRPersonNicknameProperty, kKRPersonType, kKRStringPropertyType, "Nickname", true},
    PropertyInfo{kKRPersonFirstNamePhoneticProperty, kKRPersonType, kKRStringPropertyType, "FirstPhonetic", true},
    PropertyInfo{kKRPersonLastNamePhoneticProperty, kKRPersonType, kKRStringPropertyType, "LastPhonetic", true},
    PropertyInfo{kKRPersonMiddleNamePhoneticProperty, kKRPersonType, kKRStringPropertyType, "MiddlePhonetic", true},
    PropertyInfo{kKRPersonOrganizationProperty, kKRPersonType, kKRStringPropertyType, "Organization", true},
    PropertyInfo{kKRPersonDepartmentProperty, kKRPersonType, kKRStringPropertyType, "Department", true},
    PropertyInfo{kKRPersonJobTitleProperty, kKRPersonType, kKRStringPropertyType, "JobTitle", true},
    PropertyInfo{kKRPersonBirthdayProperty, kKRPersonType, kKRDateTimePropertyType, "Birthday", true},
    PropertyInfo{kKRPersonNoteProperty, kKRPersonType, kKRStringPropertyType, "Note", true},
    PropertyInfo{kKRPersonKindProperty, kKRPersonType, kKRIntegerPropertyType, "Kind", true},
    PropertyInfo{kKRPersonLinkProperty, kKRPersonType, kKRIntegerPropertyType, "Link", false},
    PropertyInfo{kKRPersonFirstSortSectionProperty, kKRPersonType, kKRStringPropertyType, "FirstSortSection", false},
    PropertyInfo{kKRPersonLastSortSectionProperty, kKRPersonType, kKRStringPropertyType, "LastSortSection", false},
    PropertyInfo{kKRPersonPhoneProperty, kKRPersonType, kKRMultiStringPropertyType, "Phone", true},
    PropertyInfo{kKRPersonEmailProperty, kKRPersonType, kKRMultiStringPropertyType, "Email", true},
    PropertyInfo{kKRPersonURLProperty, kKRPersonType, kKRMultiStringPropertyType, "URL", true},
    PropertyInfo{kKRPersonRelatedNamesProperty, kKRPersonType, kKRMultiStringPropertyType, "RelatedNames", true},
    PropertyInfo{kKRPersonDateProperty, kKRPersonType, kKRMultiDateTimePropertyType, "Date", true},
    PropertyInfo{kKRPersonAddressProperty, kKRPersonType, kKRMultiDictionaryPropertyType, "Address", true},
    PropertyInfo{kKRPersonInstantMessageProperty, kKRPersonType, kKRMultiDictionaryPropertyType, "InstantMessage", true},
    PropertyInfo{kKRPersonSocialProfileProperty, kKRPersonType, kKRMultiDictionaryPropertyType, "SocialProfile", true},
    PropertyInfo{kKRPersonContentExtensionsProperty, kKRPersonType, kKRMultiStringPropertyType, "ContentExtensions",
                 true},
    PropertyInfo{kKRPersonSoundProperty, kKRPersonType, kKRMultiStringPropertyType, "Sound", false},
    PropertyInfo{kKRGroupNameProperty, kKRGroupType, kKRStringPropertyType, "GroupName", true},
    PropertyInfo{kKRSourceNameProperty, kKRSourceType, kKRStringPropertyType, "SourceName", true},
    PropertyInfo{kKRSourceTypeProperty, kKRSourceType, kKRIntegerPropertyType, "SourceType", true},
    PropertyInfo{kKRSourceEnabledProperty, kKRSourceType, kKRIntegerPropertyType, "SourceEnabled", true},
};

// Searches by identifier alone, so identifiers must be unique across record types. A repeated one
// would be hidden by the first, and propertyInfo would then find nothing for the second record
// type. The pointer leads into the constant table and stays valid.
const PropertyInfo* findProperty(KRPropertyID property) {
    for (const PropertyInfo& info : kProperties)
        if (info.property == property) return &info;
    return nullptr;
}
}  // namespace

const PropertyInfo* propertyInfo(KRRecordType recordType, KRPropertyID property) {
    const PropertyInfo* info = findProperty(property);
    // A known property of another record type counts as unknown: the group name asked for as a
    // person property gives nullptr.
    return info && info->recordType == recordType ? info : nullptr;
}
}  // namespace kr_detail

using kr_detail::propertyInfo;

KRPropertyType KRPersonGetTypeOfProperty(KRPropertyID property) {
    const auto* info = propertyInfo(kKRPersonType, property);
    return info ? info->type : kKRInvalidPropertyType;
}

std::string_view KRPersonNameForProperty(KRPropertyID property) {
    const auto* info = propertyInfo(kKRPersonType, property);
    // The view points at a string literal in the table, so callers may keep it.
    return info ? info->name : std::string_view();
}

std::optional<std::string> KRPersonCopyLocalizedPropertyName(KRPropertyID property) {
    // Searches all record types, so group and source properties have a localized name here
    // although KRPersonNameForProperty gives them an empty one.
    const auto* info = kr_detail::findProperty(property);
    if (!info) return std::nullopt;
    // The phone property looks up "PROPERTY_Phone" and passes "Phone" as the fallback.
    std::string key = "PROPERTY_" + std::string(info->name);
    return kr_detail::localizedString(key, info->name);
}

std::optional<std::string> KRPersonCopyLocalizedLowercasePropertyName(KRPropertyID property) {
    std::optional<std::string> name = KRPersonCopyLocalizedPropertyName(property);
    if (!name) return name;
    std::string lower;
    // The fixed English locale keeps the result the same for every user; Turkish rules, for
    // example, would turn "I" into a dotless letter. Going through UnicodeString lowers accented
    // and non-Latin letters as well, which a bytewise conversion of UTF-8 could not do.
    icu::UnicodeString::fromUTF8(*name).toLower(icu::Locale::getEnglish()).toUTF8String(lower);
    return lower;
}

std::vector<KRPropertyID> KRPersonCreateArrayOfAllPropertyIDs() {
    return KRPersonCopyPropertyIDsExcludingPropertyIDs({});
}

std::vector<KRPropertyID> KRPersonCopyPropertyIDsExcludingPropertyIDs(const std::vector<KRPropertyID>& excluded) {
    std::vector<KRPropertyID> ids;
    for (const auto& info : kr_detail::kProperties) {
        // Leaves out group and source properties and the entries marked as not writable: link,
        // both sort sections and sound.
        if (info.recordType != kKRPersonType || !info.writable) continue;
        // Excluded identifiers that are unknown or repeated do no harm, as they are only compared
        // with table entries.
        if (std::find(excluded.begin(), excluded.end(), info.property) != excluded.end()) continue;
        ids.push_back(info.property);
    }
    return ids;
}

bool KRLabelIsBuiltIn(std::string_view label) {
    // These two labels are built in but carry no markers, so they are compared whole.
    if (label == kKRPersonPhoneHandixLabel || label == kKRPersonEmailNubiloLabel) return true;
    // The markers take four characters at each end, so more than 8 means at least one character
    // between them. "_$!<>!$_" has exactly 8 and counts as a custom label. Checking the size first
    // also keeps the last substr from starting before the text.
    return label.size() > 8 && label.substr(0, 4) == "_$!<" && label.substr(label.size() - 4) == ">!$_";
}

std::optional<std::string> KRKinrollCopyLocalizedLabel(std::optional<std::string_view> label) {
    if (!label) return std::nullopt;
    // An empty label is not built in, so it comes back as an empty string, unlike a missing label,
    // which gives nothing.
    if (!KRLabelIsBuiltIn(*label)) return std::string(*label);
    // A built-in form the table does not know reads as its inner name.
    std::string_view fallback = *label;
    // Only marked labels are cut; the two plain ones keep their whole text as fallback.
    // "_$!<Home>!$_" has 12 characters, so 4 are taken from position 4: "Home". The subtraction
    // cannot wrap, because KRLabelIsBuiltIn has already required more than 8 characters.
    if (label->substr(0, 4) == "_$!<") fallback = label->substr(4, label->size() - 8);
    return kr_detail::localizedString(*label, fallback);
}

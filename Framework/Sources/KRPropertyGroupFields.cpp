// What the field views of a property group's rows show: the label column,
// each field's text, placeholder and keyboard settings, the edit layout and
// country of postal addresses, and the services of instant messages and
// social profiles.

#include "KRPropertyGroup.h"

#include "KRAddressFormatting.h"
#include "KRFrameworkBundles.h"
#include "KRItemLabelPicker.h"
#include "KRKeyboardSettings.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "ContactsDatabase/KRAddressFormat.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "ContactsDatabase/KRProperties.h"

#include <set>

namespace {
// Looks up a text in a dictionary value. Null covers three cases: the value is no dictionary, the
// key is missing, or the entry is not a string. The pointer leads into the value, so the value has
// to stay alive while the text is read.
const std::string* stringEntry(const base::Value& value, std::string_view key) {
    const base::Dictionary* dictionary = value.asDictionary();
    const base::Value* entry = dictionary ? dictionary->find(key) : nullptr;
    return entry ? entry->asString() : nullptr;
}
// Copies the text, which lets callers pass a pointer into a temporary value: the copy is made
// before that temporary ends with the full expression.
std::optional<std::string> optionalString(const std::string* text) {
    return text ? std::optional<std::string>(*text) : std::nullopt;
}
}  // namespace

// Without a style provider the texts are the database's own.
std::optional<std::string> KRPropertyGroup::localizedLabel(const std::optional<std::string>& label) const {
    // A style provider, when there is one, decides alone; its answer is returned even if it has no
    // text.
    if (KRStyleProviderProtocol* provider = styleProvider()) return provider->copyLocalizedLabel(label);
    return KRKinrollCopyLocalizedLabel(label ? std::optional<std::string_view>(*label) : std::nullopt);
}

// Labels as shown.

std::optional<std::string> KRPropertyGroup::localizedPropertyLabelAtIndex(int64_t index) {
    // The label of the new item may be asked for only while adding is allowed. The call can also
    // store a default label, so it is more than a read.
    if (index == kKRPropertyGroupNewItemIndex)
        KR_ASSERT(allowsAdding(),
                  "Tried to access preinserted property label in property group when adding was disallowed.");
    std::optional<std::string> label = propertyLabelAtIndex(index);
    // A new value without a label takes the best default of the label picker. It is stored as well
    // as shown, so the item added later carries the label the user saw.
    if (!label && isMultiValue() && index == kKRPropertyGroupNewItemIndex) {
        int64_t best = kKRPropertyGroupNotFound;
        auto labels = KRItemLabelPicker::defaultLabelsForPropertyGroup_index_kinroll_outBestLabelIndex_forceIncludeLabels(
            this, kKRPropertyGroupNewItemIndex, nullptr, &best, std::nullopt);
        // The best index stays at the not-found constant if the picker names none, and the range
        // check then leaves the label unset.
        if (labels && best >= 0 && best < int64_t(labels->size())) {
            label = (*labels)[size_t(best)];
            // Choosing the label the new value starts with is no edit.
            _setPropertyLabel_atIndex_markChanged(label, kKRPropertyGroupNewItemIndex, false);
        }
    }
    // Without any label, as with single-value properties, the column shows the name of the
    // property instead.
    if (label) return localizedLabel(label);
    if (KRStyleProviderProtocol* provider = styleProvider())
        return provider->copyLocalizedPropertyName_lowercase(m_property, true);
    return KRPersonCopyLocalizedLowercasePropertyName(m_property);
}

bool KRPropertyGroup::shouldDisambiguateNotes() const {
    KR_ASSERT(m_property == kKRPersonNoteProperty, "require note property");
    // The source is named when the provider asks for it and there are at least two notes; a lone
    // note needs no telling apart.
    return styleProvider() && styleProvider()->cardNotesLabelIncludesSource() && itemCount() >= 2;
}

std::optional<std::string> KRPropertyGroup::labelTextForInfo(const base::Dictionary& info) {
    const int64_t index = indexFromInfo(info);
    if (m_property == kKRPersonNoteProperty && shouldDisambiguateNotes()) {
        if (isRealIndex(index)) {
            // A source can be named when exactly one card carries the note. A note shared by
            // several has no single source and falls back to the ordinary label.
            std::vector<KRRecordInfo> carriers = allRecordInfosAtIndex(index);
            if (carriers.size() == 1) {
                std::string text = base::format(KRLocalizedFrameworkString("LINKED_NOTES_LABEL_WITH_SOURCE"),
                                                carriers.front().person->primarySourceName());
                if (!text.empty()) return text;
            }
        }
        return localizedPropertyLabelAtIndex(index);
    }
    if (m_property == kKRPersonSocialProfileProperty) {
        // The service points into the value, which must outlive it.
        const base::Value value = propertyValueForInfo(info);
        const std::string* service = stringEntry(value, kKRPersonSocialProfileServiceKey);
        if (!service) return localizedPropertyLabelAtIndex(index);
        // The lookup key is built from the service: "chat" gives "chat SERVICE_NAME". Getting the
        // key itself back means there is no translation, and the service is then shown as stored.
        const std::string key = *service + " SERVICE_NAME";
        auto text = localizedLabel(key);
        if (!text || *text == key) return *service;
        return text;
    }
    return localizedPropertyLabelAtIndex(index);
}

// Field texts.

base::Value KRPropertyGroup::valueForKey_info(std::string_view key, const base::Dictionary& info) {
    // Delivers the text of one field. An absent or null entry comes back as no value, so field
    // views have a single case for empty.
    if (isSound()) return alertValueForInfo(info);
    const base::Value value = propertyValueForInfo(info);
    if (valueType() != kKRDictionaryPropertyType) {
        // The number is formatted for display only; the stored text is not changed. Text that
        // yields no number is shown as it is.
        if (m_property == kKRPersonPhoneProperty)
            if (const std::string* text = value.asString())
                if (std::string shown = KRPhoneFormatting::krCopyPhoneNumberFromString(*text); !shown.empty())
                    return base::Value(shown);
        return value.isNull() ? base::Value() : value;
    }
    const base::Dictionary* dictionary = value.asDictionary();
    if (!dictionary) return {};
    // An address can carry a country code without a name, for instance after a change of country
    // that left the name out. The name is then derived from the code.
    if (m_property == kKRPersonAddressProperty && key == kKRPersonAddressCountryKey &&
        !dictionary->contains(kKRPersonAddressCountryKey))
        if (const std::string* code = stringEntry(value, kKRPersonAddressCountryCodeKey)) {
            // The country's name becomes part of the value, as if it had
            // always been there: reading is no edit.
            std::string name = localizedCountryNameForCountryCode(*code);
            // Works on a copy, because the original value is needed to recognise the entries that
            // are to be replaced.
            base::Dictionary named = *dictionary;
            named.set(std::string(kKRPersonAddressCountryKey), base::Value(name));
            replaceValueQuietly(value, base::Value(std::move(named)), indexFromInfo(info));
            return base::Value(name);
        }
    const base::Value& entry = dictionary->get(key);
    // Shows the short name of the service while the value keeps the full one. Writing this text
    // back would therefore not be the same as leaving the field alone.
    if (m_property == kKRPersonInstantMessageProperty && key == kKRPersonInstantMessageServiceKey)
        if (const std::string* service = entry.asString())
            return base::Value(shortServiceForService(*service).value_or(""));
    return entry.isNull() ? base::Value() : entry;
}

std::string KRPropertyGroup::placeholderTextForKey_info(std::string_view key, const base::Dictionary& info) const {
    switch (m_property) {
    case kKRPersonNoteProperty: return KRLocalizedFrameworkString("ADD_NOTES_PLACEHOLDER");
    case kKRPersonAddressProperty: {
        // Address placeholders come from the edit layout, so the same field can have a different
        // text in another country. A key the layout does not contain gives an empty text.
        auto part = linePartForKey(key, indexFromInfo(info), kKRAddressPartLocalizedPropertyKey);
        return part ? part->stringOr() : std::string();
    }
    case kKRPersonInstantMessageProperty:
    case kKRPersonSocialProfileProperty:
        // An empty key stands for the username field here.
        return KRKinrollCopyLocalizedLabel(key.empty() ? kKRPersonInstantMessageUsernameKey : key).value_or("");
    case kKRPersonRelatedNamesProperty: return KRLocalizedFrameworkString("RELATED_PEOPLE_PLACEHOLDER");
    default: return KRPersonCopyLocalizedPropertyName(m_property).value_or("");
    }
}

base::Dictionary KRPropertyGroup::keyboardSettingsForKey_info(std::string_view key, const base::Dictionary& info) const {
    if (m_property != kKRPersonAddressProperty) return KRKeyboardSettings::newKeyboardSettingsForProperty(m_property);
    // Address fields take their keyboard settings from the layout of the country as well. A field
    // without settings gets an empty dictionary.
    auto part = linePartForKey(key, indexFromInfo(info), kKRAddressPartKeyboardSettingsKey);
    return part && part->asDictionary() ? *part->asDictionary() : base::Dictionary();
}

// Postal addresses.

std::optional<base::Value> KRPropertyGroup::linePartForKey(std::string_view key, int64_t index,
                                                           std::string_view entry) const {
    // Building the layout fills a cache, which a const method could not do otherwise. The value
    // and the changed flag are not affected.
    auto lines = const_cast<KRPropertyGroup*>(this)->lineInfosAtIndex(index);
    if (!lines) return std::nullopt;
    for (const base::Value& line : *lines) {
        const base::Array* parts = line.asArray();
        if (!parts) continue;
        for (const base::Value& part : *parts) {
            const base::Dictionary* fields = part.asDictionary();
            // The layout is an array of lines, each an array of parts; a part names the key it
            // edits. Lines and parts of another type are skipped.
            if (!fields || fields->get(kKRAddressPartPropertyKey).stringOr() != key) continue;
            // The first matching part of a line counts; without the entry the next line is tried.
            if (const base::Value* found = fields->find(entry)) return *found;
            break;
        }
    }
    return std::nullopt;
}

std::string KRPropertyGroup::localizedCountryNameForCountryCode(std::string_view countryCode) {
    // The address format of the country names the label to translate. If the format, its entry or
    // the translation is missing, the text inviting the user to set a country is returned.
    if (const base::Dictionary* format = KRGetLocalizedAddressFormatDictionaryForCountryCode(countryCode))
        if (const std::string* country = format->get("COUNTRY").asString())
            if (auto name = KRKinrollCopyLocalizedLabel(*country)) return *name;
    return KRLocalizedFrameworkString("SET_COUNTRY");
}

std::optional<std::string> KRPropertyGroup::countryCodeAtIndex(int64_t index) const {
    KR_ASSERT(m_property == kKRPersonAddressProperty, "require address property");
    // No code is returned when the item has no address or its address has no code; the default
    // country is not filled in here.
    return optionalString(stringEntry(propertyValueAtIndex(index), kKRPersonAddressCountryCodeKey));
}

void KRPropertyGroup::_setCountryCode_atIndex_withCountryName(const std::optional<std::string>& countryCode,
                                                              int64_t index, bool withCountryName) {
    KR_ASSERT(m_property == kKRPersonAddressProperty, "require address property");
    // Choosing the same country again must stop here, or the item would count as changed and lose
    // fields when it is trimmed.
    if (!countryCode || countryCode == countryCodeAtIndex(index)) return;
    const base::Value current = propertyValueAtIndex(index);
    base::Dictionary address = current.asDictionary() ? *current.asDictionary() : base::Dictionary();
    // Either the name is renewed together with the code or it is removed. A name left over from
    // the previous country would contradict the code; a removed one is derived again by
    // valueForKey_info.
    if (withCountryName)
        address.set(std::string(kKRPersonAddressCountryKey),
                    base::Value(localizedCountryNameForCountryCode(*countryCode)));
    else address.remove(kKRPersonAddressCountryKey);
    address.set(std::string(kKRPersonAddressCountryCodeKey), base::Value(*countryCode));
    // Remembers the item itself rather than its index, which could shift when another item is
    // removed. trimValueForCountryCodeAtIndex looks it up here.
    if (KRRecordInfoDictionary* item = recordInfoDictionaryAtIndex(index))
        m_countryChangedItems.push_back(base::Ref<KRRecordInfoDictionary>(*item));
    // Storing the value also discards the cached layout, so the fields asked for next are those of
    // the new country.
    setPropertyValue_atIndex(base::Value(std::move(address)), index);
}

// Drops the fields that the layout of the address's country does not offer. Left in place, they
// would stay in the value without a row to edit them.
void KRPropertyGroup::trimValueForCountryCodeAtIndex(int64_t index) {
    KR_ASSERT(m_property == kKRPersonAddressProperty, "require address property");
    const KRRecordInfoDictionary* item = recordInfoDictionaryAtIndex(index);
    const bool countryChanged = item && std::any_of(m_countryChangedItems.begin(), m_countryChangedItems.end(),
                                                    [&](const auto& changed) { return changed.ptr() == item; });
    // An item whose country was not changed keeps such fields, since they came with the record.
    // The new item is trimmed in any case.
    if (!countryChanged && index != kKRPropertyGroupNewItemIndex) return;
    auto lines = lineInfosAtIndex(index);
    const base::Value current = propertyValueAtIndex(index);
    const base::Dictionary* address = current.asDictionary();
    if (!lines || !address) return;
    // The country code starts in the set because the layout need not have a field for it. Without
    // this, trimming could remove the very code that chose the layout.
    std::set<std::string, std::less<>> shown{std::string(kKRPersonAddressCountryCodeKey)};
    for (const base::Value& line : *lines)
        if (const base::Array* parts = line.asArray())
            for (const base::Value& part : *parts)
                if (const base::Dictionary* fields = part.asDictionary())
                    shown.insert(fields->get(kKRAddressPartPropertyKey).stringOr());
    base::Dictionary trimmed;
    // If the layout offers street and city, an address with street, city and state loses the state
    // and keeps the other two along with its country code.
    for (const auto& [key, entry] : *address)
        if (shown.count(key)) trimmed.set(key, entry);
    // The trimmed address is a subset with equal entries, so equal sizes mean that nothing was
    // dropped and no write is needed.
    if (trimmed.size() != address->size()) replaceValueQuietly(current, base::Value(std::move(trimmed)), index);
}

std::optional<base::Array> KRPropertyGroup::lineInfosAtIndex(int64_t index) {
    if (m_property != kKRPersonAddressProperty) return std::nullopt;
    // The layout is cached per index. setPropertyValue_atIndex discards it and
    // removeItemAtRow_whenEditing shifts it; code that moves items in another way has to keep the
    // map in step.
    if (auto cached = m_lineInfosByIndex.find(index); cached != m_lineInfosByIndex.end()) return cached->second;
    // Only the country goes into the request, as the layout is wanted and not the address text. An
    // address without a code gets the layout of the default country.
    base::Dictionary country{{std::string(kKRPersonAddressCountryCodeKey),
                              base::Value(countryCodeAtIndex(index).value_or(KRDefaultCountryCode()))}};
    base::Array lines;
    KRGetFormattedAddressInfoForAddressInfo(&country, nullptr, nullptr, &lines,
                                            kKRAddressFormatOptionEditFormat | kKRAddressFormatOptionGroupByLine |
                                                kKRAddressFormatOptionLayoutWeights);
    m_lineInfosByIndex.emplace(index, lines);
    return lines;
}

void KRPropertyGroup::replaceValueQuietly(const base::Value& from, const base::Value& to, int64_t index) {
    // Swaps a value without marking the group as changed, asking a policy or discarding the
    // layout. It suits adjustments that are not edits by the user.
    if (index == kKRPropertyGroupNewItemIndex) {
        m_preinsertedValue = to;
        return;
    }
    if (index == kKRPropertyGroupDeletedItemIndex) {
        m_valueForItemBeingDeleted = to;
        return;
    }
    const KRRecordInfoDictionary* item = recordInfoDictionaryAtIndex(index);
    if (!item) return;
    for (const KRRecordInfo& info : item->all()) {
        // Linked cards may hold different values in one item. Only entries equal to the old value
        // are replaced, so a card with a different one keeps it.
        if (!(entryOfRecordInfo(info).first == from)) continue;
        const CachedValue* cached = cachedValueForPerson(info.person.ptr());
        if (!isMultiValue()) {
            setCachedValue(*info.person, to);
            continue;
        }
        // Replaces one entry in a copy of the person's multi-value, found by identifier. Its label
        // and the other entries stay as they are.
        base::RefPtr<KRMultiValue> values = cached->value.asObjectOf<KRMultiValue>();
        base::Ref<KRMultiValue> copy = KRMultiValueCreateMutableCopy(values.get());
        KRMultiValueReplaceValueAtIndex(copy.ptr(), to, KRMultiValueGetIndexForIdentifier(copy.ptr(), info.identifier));
        setCachedValue(*info.person, base::Value(base::RefPtr<base::Object>(copy.ptr())));
    }
}

// Services.

std::optional<std::string> KRPropertyGroup::serviceAtIndex(int64_t index) const {
    // Meaningful for the two properties that have a service; other properties trip the assertion.
    // An item without a service gives no value.
    KR_ASSERT(m_property == kKRPersonInstantMessageProperty || m_property == kKRPersonSocialProfileProperty,
              "require instant message or social profile property");
    return optionalString(stringEntry(propertyValueAtIndex(index), kKRPersonInstantMessageServiceKey));
}

void KRPropertyGroup::setService_atIndex(const std::optional<std::string>& service, int64_t index) {
    // Choosing the current service again is no edit. Two absent services also compare equal.
    if (service == serviceAtIndex(index)) return;
    const base::Value current = propertyValueAtIndex(index);
    base::Dictionary value = current.asDictionary() ? *current.asDictionary() : base::Dictionary();
    if (service) value.set(std::string(kKRPersonInstantMessageServiceKey), base::Value(*service));
    else value.remove(kKRPersonInstantMessageServiceKey);
    // The URL of a profile follows from its service and user, so a change of service makes the old
    // one wrong. The new item is left out; its value is still being entered.
    if (m_property == kKRPersonSocialProfileProperty && index != kKRPropertyGroupNewItemIndex) {
        std::string user = value.get(kKRPersonSocialProfileUsernameKey).stringOr();
        // The username is preferred, and the user identifier serves when the username is empty.
        if (user.empty()) user = value.get(kKRPersonSocialProfileUserIdentifierKey).stringOr();
        auto url = service ? socialProfileURLForServiceAndUsername(*service, user) : std::nullopt;
        // If no URL can be formed, the old one is removed rather than left pointing to the
        // previous service.
        if (url) value.set(std::string(kKRPersonSocialProfileURLKey), base::Value(*url));
        else value.remove(kKRPersonSocialProfileURLKey);
    }
    setPropertyValue_atIndex(base::Value(std::move(value)), index);
}

std::optional<std::string> KRPropertyGroup::shortServiceForService(const std::optional<std::string>& service) const {
    if (!service) return std::nullopt;
    // The two properties have separate short names, told apart by the suffix: "chat" is looked up
    // as "chat SHORT_INSTANT_MESSAGE_SERVICE" for instant messages.
    const std::string key = *service + (m_property == kKRPersonSocialProfileProperty ? " SHORT_SOCIAL_PROFILE_SERVICE"
                                                                                     : " SHORT_INSTANT_MESSAGE_SERVICE");
    // Getting the key back means there is no short name, and the ordinary localized label of the
    // service is used.
    if (std::string text = KRLocalizedFrameworkString(key); text != key) return text;
    return localizedLabel(service);
}

// The data model of the property group: the person cache, the merge of the
// linked people into items, the reads and the row mapping of both modes.
// Editing and write-back are in KRPropertyGroupEditing.cpp, field texts,
// addresses and services in KRPropertyGroupFields.cpp.

#include "KRPropertyGroup.h"

#include "KRActionsController.h"
#include "KRAddressFormatting.h"
#include "KRCapabilitiesManager.h"
#include "KRDateFormatting.h"
#include "KRFrameworkBundles.h"
#include "KRInstantMessageServicePickerViewController.h"
#include "KRSocialProfileServicePickerViewController.h"

#include "Base/Assert.h"
#include "Base/Calendar.h"
#include "Base/Format.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "ContactsDatabase/KRProperties.h"

#include <algorithm>

namespace {

// Null equals nothing here, not even another null. Identity is tried first and spares the
// comparison by isEqual.
bool samePerson(const KRUIPerson* a, const KRUIPerson* b) { return a && b && (a == b || a->isEqual(b)); }

// Turns "\r\n" and a lone "\r" into "\n", so "a\r\nb\rc" becomes "a\nb\nc". It is applied to
// comparison keys only; the values themselves keep their line ends.
std::string withLineFeeds(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out.push_back(text[i]);
            continue;
        }
        out.push_back('\n');
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

KRRecordInfoDictionary::Lists listsFor(bool forceUseReadonly) {
    return forceUseReadonly ? KRRecordInfoDictionary::Lists::Readonly : KRRecordInfoDictionary::Lists::All;
}

// The pointer leads into the dictionary and is good only while that lives unchanged. A missing key
// and an entry that is not text both give null.
const std::string* stringEntry(const base::Dictionary& dictionary, std::string_view key) {
    const base::Value* value = dictionary.find(key);
    return value ? value->asString() : nullptr;
}

}  // namespace

// Writable infos come first, so callers that stop at the first match prefer a writable person over
// a read-only one.
std::vector<KRRecordInfo> KRRecordInfoDictionary::all() const {
    std::vector<KRRecordInfo> infos;
    if (writable) infos = *writable;
    if (readonly) infos.insert(infos.end(), readonly->begin(), readonly->end());
    return infos;
}

// Looks for the person in both lists, whatever the identifier. The merge relies on this to keep
// two equal values of one person as two items.
bool KRRecordInfoDictionary::holds(const KRUIPerson* person) const {
    for (const auto* list : {&writable, &readonly})
        if (*list)
            for (const KRRecordInfo& info : **list)
                if (samePerson(info.person.ptr(), person)) return true;
    return false;
}

base::Ref<KRPropertyGroup> KRPropertyGroup::initWithProperty_context(KRPropertyID property, int64_t context) {
    KR_ASSERT(property != -1, "expected valid property");
    return base::adoptRef(new KRPropertyGroup(property, context));
}

KRPropertyGroup::KRPropertyGroup(KRPropertyID property, int64_t context)
    : m_property(property), m_context(context),
      m_capabilitiesManager(&KRCapabilitiesManager::defaultCapabilitiesManager()) {
    // Read once, from the default manager; setCapabilitiesManager replaces the manager but does
    // not read this flag again.
    m_allowsVibrations = m_capabilitiesManager->hasVibratorCapability();
}

KRPropertyGroup::~KRPropertyGroup() = default;

void KRPropertyGroup::setDefaultPolicy(base::RefPtr<KRPolicy> policy) { m_defaultPolicy = std::move(policy); }

void KRPropertyGroup::setCapabilitiesManager(base::RefPtr<KRCapabilitiesManager> manager) {
    m_capabilitiesManager = std::move(manager);
}

bool KRPropertyGroup::isMultiValue() const { return (KRPersonGetTypeOfProperty(m_property) & kKRMultiValueMask) != 0; }

KRPropertyType KRPropertyGroup::valueType() const { return KRPersonGetTypeOfProperty(m_property) & ~kKRMultiValueMask; }

// The person's own policy goes before the group's default one. The result is null when neither
// exists.
KRPolicyRef KRPropertyGroup::policyForPerson(const KRUIPerson* person) const {
    KRPolicyRef own = person ? person->policy() : nullptr;
    return own ? own : m_defaultPolicy.get();
}

// Items and pseudo-items.

int64_t KRPropertyGroup::resolvedIndex(int64_t index) const {
    // Only the insertion pseudo-index is translated, and it becomes kKRPropertyGroupNotFound when
    // no insertion item exists. Other indexes pass through unchecked, so callers still test
    // isRealIndex.
    return index == kKRPropertyGroupInsertionItemIndex ? insertionIndex() : index;
}

// The group keeps ownership of what is returned. Real items are replaced by every reload, so the
// pointer must not be kept across one. An index that names no item gives null.
KRRecordInfoDictionary* KRPropertyGroup::recordInfoDictionaryAtIndex(int64_t index) const {
    if (index == kKRPropertyGroupNewItemIndex) return m_preinsertedRecordInfoDictionary.get();
    if (index == kKRPropertyGroupDeletedItemIndex) return m_recordInfoDictionaryForItemBeingDeleted.get();
    index = resolvedIndex(index);
    return isRealIndex(index) ? m_recordInfoDictionaries[size_t(index)].ptr() : nullptr;
}

int64_t KRPropertyGroup::insertionIndex() const {
    // The insertion item is recognised by identity in the list of items, not by a stored position,
    // so the answer stays right when items before it come or go.
    if (!m_insertionRecordInfoDictionary) return kKRPropertyGroupNotFound;
    for (size_t i = 0; i < m_recordInfoDictionaries.size(); ++i)
        if (m_recordInfoDictionaries[i].ptr() == m_insertionRecordInfoDictionary.get()) return int64_t(i);
    return kKRPropertyGroupNotFound;
}

// The person cache.

const KRPropertyGroup::CachedValue* KRPropertyGroup::cachedValueForPerson(const KRUIPerson* person) const {
    // Two passes: the very same object wins over one that is merely equal, and usually no isEqual
    // call is needed. Do not hold the result across setCachedValue, which may add or remove
    // entries.
    if (!person) return nullptr;
    for (const CachedValue& cached : m_valuesByPerson)
        if (cached.person.ptr() == person) return &cached;
    for (const CachedValue& cached : m_valuesByPerson)
        if (cached.person->isEqual(person)) return &cached;
    return nullptr;
}

void KRPropertyGroup::setCachedValue(const KRUIPerson& person, base::Value value) {
    auto found = std::find_if(m_valuesByPerson.begin(), m_valuesByPerson.end(),
                              [&](const CachedValue& cached) { return samePerson(cached.person.ptr(), &person); });
    // A none value removes the person's entry instead of storing an empty one, so having an entry
    // means having a value.
    if (value.isNone()) {
        if (found != m_valuesByPerson.end()) m_valuesByPerson.erase(found);
        return;
    }
    if (found == m_valuesByPerson.end()) {
        m_valuesByPerson.push_back({base::Ref<KRUIPerson>(const_cast<KRUIPerson&>(person)), std::move(value), {}});
        return;
    }
    found->value = std::move(value);
    // The positions were worked out from the multi-value just replaced; kept, they would point
    // entryOfRecordInfo at wrong or missing entries.
    found->positions.reset();
}

// The people whose working copies are read and written back: the linked
// people, then the preinserted person once it holds a working copy. (Going
// by the number of cache entries alone would leave out the preinserted person
// whenever some linked person has no value, and what the user added for it
// would never be written.)
std::vector<base::Ref<KRUIPerson>> KRPropertyGroup::_peopleInCache() const {
    std::vector<base::Ref<KRUIPerson>> list = people();
    if (KRUIPerson* extra = preinsertedPerson(); extra && cachedValueForPerson(extra)) {
        // The preinserted person may also be among the linked people; listing it twice would read
        // and merge its values twice.
        bool listed = std::any_of(list.begin(), list.end(),
                                  [&](const base::Ref<KRUIPerson>& p) { return samePerson(p.ptr(), extra); });
        if (!listed) list.push_back(base::Ref<KRUIPerson>(*extra));
    }
    return list;
}

std::pair<base::Value, std::optional<std::string>> KRPropertyGroup::entryOfRecordInfo(const KRRecordInfo& info) const {
    // Fetches what one record info stands for from the cache, not from the person. A single value
    // has no label. For a multi-value the identifier picks the entry, and -1 means that the person
    // has no entry yet, which gives an empty pair just as an unknown identifier does.
    const CachedValue* cached = cachedValueForPerson(info.person.ptr());
    if (!cached) return {};
    if (!isMultiValue()) return {cached->value, std::nullopt};
    if (info.identifier == -1) return {};
    base::RefPtr<KRMultiValue> values = cached->value.asObjectOf<KRMultiValue>();
    if (!values) return {};
    // The table from identifier to entry position is built at the first lookup and reused, so
    // reading all entries of a long multi-value does not search it from the start each time.
    // setCachedValue drops it with the old value.
    if (!cached->positions) {
        cached->positions.emplace();
        const auto& entries = values->entries();
        for (size_t i = 0; i < entries.size(); ++i) cached->positions->emplace(entries[i].identifier, i);
    }
    auto found = cached->positions->find(info.identifier);
    if (found == cached->positions->end()) return {};
    const KRMultiValue::Entry& entry = values->entries()[found->second];
    return {entry.value, entry.label};
}

void KRPropertyGroup::_clearAllCachedInfo() {
    m_valuesByPerson.clear();
    // Items and labels are parallel lists, index for index, so they are cleared together. The
    // insertion and new-item dictionaries are held apart and are not touched here.
    m_recordInfoDictionaries.clear();
    m_propertyLabels.clear();
    m_lineInfosByIndex.clear();
}

void KRPropertyGroup::_addValuesToCache() {
    // The sound property's working copies hold its alerts (KRPropertyGroupAlerts.cpp).
    if (isSound()) return _addAlertValuesToCache();
    // Right after a clear the preinserted person has no cache entry, so _peopleInCache gives the
    // linked people alone. A person whose value is absent gets no entry, and the merge then passes
    // over that person.
    for (const base::Ref<KRUIPerson>& person : _peopleInCache()) {
        base::Value value = person->copyPropertyValue(m_property);
        if (!value.isAbsent()) setCachedValue(*person, std::move(value));
    }
}

// Reload and merge.

void KRPropertyGroup::reloadFromModel() {
    // Rebuilds everything from the people: first the caches are emptied, then the values are read,
    // then merged into items, and last the new-item and insertion items are made. The order
    // matters, because the merge reads only the cache and the last step looks at the merged items.
    KRAbstractPropertyGroup::reloadFromModel();
    _clearAllCachedInfo();
    // Forgetting the old insertion item is what lets a pending insertion value or label count as
    // due again, so that _reloadPreinsertedStuff_insertionStuff appends a new item for it.
    m_insertionRecordInfoDictionary = nullptr;
    m_lastIndexWithAddedItem = kKRPropertyGroupNotFound;
    m_countryChangedItems.clear();
    _addValuesToCache();

    if (isSound()) _reloadAlertItems();
    else {
        const std::vector<base::Ref<KRUIPerson>> inCache = _peopleInCache();
        // Writable people are merged before read-only ones, each group keeping its order:
        // read-only R, writable A, writable B become A, B, R. Items and labels are thus settled by
        // writable people where there are any, and read-only people join them.
        std::vector<base::Ref<KRUIPerson>> sorted;
        for (int pass = 0; pass < 2; ++pass)
            for (const base::Ref<KRUIPerson>& person : inCache)
                if (person->isReadonly() == (pass == 1)) sorted.push_back(person);

        SeenValues seen;
        for (const base::Ref<KRUIPerson>& person : sorted) {
            const CachedValue* cached = cachedValueForPerson(person.ptr());
            // Without a cache entry there is nothing to merge, so a person lacking the property
            // yields no item.
            if (!cached) continue;
            if (!isMultiValue()) {
                _insertSingleValue(cached->value, std::nullopt, -1, person, inCache.size(), seen);
                continue;
            }
            base::RefPtr<KRMultiValue> values = cached->value.asObjectOf<KRMultiValue>();
            if (!values) continue;
            for (const KRMultiValue::Entry& entry : values->entries())
                _insertSingleValue(entry.value, entry.label, entry.identifier, person, inCache.size(), seen);
        }
        // When the people agree on a single value, the item is widened to every linked person,
        // including those without one. If A has the value and B has none, the merged item held A
        // alone; now writablePeopleAtIndex also names B, provided B is writable. With two or more
        // differing values each item keeps its own people.
        if (!isMultiValue() && itemCount() == 1) m_recordInfoDictionaries[0] = _recordInfoDictionaryWithAllPeople();
    }

    _reloadPreinsertedStuff_insertionStuff(true, true);
    // The new insertion item stands for people with no entry yet, so the kept value and label are
    // set on it again at the position it has now.
    if (int64_t at = insertionIndex(); at != kKRPropertyGroupNotFound) {
        setPropertyValue_atIndex(m_insertionValue, at);
        setPropertyLabel_atIndex(m_insertionLabel, at);
    }
}

base::Value KRPropertyGroup::_valueForCheckingExistenceOfPropertyValue(const base::Value& value,
                                                                       size_t peopleInCacheCount) const {
    // With a single person no merging across people can happen, and equal values of one person
    // become separate items anyway, so the raw value serves as the key. The keys are used for
    // comparing only and are never shown or stored.
    if (peopleInCacheCount < 2) return value;
    base::Value key = value;
    if (valueType() == kKRDateTimePropertyType) {
        auto normalized = KRDateByNormalizingToGMT(value.asDate());
        key = normalized ? base::Value(*normalized) : base::Value();
    } else if (m_property == kKRPersonPhoneProperty) {
        // Text without a digit normalises to nothing comparable: such values
        // are told apart by their text, not all merged into one.
        if (const std::string* text = value.asString())
            if (auto normalized = KRPhoneFormatting::krNormalizedPhoneNumberFromString(*text);
                normalized && !normalized->empty())
                key = base::Value(*normalized);
    } else if (m_property == kKRPersonAddressProperty) {
        // Addresses are compared by their displayed text, so two dictionaries that differ only in
        // entries the text leaves out count as the same address.
        auto text = _stringRepresentationOfPropertyValue(value);
        key = text ? base::Value(*text) : base::Value();
    }
    if (const std::string* text = key.asString()) key = base::Value(withLineFeeds(*text));
    // A value that yields no key is filed under the explicit null value, which gives the table of
    // seen keys a definite entry to look up.
    if (key.isNone()) key = base::Value::null();
    return key;
}

KRRecordInfo KRPropertyGroup::recordInfoForPerson(const base::Ref<KRUIPerson>& person,
                                                  KRMultiValueIdentifier identifier) const {
    KRRecordInfo info{person, identifier, nullptr};
    // The badge comes from the style provider, so without one the info simply carries no image.
    if (styleProvider() && person->isFromFacebook()) info.badgeImage = styleProvider()->cardCellFacebookBadge();
    return info;
}

// Either joins the person to an item that already shows an equal value or appends a new item. Say
// A has one number twice, as home and as work, and B has it as mobile. A's first makes item 0; A's
// second finds item 0 already holding A and makes item 1. B could join either and takes the last,
// item 1. If B is writable the item's label becomes mobile; if B is read-only it stays work.
void KRPropertyGroup::_insertSingleValue(const base::Value& value, const std::optional<std::string>& label,
                                         KRMultiValueIdentifier identifier, const base::Ref<KRUIPerson>& person,
                                         size_t peopleInCacheCount, SeenValues& seen) {
    if (value.isNone()) return;
    const base::Value key = _valueForCheckingExistenceOfPropertyValue(value, peopleInCacheCount);
    const bool readonly = person->isReadonly();

    std::vector<SeenPair>* pairs = nullptr;
    // An equal key is looked up first and equivalence is tried only when that fails. A fuzzy match
    // is a key that was entered in byKey together with fuzzyKeys, so the subscript finds its pairs
    // and does not create an empty list.
    if (auto found = seen.byKey.find(key); found != seen.byKey.end()) pairs = &found->second;
    else if (!seen.byKey.empty())
        if (const base::Value* match = _findFuzzyMatchingValue(key, seen)) pairs = &seen.byKey[*match];

    int64_t target = kKRPropertyGroupNotFound;
    if (pairs && label) {
        // The person joins the last item that does not hold it yet, and only
        // that item takes the person's label: relabelling every visited item
        // would show (and later write) this label on values of other people
        // that never carried it.
        SeenPair* joined = nullptr;
        for (SeenPair& pair : *pairs)
            if (!m_recordInfoDictionaries[size_t(pair.index)]->holds(person.ptr())) joined = &pair;
        if (joined) {
            target = joined->index;
            // A writable person's label replaces the item's, while a read-only person's only fills
            // a gap. The label is kept twice, in the seen pair for later people and in
            // m_propertyLabels for display, and both must change together.
            if (!joined->label || !readonly) {
                joined->label = label;
                m_propertyLabels[size_t(target)] = label;
            }
        }
    } else if (pairs) {
        KR_ASSERT(!pairs->empty(), "Should have at least one index/label pair.");
        // Without a label only the first item of this value is considered; if it already holds the
        // person, a new item is appended.
        int64_t first = pairs->front().index;
        if (!m_recordInfoDictionaries[size_t(first)]->holds(person.ptr())) target = first;
    }

    KRRecordInfo info = recordInfoForPerson(person, identifier);
    if (target != kKRPropertyGroupNotFound) {
        KRRecordInfoDictionary& dictionary = *m_recordInfoDictionaries[size_t(target)];
        auto& list = readonly ? dictionary.readonly : dictionary.writable;
        // A list is created only when someone goes into it. Whether it exists, not its size, later
        // decides if the item has a writable or a read-only row.
        if (!list) list.emplace();
        list->push_back(std::move(info));
        return;
    }

    // Taken before the item is appended, so it is the very position the new item will have.
    const int64_t index = itemCount();
    base::Ref<KRRecordInfoDictionary> dictionary = KRRecordInfoDictionary::make();
    (readonly ? dictionary->readonly : dictionary->writable).emplace(std::vector<KRRecordInfo>{std::move(info)});
    m_recordInfoDictionaries.push_back(std::move(dictionary));
    m_propertyLabels.push_back(label);
    // The value was seen before but the person could not join, so the new item is filed under the
    // key already there. A key that matched only by equivalence is not recorded itself; later
    // values are compared with the first one seen.
    if (pairs) {
        pairs->push_back({index, label});
        return;
    }
    seen.byKey.emplace(key, std::vector<SeenPair>{{index, label}});
    if (m_property == kKRPersonBirthdayProperty || m_property == kKRPersonSocialProfileProperty) {
        // The key goes in before indexSocialProfile runs, because that method takes the last
        // element of fuzzyKeys as the key's position.
        seen.fuzzyKeys.push_back(key);
        if (m_property == kKRPersonSocialProfileProperty) indexSocialProfile(key, seen);
    }
}

// The first key seen (in the order the keys were seen, so that a merge does
// not depend on how a table happens to order its keys) that is equivalent.
const base::Value* KRPropertyGroup::_findFuzzyMatchingValue(const base::Value& key, const SeenValues& seen) const {
    // Equivalence serves to bring different people together, so with fewer than two linked people
    // it is not tried.
    if (people().size() < 2) return nullptr;
    if (m_property == kKRPersonSocialProfileProperty) return _findEquivalentSocialProfile(key, seen);
    if (m_property != kKRPersonBirthdayProperty) return nullptr;
    // A single value: at most one key per person to look through.
    for (const base::Value& seenKey : seen.fuzzyKeys)
        if (_isBirthdayDate_equivalentTo(seenKey, key)) return &seenKey;
    return nullptr;
}

bool KRPropertyGroup::_isBirthdayDate_equivalentTo(const base::Value& a, const base::Value& b) {
    auto first = a.asDate(), second = b.asDate();
    if (!first || !second) return false;
    const base::Calendar calendar = base::Calendar::current();
    const base::DateComponents x = calendar.componentsFromDate(*first), y = calendar.componentsFromDate(*second);
    // The year is left out on purpose of the comparison: 5 March 1980 matches a yearless 5 March,
    // and also 5 March 1985. Which of the merged dates is shown is decided later by
    // _bestValueBetween_and.
    return x.day == y.day && x.month == y.month;
}

namespace {
// The pointers lead into the profile's dictionary, so the value must outlive them. Null means that
// the entry is missing or not text, and all four are null when the value is no dictionary.
struct ProfileParts {
    const std::string *url = nullptr, *service = nullptr, *user = nullptr, *identifier = nullptr;
};
ProfileParts profileParts(const base::Value& value) {
    ProfileParts parts;
    if (const base::Dictionary* profile = value.asDictionary()) {
        parts.url = stringEntry(*profile, kKRPersonSocialProfileURLKey);
        parts.service = stringEntry(*profile, kKRPersonSocialProfileServiceKey);
        parts.user = stringEntry(*profile, kKRPersonSocialProfileUsernameKey);
        parts.identifier = stringEntry(*profile, kKRPersonSocialProfileUserIdentifierKey);
    }
    return parts;
}
// One way of matching: a tag and the texts that must be equal.
std::string matchKey(char tag, const std::string& first, const std::string* second = nullptr) {
    std::string key(1, tag);
    key += first;
    // The zero byte separates the two texts; without it "ab" with "c" and "a" with "bc" would give
    // the same key.
    if (second) key.append(1, '\0').append(*second);
    return key;
}
}  // namespace

// Tags: 'a' address; 'u' service and user name, 'v' the same among keys
// without address; 'i' service and identifier, 'j' without address; 'k'
// service and identifier of keys without user name, 'l' those also without
// address. Every entry keeps the first position seen.
void KRPropertyGroup::indexSocialProfile(const base::Value& key, SeenValues& seen) {
    // Files the newest key under every way a later profile could match it, so that a search needs
    // a few lookups instead of a walk over all profiles. A key with service, user name and
    // identifier but no address goes under 'u', 'v', 'i' and 'j'; 'k' and 'l' stay out because it
    // has a user name.
    const ProfileParts p = profileParts(key);
    const size_t position = seen.fuzzyKeys.size() - 1;
    auto put = [&](std::string match) { seen.profilePositions.emplace(std::move(match), position); };
    if (p.url) put(matchKey('a', *p.url));
    if (!p.service) return;
    if (p.user) {
        put(matchKey('u', *p.service, p.user));
        if (!p.url) put(matchKey('v', *p.service, p.user));
    }
    if (p.identifier) {
        put(matchKey('i', *p.service, p.identifier));
        if (!p.url) put(matchKey('j', *p.service, p.identifier));
        if (!p.user) {
            put(matchKey('k', *p.service, p.identifier));
            if (!p.url) put(matchKey('l', *p.service, p.identifier));
        }
    }
}

const base::Value* KRPropertyGroup::_findEquivalentSocialProfile(const base::Value& key, const SeenValues& seen) {
    // Tries the ways in which the profile can match and keeps the earliest position. Take a
    // profile with address X, service S and user ann, after key 0 with address Y, S and ann, and
    // key 1 with S and ann but no address. 'a' finds nothing, 'v' finds key 1, and key 0 is passed
    // over because two differing addresses mean two profiles.
    const ProfileParts p = profileParts(key);
    // One past the last position stands for no match; any hit is smaller and wins through
    // std::min.
    size_t first = seen.fuzzyKeys.size();
    auto look = [&](char tag, const std::string* a, const std::string* b = nullptr) {
        if (!a) return;
        if (auto found = seen.profilePositions.find(matchKey(tag, *a, b)); found != seen.profilePositions.end())
            first = std::min(first, found->second);
    };
    // Two addresses decide alone; otherwise the service rule, against keys
    // without address when this one has an address.
    if (p.url) look('a', p.url);
    if (p.service) {
        if (p.user) {
            look(p.url ? 'v' : 'u', p.service, p.user);
            // The identifier is compared only with keys that lack a user name. Where both sides
            // have a user name, that alone decides for the service.
            if (p.identifier) look(p.url ? 'l' : 'k', p.service, p.identifier);
        } else if (p.identifier) {
            look(p.url ? 'j' : 'i', p.service, p.identifier);
        }
    }
    return first < seen.fuzzyKeys.size() ? &seen.fuzzyKeys[first] : nullptr;
}

base::Ref<KRRecordInfoDictionary> KRPropertyGroup::_recordInfoDictionaryWithAllPeople() const {
    base::Ref<KRRecordInfoDictionary> dictionary = KRRecordInfoDictionary::make();
    for (const base::Ref<KRUIPerson>& person : people()) {
        auto& list = person->isReadonly() ? dictionary->readonly : dictionary->writable;
        if (!list) list.emplace();
        // The infos carry -1 because a single value has no entries to identify; entryOfRecordInfo
        // answers single values before it looks at the identifier.
        list->push_back(recordInfoForPerson(person, -1));
    }
    return dictionary;
}

void KRPropertyGroup::_reloadPreinsertedStuff_insertionStuff(bool preinserted, bool insertion) {
    // An insertion is due when a value or label is waiting and no item has been made for it, so
    // calling this again does not append a second one.
    const bool insertionDue =
        (!m_insertionValue.isNone() || m_insertionLabel.has_value()) && !m_insertionRecordInfoDictionary;
    if (!preinserted && !(insertion && insertionDue)) return;

    // These are the people who may receive a new value: the linked ones that allow adding, in
    // their order, then the preinserted person. Their identifier is -1, as none of them has an
    // entry for it yet.
    std::vector<KRRecordInfo> adding;
    for (const base::Ref<KRUIPerson>& person : people())
        if (allowsAddingForPerson(person.ptr())) adding.push_back({person, -1, nullptr});
    if (KRUIPerson* extra = preinsertedPerson()) adding.push_back({base::Ref<KRUIPerson>(*extra), -1, nullptr});

    if (preinserted) {
        base::Ref<KRRecordInfoDictionary> dictionary = KRRecordInfoDictionary::make();
        // Copied, not moved, since the insertion item below may need the same list.
        dictionary->writable = adding;
        m_preinsertedRecordInfoDictionary = dictionary.ptr();
        m_preinsertedValue = base::Value();
        m_preinsertedLabel.reset();
        dropLineInfos(kKRPropertyGroupNewItemIndex);
        // Filling in a default service or country goes through the ordinary setters. The flag is
        // saved here and restored afterwards, so that the defaults do not count as changes to the
        // contact.
        const bool hadChanges = hasChanges();
        if (m_property == kKRPersonInstantMessageProperty && instantMessageServiceIsSupported()) {
            setService_atIndex(KRInstantMessageServicePickerViewController::defaultService(),
                               kKRPropertyGroupNewItemIndex);
        } else if (m_property == kKRPersonSocialProfileProperty) {
            // The service after the one of the last profile that uses a listed service.
            const std::vector<std::string>& services = KRSocialProfileServicePickerViewController::defaultServices();
            std::optional<std::string> service = KRSocialProfileServicePickerViewController::defaultService();
            // The last item with a listed service decides, and the list wraps round: with services
            // a, b, c and items a then c, the new row is offered a. Items with an unlisted service
            // or none are skipped, and if no item has a listed one the default service stays.
            for (int64_t i = 0; i < itemCount(); ++i) {
                auto current = serviceAtIndex(i);
                auto at = current ? std::find(services.begin(), services.end(), *current) : services.end();
                if (at != services.end()) service = services[size_t(at - services.begin() + 1) % services.size()];
            }
            setService_atIndex(service, kKRPropertyGroupNewItemIndex);
        } else if (m_property == kKRPersonAddressProperty) {
            _setCountryCode_atIndex_withCountryName(KRDefaultCountryCode(), kKRPropertyGroupNewItemIndex, false);
        }
        setHasChanges(hadChanges);
    }

    if (insertion && insertionDue) {
        base::Ref<KRRecordInfoDictionary> dictionary = KRRecordInfoDictionary::make();
        dictionary->writable = std::move(adding);
        // The same object is remembered here and appended to the items, which is how
        // insertionIndex finds it. Its label is pushed as well, to keep the two lists equally
        // long.
        m_insertionRecordInfoDictionary = dictionary.ptr();
        m_recordInfoDictionaries.push_back(std::move(dictionary));
        m_propertyLabels.push_back(m_insertionLabel);
    }
}

// Reads.

std::vector<KRRecordInfo> KRPropertyGroup::allRecordInfosAtIndex(int64_t index) const {
    const KRRecordInfoDictionary* dictionary = recordInfoDictionaryAtIndex(index);
    return dictionary ? dictionary->all() : std::vector<KRRecordInfo>{};
}

std::optional<std::vector<base::Ref<KRUIPerson>>> KRPropertyGroup::writablePeopleAtIndex(int64_t index) const {
    const KRRecordInfoDictionary* dictionary = recordInfoDictionaryAtIndex(index);
    // No value means that the item is missing or has no writable list, which differs from a
    // writable list that happens to be empty.
    if (!dictionary || !dictionary->writable) return std::nullopt;
    std::vector<base::Ref<KRUIPerson>> writable;
    for (const KRRecordInfo& info : *dictionary->writable) writable.push_back(info.person);
    return writable;
}

// Present beats missing; of two present values the one met later wins, except
// that a birthday without a year never replaces one with a year.
bool KRPropertyGroup::_bestValueBetween_and(const base::Value& best, const base::Value& candidate) const {
    if (candidate.isNone()) return false;
    if (best.isNone()) return true;
    if (m_property == kKRPersonBirthdayProperty) {
        auto yearless = [](const base::Value& v) {
            auto date = v.asDate();
            return date && KRDateIsYearless(*date, base::TimeZone::gmt());
        };
        // With 5 March 1980 as the best so far, a yearless 5 March is turned down; met in the
        // other order, the full date replaces the yearless one.
        if (yearless(candidate) && !yearless(best)) return false;
    }
    return true;
}

KRPropertyGroup::BestValue KRPropertyGroup::bestValueOfDictionary(const KRRecordInfoDictionary& dictionary,
                                                                  KRRecordInfoDictionary::Lists lists) const {
    using Lists = KRRecordInfoDictionary::Lists;
    // Walks the writable infos and then the read-only ones, reading each value from the cache. The
    // first present value with a label ends the search, so a labelled writable value keeps the
    // read-only list from being read. Single values have no labels, so both lists are walked to
    // the end and _bestValueBetween_and judges each value.
    BestValue best;
    auto walk = [&](const std::optional<std::vector<KRRecordInfo>>& list) {
        if (!list) return false;
        for (const KRRecordInfo& info : *list) {
            auto [value, label] = entryOfRecordInfo(info);
            if (value.isNone()) continue;
            if (_bestValueBetween_and(best.value, value)) {
                best.value = value;
                // Points into the dictionary's own list, so the result must be used before that
                // list changes.
                best.source = &info;
            }
            if (label) {
                best.label = std::move(label);
                return true;
            }
        }
        return false;
    };
    if (lists != Lists::Readonly && walk(dictionary.writable)) return best;
    if (lists != Lists::Writable) walk(dictionary.readonly);
    return best;
}

base::Value KRPropertyGroup::propertyValueAtIndex_forceUseReadonly(int64_t index, bool forceUseReadonly) const {
    // The two pseudo-items keep their values in members and are answered before the index is
    // resolved. The insertion index needs no case of its own, as it resolves to a real item. An
    // index out of range gives an empty value.
    if (index == kKRPropertyGroupDeletedItemIndex) return m_valueForItemBeingDeleted;
    if (index == kKRPropertyGroupNewItemIndex) {
        // The new row is made with a writable list only, so asking for its read-only value is a
        // caller's mistake.
        KR_ASSERT(!forceUseReadonly, "Should not be using readonly value for preinserted row.");
        return m_preinsertedValue;
    }
    index = resolvedIndex(index);
    if (!isRealIndex(index)) return {};
    return bestValueOfDictionary(*m_recordInfoDictionaries[size_t(index)], listsFor(forceUseReadonly)).value;
}

std::optional<std::string> KRPropertyGroup::stringValueAtIndex(int64_t index) const {
    return _stringRepresentationOfPropertyValue(propertyValueAtIndex(index));
}

std::optional<std::string> KRPropertyGroup::propertyLabelAtIndex_forceUseReadonly(int64_t index,
                                                                                  bool forceUseReadonly) const {
    if (index == kKRPropertyGroupDeletedItemIndex) return m_labelForItemBeingDeleted;
    if (index == kKRPropertyGroupNewItemIndex) return m_preinsertedLabel;
    index = resolvedIndex(index);
    if (!isRealIndex(index)) return std::nullopt;
    // The read-only row shows the label found among its own entries, while the usual answer is the
    // label the merge settled on for the whole item. The two can differ.
    if (forceUseReadonly)
        return bestValueOfDictionary(*m_recordInfoDictionaries[size_t(index)], KRRecordInfoDictionary::Lists::Readonly)
            .label;
    return m_propertyLabels[size_t(index)];
}

std::optional<std::string> KRPropertyGroup::actualPropertyLabelAtIndex_forPerson(int64_t index,
                                                                                 const KRUIPerson* person) const {
    // Gives the label this person's own entry carries, which may not be the item's: a read-only
    // person's mobile can sit in an item labelled work. Infos with identifier -1 are passed over
    // because they have no entry to read.
    if (index == kKRPropertyGroupDeletedItemIndex || index == kKRPropertyGroupNewItemIndex)
        return propertyLabelAtIndex(index);
    if (!isRealIndex(index) || !person) return std::nullopt;
    for (const KRRecordInfo& info : m_recordInfoDictionaries[size_t(index)]->all())
        if (info.identifier != -1 && samePerson(info.person.ptr(), person)) return entryOfRecordInfo(info).second;
    return std::nullopt;
}

void KRPropertyGroup::getAnyIdentifier_andPerson_atIndex(KRMultiValueIdentifier* outIdentifier,
                                                         base::RefPtr<KRUIPerson>* outPerson, int64_t index) const {
    const KRRecordInfoDictionary* dictionary = recordInfoDictionaryAtIndex(index);
    // The record info whose value the item shows, so that whatever acts on the
    // value acts on the entry that holds it.
    BestValue best = dictionary ? bestValueOfDictionary(*dictionary, KRRecordInfoDictionary::Lists::All) : BestValue{};
    // When the index names no item, or no person in it has a value, the answers are -1 and null.
    // Either output pointer may be null.
    if (outIdentifier) *outIdentifier = best.source ? best.source->identifier : -1;
    if (outPerson) *outPerson = best.source ? best.source->person.ptr() : nullptr;
}

void KRPropertyGroup::prepareActionsController_withValueAtIndex(KRActionsController& controller, int64_t index) const {
    KRMultiValueIdentifier identifier = -1;
    base::RefPtr<KRUIPerson> person;
    getAnyIdentifier_andPerson_atIndex(&identifier, &person, index);
    base::Value value = propertyValueAtIndex(index);
    controller.setPerson(std::move(person));
    controller.setMultiValueIdentifier(identifier);
    // The text is made before the value is moved into the controller; the other way round it would
    // be made from a moved-from value.
    controller.setStringValue(_stringRepresentationOfPropertyValue(value));
    controller.setValue(std::move(value));
}

KRActionsController& KRPropertyGroup::actionsControllerPreparedWithValueAtIndex(int64_t index) {
    // One controller is made at first use and shared by all items. Preparing it for another index
    // overwrites the earlier person and value, so a caller should be done with it before asking
    // again.
    if (!m_actionsController) m_actionsController = KRActionsController::newActionsControllerForProperty(m_property);
    prepareActionsController_withValueAtIndex(*m_actionsController, index);
    return *m_actionsController;
}

int64_t KRPropertyGroup::indexOfIdentifier_person(KRMultiValueIdentifier identifier, const KRUIPerson* person) const {
    for (size_t i = 0; i < m_recordInfoDictionaries.size(); ++i)
        for (const KRRecordInfo& info : m_recordInfoDictionaries[i]->all())
            if (info.identifier == identifier && samePerson(info.person.ptr(), person)) return int64_t(i);
    return kKRPropertyGroupNotFound;
}

std::string KRPropertyGroup::description() const {
    // Gives the base text, the property's name and the items' texts, such as "... | a | b | []",
    // where the closing brackets show that a value can be added.
    std::string text = base::Object::description() + " " + std::string(KRPersonNameForProperty(m_property));
    for (int64_t i = 0; i < itemCount(); ++i) text += " | " + stringValueAtIndex(i).value_or("");
    if (allowsAdding()) text += " | []";
    return text;
}

std::optional<std::string> KRPropertyGroup::_stringRepresentationOfPropertyValue(const base::Value& value) const {
    if (value.isAbsent()) return std::nullopt;
    switch (valueType()) {
    case kKRDateTimePropertyType: {
        auto date = value.asDate();
        // A date kept in GMT is moved to the current time zone before formatting; otherwise
        // midnight GMT could show as the day before in a zone west of it.
        if (KRDateIsNormalizedToGMT(date)) date = KRDateByConvertingToCurrentTimeZone(date);
        return KRCCopyFormattedStringForDate(date);
    }
    case kKRStringPropertyType: {
        const std::string* text = value.asString();
        if (!text) return std::nullopt;
        // If formatting yields nothing, the number is shown as it was entered rather than as an
        // empty row.
        if (m_property == kKRPersonPhoneProperty)
            if (std::string shown = KRPhoneFormatting::krCopyPhoneNumberFromString(*text); !shown.empty()) return shown;
        return *text;
    }
    case kKRDictionaryPropertyType: break;
    default: return std::nullopt;
    }
    const base::Dictionary* dictionary = value.asDictionary();
    if (!dictionary) return std::nullopt;
    if (m_property == kKRPersonAddressProperty) {
        // If the address formatter has nothing to say, the text entries are joined with spaces in
        // the dictionary's order. The result is also the key by which the merge compares
        // addresses, so a change here changes which addresses are merged.
        std::string text = KRCreateStringWithAddressDictionary(dictionary, false);
        if (!text.empty()) return text;
        std::string joined;
        for (const auto& [key, entry] : *dictionary) {
            if (!entry.asString()) continue;
            if (!joined.empty()) joined += " ";
            joined += *entry.asString();
        }
        return joined;
    }
    if (m_property == kKRPersonInstantMessageProperty) {
        const std::string* user = stringEntry(*dictionary, kKRPersonInstantMessageUsernameKey);
        const std::string* service = stringEntry(*dictionary, kKRPersonInstantMessageServiceKey);
        // The service is named only when the user name, the service and support for services are
        // all there. A service without a short name appears under its full one, and without a user
        // name there is no text at all.
        if (user && service && instantMessageServiceIsSupported())
            return base::format(KRLocalizedFrameworkString("INSTANT_MESSAGE_USERNAME_AND_SERVICE_FORMAT"), *user,
                                shortServiceForService(*service).value_or(*service));
        return user ? std::optional<std::string>(*user) : std::nullopt;
    }
    if (m_property == kKRPersonSocialProfileProperty) {
        // The first name that is not empty wins: display name, then user name, then identifier.
        if (const std::string* name = stringEntry(*dictionary, kKRPersonSocialProfileDisplayNameKey);
            name && !name->empty())
            return *name;
        if (const std::string* user = stringEntry(*dictionary, kKRPersonSocialProfileUsernameKey);
            user && !user->empty()) {
            const std::string* service = stringEntry(*dictionary, kKRPersonSocialProfileServiceKey);
            bool twitter = service && base::lowercased(*service) == kKRPersonSocialProfileServiceTwitter;
            // The user name is known to be non-empty here, so its first character can be read. For
            // Twitter "ann" becomes "@ann", and "@ann" stays as it is.
            return twitter && (*user)[0] != '@' ? "@" + *user : *user;
        }
        const std::string* identifier = stringEntry(*dictionary, kKRPersonSocialProfileUserIdentifierKey);
        return identifier ? std::optional<std::string>(*identifier) : std::nullopt;
    }
    return std::nullopt;
}

// Rows. The sound group's rows are its shown alerts (KRPropertyGroupAlerts.cpp).

int64_t KRPropertyGroup::rowCountWhenEditing(bool editing) const {
    if (isSound()) return int64_t(shownAlertPositionsWhenEditing(editing).size());
    // An item is one row when not editing, but has a row per list when editing. Three items with a
    // writable list, both lists and a read-only list make three rows in the first mode and four in
    // the second.
    if (!editing) return itemCount();
    int64_t rows = 0;
    for (const auto& dictionary : m_recordInfoDictionaries) rows += dictionary->listCount();
    return rows;
}

namespace {
int64_t checkedListCount(const KRRecordInfoDictionary& dictionary) {
    // The row mapping depends on each item having at least one list; an item with none would have
    // no row when editing, and the rows could not be matched to items.
    int64_t count = dictionary.listCount();
    KR_ASSERT(count == 1 || count == 2,
              base::format("Should have an object for readonly, writable, or both types of record infos, but found %@",
                           std::to_string(count) + " lists"));
    return count;
}
}  // namespace

int64_t KRPropertyGroup::rowForIndex_editableFlag_whenEditing(int64_t index, bool editable, bool editing) const {
    if (isSound()) return alertRowForIndex_whenEditing(index, editing);
    // Take items with a writable list, both lists and a read-only list. When editing, item 1 has
    // its writable row at 1 and its read-only row at 2, and item 2 has its read-only row at 3.
    // Asking for a list the item lacks gives kKRPropertyGroupNotFound in both modes.
    if (!isRealIndex(index)) return kKRPropertyGroupNotFound;
    const KRRecordInfoDictionary& item = *m_recordInfoDictionaries[size_t(index)];
    const bool hasList = editable ? item.writable.has_value() : item.readonly.has_value();
    if (!editing) return hasList ? index : kKRPropertyGroupNotFound;
    int64_t row = 0;
    for (int64_t i = 0; i < index; ++i) row += checkedListCount(*m_recordInfoDictionaries[size_t(i)]);
    if (checkedListCount(item) == 2) return editable ? row : row + 1;
    return hasList ? row : kKRPropertyGroupNotFound;
}

void KRPropertyGroup::getIndex_andEditableFlag_forRow_whenEditing(int64_t* outIndex, bool* outEditable, int64_t row,
                                                                  bool editing) const {
    // The reverse of rowForIndex_editableFlag_whenEditing. These starting values are also the
    // answer for a row that is negative or past the end.
    int64_t index = kKRPropertyGroupNotFound;
    bool editable = false;
    // Every alert row is writable: every person's alerts can be set.
    if (isSound()) {
        index = alertIndexForRow_whenEditing(row, editing);
        editable = true;
    } else if (!editing) {
        if (row >= 0 && row < itemCount()) {
            index = row;
            // A row that merges writable and read-only people counts as editable when not editing.
            editable = m_recordInfoDictionaries[size_t(row)]->writable.has_value();
        }
    } else if (row >= 0) {
        int64_t first = 0;
        for (size_t i = 0; i < m_recordInfoDictionaries.size(); ++i) {
            const KRRecordInfoDictionary& item = *m_recordInfoDictionaries[i];
            const int64_t count = checkedListCount(item);
            // With one, two and one rows for three items, row 2 is past item 0 and falls in item
            // 1, whose first row is 1; it is not that first row, so it is the read-only one.
            if (row < first + count) {
                index = int64_t(i);
                if (count == 2) {
                    editable = row == first;
                } else {
                    KR_ASSERT(row == first, "Error in calculation of index for row when editing");
                    editable = item.writable.has_value();
                }
                break;
            }
            first += count;
        }
    }
    if (outIndex) *outIndex = index;
    if (outEditable) *outEditable = editable;
}

std::vector<int64_t> KRPropertyGroup::rowsToInsertInTransition(bool toEditing) const {
    std::vector<int64_t> rows;
    // Only the change to editing adds rows, because that is when an item with both lists splits in
    // two.
    if (!toEditing) return rows;
    if (isSound()) return alertRowsToInsertWhenEditing();
    int64_t first = 0;
    for (const auto& dictionary : m_recordInfoDictionaries) {
        const int64_t count = checkedListCount(*dictionary);
        // The read-only row is the new one and follows its writable row. Positions count in the
        // editing layout, including rows added before it: two items with both lists give 1 and 3.
        if (count == 2) rows.push_back(first + 1);
        first += count;
    }
    return rows;
}

// Row infos.

bool KRPropertyGroup::editableFlagFromInfo(const base::Dictionary& info) {
    // A row info that says nothing about it counts as editable.
    return info.get(kKRMultiCellContentViewDataProviderEditableKey).boolOr(true);
}

int64_t KRPropertyGroup::indexFromInfo(const base::Dictionary& info) {
    return info.get(kKRMultiCellContentViewDataProviderIndexKey).intOr(kKRPropertyGroupNotFound);
}

base::Value KRPropertyGroup::propertyValueForInfo(const base::Dictionary& info) const {
    const int64_t index = indexFromInfo(info);
    // The new-value row has no read-only copy.
    const bool readonly = index != kKRPropertyGroupNewItemIndex && !editableFlagFromInfo(info);
    // The exception for the new-value row matters here: asking for its read-only value would fail
    // the assertion in the method called.
    return propertyValueAtIndex_forceUseReadonly(index, readonly);
}

std::optional<std::string> KRPropertyGroup::displayTextForInfo(const base::Dictionary& info) const {
    return _stringRepresentationOfPropertyValue(propertyValueForInfo(info));
}

namespace {
// The record infos a row stands for: all of the item when not editing, the
// row's own list when editing.
std::vector<KRRecordInfo> rowRecordInfos(const KRRecordInfoDictionary* dictionary, bool editable, bool editing) {
    // An index that names no item gives no infos, and so does a row whose list the item lacks; the
    // callers then find no people and no badge.
    if (!dictionary) return {};
    if (!editing) return dictionary->all();
    const auto& list = editable ? dictionary->writable : dictionary->readonly;
    return list ? *list : std::vector<KRRecordInfo>{};
}
}  // namespace

std::vector<base::Ref<KRUIPerson>> KRPropertyGroup::peopleFromInfo_whenEditing(const base::Dictionary& info,
                                                                               bool editing) const {
    std::vector<base::Ref<KRUIPerson>> found;
    for (const KRRecordInfo& record :
         rowRecordInfos(recordInfoDictionaryAtIndex(indexFromInfo(info)), editableFlagFromInfo(info), editing))
        found.push_back(record.person);
    return found;
}

base::RefPtr<tk::Image> KRPropertyGroup::accountBadgeFromInfo_whenEditing(const base::Dictionary& info,
                                                                          bool editing) const {
    // The first info with a badge decides. When not editing, writable people come before read-only
    // ones, so a writable person's badge wins.
    for (const KRRecordInfo& record :
         rowRecordInfos(recordInfoDictionaryAtIndex(indexFromInfo(info)), editableFlagFromInfo(info), editing))
        if (record.badgeImage) return record.badgeImage;
    return nullptr;
}

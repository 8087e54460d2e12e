/*
 * Keeps ordered lists of labelled values and merges concurrent edits of them. The free functions
 * check null, index and type and answer false or an empty result, while the class methods rely on
 * those checks and assert mutability. All additions through the free functions end in
 * KRMultiValue::insert, which chooses the identifier. The counter m_nextIdentifier travels with
 * copies and is not lowered by removals, which keeps identifiers meaningful over a list's life.
 * mergeMultiValueEdit depends on that, since it matches the entries of three lists by identifier.
 */
#include "ContactsDatabase/KRMultiValue.h"

#include "Base/Assert.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <limits>

using base::Ref;
using base::RefPtr;
using base::Value;

namespace {
// The identifier after `identifier`; the largest one has none after it.
KRMultiValueIdentifier following(KRMultiValueIdentifier identifier) {
    // Adding one to the maximum would be signed overflow, so the maximum maps to itself. Code that
    // steps with this function has to expect the same identifier back.
    return identifier == std::numeric_limits<KRMultiValueIdentifier>::max() ? identifier : identifier + 1;
}
}  // namespace

// The counter ends up above every entry even when the caller's value is too low: entries 2 and 7
// with nextIdentifier 5 give 8. A higher value such as 12 is kept, since it remembers identifiers
// of entries that are gone.
Ref<KRMultiValue> KRMultiValue::make(KRPropertyType type, bool isMutable, std::vector<Entry> entries,
                                     KRMultiValueIdentifier nextIdentifier) {
    Ref<KRMultiValue> mv = base::adoptRef(new KRMultiValue(type, isMutable));
    mv->m_entries = std::move(entries);
    KRMultiValueIdentifier next = std::max<KRMultiValueIdentifier>(nextIdentifier, 0);
    // Reads the moved-to list; the parameter `entries` was moved from above and no longer holds
    // the data.
    for (const Entry& e : mv->m_entries) next = std::max(next, following(e.identifier));
    mv->m_nextIdentifier = next;
    return mv;
}

// Passes the counter on, so a copy does not hand out identifiers its source has retired. A list
// that has an origin passes on that origin instead of itself: when B is copied from A and C from
// B, C's origin is A, and isCopyOf on C answers true for A but not for B.
Ref<KRMultiValue> KRMultiValue::copy(bool isMutable) const {
    Ref<KRMultiValue> mv = make(m_type, isMutable, m_entries, m_nextIdentifier);
    mv->m_origin = m_origin.control() ? m_origin : base::WeakPtr<KRMultiValue>(this);
    return mv;
}

// An immutable list can be shared instead of copied because its mutators assert. The const_cast is
// there just to form the Ref.
Ref<KRMultiValue> KRMultiValue::immutableCopy() const {
    if (!m_mutable) return Ref<KRMultiValue>(const_cast<KRMultiValue&>(*this));
    return copy(false);
}

Ref<KRMultiValue> KRMultiValue::mutableCopy() const { return copy(true); }

// Writes through this reference bypass the identifier counter. That suits replacing and erasing;
// an entry added this way would not advance m_nextIdentifier.
std::vector<KRMultiValue::Entry>& KRMultiValue::mutableEntries() {
    KR_ASSERT(m_mutable, "mutating an immutable multi-value");
    return m_entries;
}

// Keeps `wanted` if it is non-negative and free, otherwise takes the counter. With entries 0, 1, 2
// and counter 3, wanting 1 gives 3 and moves the counter to 4, while wanting 9 keeps 9 and moves
// it to 10. The index must lie between 0 and the size; it is not checked here, so callers have to
// do it.
KRMultiValueIdentifier KRMultiValue::insert(Value value, std::optional<std::string> label, size_t index,
                                            KRMultiValueIdentifier wanted) {
    KR_ASSERT(m_mutable, "mutating an immutable multi-value");
    auto inUse = [&](KRMultiValueIdentifier id) {
        return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.identifier == id; });
    };
    KRMultiValueIdentifier identifier = wanted;
    if (identifier < 0 || inUse(identifier)) {
        identifier = m_nextIdentifier;
        // Once an entry holds the largest identifier, the next one is that
        // one again: only the lowest free identifier is left to hand out.
        if (inUse(identifier))
            for (identifier = 0; inUse(identifier);) ++identifier;
    }
    // A wanted identifier may lie below the counter, so the maximum is taken: with counter 10 and
    // identifier 4 the counter stays at 10.
    m_nextIdentifier = std::max(m_nextIdentifier, following(identifier));
    m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(index),
                     Entry{identifier, std::move(value), std::move(label)});
    return identifier;
}

// Identifiers, labels, values and order all count; mutability, the counter and the origin do not.
// A null or foreign object compares unequal, because the cast then gives null.
bool KRMultiValue::isEqual(const base::Object* other) const {
    auto* o = dynamic_cast<const KRMultiValue*>(other);
    return o && o->m_type == m_type && o->m_entries == m_entries;
}

std::string KRMultiValue::description() const {
    std::string text = "KRMultiValue(" + std::to_string(m_entries.size()) + ")";
    for (const Entry& e : m_entries)
        text += " [" + std::to_string(e.identifier) + " " + e.label.value_or("(none)") + " " + e.value.debugText() + "]";
    return text;
}

// Masking off the multi-value flag lets one check serve both single values and list entries.
// Booleans pass as integers, and a type not listed here refuses every value.
bool KRValueMatchesPropertyType(const Value& value, KRPropertyType type) {
    switch (type & ~kKRMultiValueMask) {
    case kKRStringPropertyType: return value.isString();
    case kKRIntegerPropertyType: return value.isInteger() || value.isBoolean();
    case kKRRealPropertyType: return value.isNumber();
    case kKRDateTimePropertyType: return value.isDate();
    case kKRDictionaryPropertyType: return value.isDictionary();
    default: return false;
    }
}

namespace {
// Entries of a multi-value may be the null marker (callers build in-memory
// lists with "no value" entries); everything else must match the entry type.
bool entryMatches(KRMultiValueRef mv, const Value& value) {
    return value.isNull() || KRValueMatchesPropertyType(value, mv->propertyType());
}

// Copies the text so the entry does not depend on the caller's buffer. No label and an empty label
// stay distinct.
std::optional<std::string> ownedLabel(std::optional<std::string_view> label) {
    if (!label) return std::nullopt;
    return std::string(*label);
}

// Accepts existing entries only and doubles as the null check. Insertion has its own test because
// it also allows the index one past the end.
bool validIndex(KRMultiValueRef mv, KRIndex index) {
    return mv && index >= 0 && index < static_cast<KRIndex>(mv->entries().size());
}
}  // namespace

base::Ref<KRMultiValue> KRMultiValueCreateMutable(KRPropertyType type) {
    // Needs the multi-value flag together with an entry type; the range test relies on the numeric
    // order of the type constants from string to dictionary.
    KR_ASSERT((type & kKRMultiValueMask) && (type & ~kKRMultiValueMask) >= kKRStringPropertyType &&
                  (type & ~kKRMultiValueMask) <= kKRDictionaryPropertyType,
              "not a multi-value property type");
    return KRMultiValue::make(type, true, {}, 0);
}

base::Ref<KRMultiValue> KRMultiValueCreateMutableCopy(KRMultiValueRef mv) {
    KR_ASSERT(mv, "no multi-value");
    return mv->mutableCopy();
}

base::Ref<KRMultiValue> KRMultiValueCreateCopy(KRMultiValueRef mv) {
    KR_ASSERT(mv, "no multi-value");
    return mv->immutableCopy();
}

KRPropertyType KRMultiValueGetPropertyType(KRMultiValueRef mv) {
    return mv ? mv->propertyType() : kKRInvalidPropertyType;
}

KRIndex KRMultiValueGetCount(KRMultiValueRef mv) { return mv ? static_cast<KRIndex>(mv->entries().size()) : 0; }

Value KRMultiValueCopyValueAtIndex(KRMultiValueRef mv, KRIndex index) {
    if (!validIndex(mv, index)) return Value();
    return mv->entries()[static_cast<size_t>(index)].value;
}

// No label and an index out of range both answer nullopt; a caller that must tell them apart has
// to compare with the count.
std::optional<std::string> KRMultiValueCopyLabelAtIndex(KRMultiValueRef mv, KRIndex index) {
    if (!validIndex(mv, index)) return std::nullopt;
    return mv->entries()[static_cast<size_t>(index)].label;
}

KRMultiValueIdentifier KRMultiValueGetIdentifierAtIndex(KRMultiValueRef mv, KRIndex index) {
    if (!validIndex(mv, index)) return kKRMultiValueInvalidIdentifier;
    return mv->entries()[static_cast<size_t>(index)].identifier;
}

KRIndex KRMultiValueGetIndexForIdentifier(KRMultiValueRef mv, KRMultiValueIdentifier identifier) {
    if (!mv || identifier < 0) return -1;
    const auto& entries = mv->entries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].identifier == identifier) return static_cast<KRIndex>(i);
    return -1;
}

bool KRMultiValueInsertAndCreateIdentifier(KRMutableMultiValueRef mv, const Value& value,
                                           std::optional<std::string_view> label, KRIndex index,
                                           KRMultiValueIdentifier* identifier) {
    KR_ASSERT(mv, "no multi-value");
    // An index equal to the count appends. Failing here leaves both the list and *identifier
    // untouched.
    if (!entryMatches(mv, value) || index < 0 || index > KRMultiValueGetCount(mv)) return false;
    KRMultiValueIdentifier wanted = identifier ? *identifier : kKRMultiValueInvalidIdentifier;
    KRMultiValueIdentifier final = mv->insert(value, ownedLabel(label), static_cast<size_t>(index), wanted);
    if (identifier) *identifier = final;
    return true;
}

bool KRMultiValueInsertValueAndLabelAtIndex(KRMutableMultiValueRef mv, const Value& value,
                                            std::optional<std::string_view> label, KRIndex index,
                                            KRMultiValueIdentifier* outIdentifier) {
    // Starting from the invalid identifier forces a new one, so whatever *outIdentifier held
    // before the call has no influence. It is written on success only.
    KRMultiValueIdentifier identifier = kKRMultiValueInvalidIdentifier;
    if (!KRMultiValueInsertAndCreateIdentifier(mv, value, label, index, &identifier)) return false;
    if (outIdentifier) *outIdentifier = identifier;
    return true;
}

bool KRMultiValueAddValueAndLabel(KRMutableMultiValueRef mv, const Value& value, std::optional<std::string_view> label,
                                  KRMultiValueIdentifier* outIdentifier) {
    return KRMultiValueInsertValueAndLabelAtIndex(mv, value, label, KRMultiValueGetCount(mv), outIdentifier);
}

// The entry keeps its identifier and label, so a merge sees a changed entry and not a removal plus
// an addition. The checks come before the mutability assertion: a null list or bad index answers
// false even for an immutable list.
bool KRMultiValueReplaceValueAtIndex(KRMutableMultiValueRef mv, const Value& value, KRIndex index) {
    if (!validIndex(mv, index) || !entryMatches(mv, value)) return false;
    mv->mutableEntries()[static_cast<size_t>(index)].value = value;
    return true;
}

bool KRMultiValueReplaceLabelAtIndex(KRMutableMultiValueRef mv, std::optional<std::string_view> label, KRIndex index) {
    if (!validIndex(mv, index)) return false;
    mv->mutableEntries()[static_cast<size_t>(index)].label = ownedLabel(label);
    return true;
}

// The counter stays where it was: after removing 2 from 0, 1, 2, the next new entry gets 3, not 2
// again.
bool KRMultiValueRemoveValueAndLabelAtIndex(KRMutableMultiValueRef mv, KRIndex index) {
    if (!validIndex(mv, index)) return false;
    auto& entries = mv->mutableEntries();
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

namespace kr_detail {

// Three-way merge by identifier. Example: base holds 1:A, 2:B; the edit changed 1 to X; the store
// has meanwhile dropped 2 and added 3:C after 1. Entry 1 is written as X, 2 was untouched by the
// edit and stays removed, and 3 is placed after 1, giving 1:X, 3:C.
RefPtr<KRMultiValue> mergeMultiValueEdit(const KRMultiValue* base, const KRMultiValue* edited,
                                         const KRMultiValue* current) {
    using Entry = KRMultiValue::Entry;
    // Nothing moved under the edit: it stands as it is.
    if ((!base && !current) || (base && current && base->entries() == current->entries()))
        return RefPtr<KRMultiValue>(const_cast<KRMultiValue*>(edited));
    // Static, so the references below can bind to it without copying and stay valid when a list is
    // null.
    static const std::vector<Entry> kNone;
    const std::vector<Entry>& was = base ? base->entries() : kNone;
    const std::vector<Entry>& now = current ? current->entries() : kNone;
    auto index = [](const std::vector<Entry>& entries) {
        // The map points into the entries of `base` and `current`, which therefore must not change
        // while the merge runs.
        std::unordered_map<KRMultiValueIdentifier, const Entry*> byID;
        for (const Entry& e : entries) byID.emplace(e.identifier, &e);
        return byID;
    };
    const auto wasByID = index(was), nowByID = index(now);
    auto in = [](const auto& byID, KRMultiValueIdentifier id) -> const Entry* {
        auto found = byID.find(id);
        return found == byID.end() ? nullptr : found->second;
    };

    // Identifiers of all three lists count as taken, including those of removed entries, so a
    // fresh one cannot collide with a stored entry placed later or revive an old meaning.
    std::unordered_set<KRMultiValueIdentifier> taken;
    KRMultiValueIdentifier next = 0;
    for (const KRMultiValue* list : {base, edited, current}) {
        if (!list) continue;
        next = std::max(next, list->nextIdentifier());
        for (const Entry& e : list->entries()) taken.insert(e.identifier);
    }
    auto freshIdentifier = [&] {
        // The loop matters when the counter is stuck at the maximum: the search then wraps to 0
        // and climbs to the first identifier that is not taken.
        KRMultiValueIdentifier id = next;
        while (taken.count(id)) id = id == std::numeric_limits<KRMultiValueIdentifier>::max() ? 0 : id + 1;
        taken.insert(id);
        next = following(id);
        return id;
    };

    // The edit's entries, in its order.
    std::vector<Entry> merged;
    std::unordered_set<KRMultiValueIdentifier> placed;  // entries of `current` standing in `merged`
    for (const Entry& mine : edited ? edited->entries() : kNone) {
        const Entry* before = in(wasByID, mine.identifier);
        const Entry* stored = in(nowByID, mine.identifier);
        // Not in the base, so the edit added it. If both sides added an entry 3, the stored one
        // keeps 3 and the edit's moves on, say to 4. The addition is not marked in `placed`,
        // because 3 still names the stored entry that the loop below has to insert.
        if (!before) {
            Entry added = mine;
            if (stored) added.identifier = freshIdentifier();
            merged.push_back(std::move(added));
        } else if (!(mine == *before)) {
            // The edit wins for the whole entry, value and label together; a change others made to
            // the same entry is overwritten.
            merged.push_back(mine);
            placed.insert(mine.identifier);
        } else if (stored) {
            // The edit left this entry alone, so the stored form brings in what others changed. If
            // it is no longer stored, neither branch runs and it stays removed.
            merged.push_back(*stored);
            placed.insert(mine.identifier);
        }
    }
    // What others added, each after the entry it follows in the stored list.
    for (size_t i = 0; i < now.size(); ++i) {
        const Entry& theirs = now[i];
        // An entry known to the base but not placed is one the edit removed; skipping it here is
        // what carries out the removal.
        if (in(wasByID, theirs.identifier) || placed.count(theirs.identifier)) continue;
        size_t at = 0;
        // Looks backwards for the nearest stored neighbour already in `merged`, and falls back to
        // the front if there is none. Marking each insertion as placed keeps runs in order: with
        // stored 1, 5, 6 and merged 1, 2, entry 5 goes after 1 and 6 after 5, giving 1, 5, 6, 2.
        for (size_t j = i; j-- > 0;) {
            if (!placed.count(now[j].identifier)) continue;
            auto found = std::find_if(merged.begin(), merged.end(),
                                      [&](const Entry& e) { return e.identifier == now[j].identifier; });
            at = size_t(found - merged.begin()) + 1;
            break;
        }
        merged.insert(merged.begin() + std::ptrdiff_t(at), theirs);
        placed.insert(theirs.identifier);
    }
    // Only a removed property can end as nullptr; an edit that emptied the list still stores an
    // empty list. Entries others added since keep a removed property alive.
    if (!edited && merged.empty()) return nullptr;
    KRPropertyType type = edited ? edited->propertyType() : current ? current->propertyType() : base->propertyType();
    return KRMultiValue::make(type, false, std::move(merged), next).ptr();
}

}  // namespace kr_detail

#pragma once
// Multi-values: an ordered list of labelled values of one property, each with
// an identifier that is unique within the list and stable across copies,
// writes and saves.
//
// Identifier rules:
// - KRMultiValueAddValueAndLabel and KRMultiValueInsertValueAndLabelAtIndex
//   always make a new identifier.
// - KRMultiValueInsertAndCreateIdentifier keeps the identifier the caller puts
//   into *identifier; only -1, or an identifier the list already holds (a
//   collision), makes a new one. The final identifier is written back.
// - A new identifier is one more than any identifier this list (or the list it
//   was copied from) has ever handed out, so an identifier of a removed entry
//   never comes back to mean another value. Only when an entry holds the
//   largest identifier (INT32_MAX) is there nothing above it; new identifiers
//   are then the lowest ones no entry holds.
// Labels are plain strings; "no label" is std::nullopt (never an empty marker).
//
// A multi-value is immutable unless made by KRMultiValueCreateMutable or
// KRMultiValueCreateMutableCopy. Mutating an immutable one is a programming
// error. KRRecordSetValue keeps its own immutable copy.

#include "ContactsDatabase/KRTypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KRMultiValue final : public base::Object {
public:
    struct Entry {
        KRMultiValueIdentifier identifier;
        base::Value value;
        std::optional<std::string> label;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // Both used by the store, which rebuilds stored lists.
    static base::Ref<KRMultiValue> make(KRPropertyType type, bool isMutable, std::vector<Entry> entries,
                                        KRMultiValueIdentifier nextIdentifier);
    KRPropertyType propertyType() const { return m_type; }
    bool isMutable() const { return m_mutable; }
    const std::vector<Entry>& entries() const { return m_entries; }
    KRMultiValueIdentifier nextIdentifier() const { return m_nextIdentifier; }

    // The immutable copy of this list (itself when already immutable).
    base::Ref<KRMultiValue> immutableCopy() const;
    base::Ref<KRMultiValue> mutableCopy() const;

    // The insertion rule above; answers the final identifier.
    KRMultiValueIdentifier insert(base::Value value, std::optional<std::string> label, size_t index,
                                  KRMultiValueIdentifier wanted);
    std::vector<Entry>& mutableEntries();

    // Whether this list is `list` or was copied from it, through any number of
    // copies (copies remember the first list of their line, such as a list
    // read from the store, for as long as it lives).
    bool isCopyOf(const KRMultiValue* list) const { return list && (list == this || m_origin.refersTo(list)); }

    bool isEqual(const base::Object* other) const override;
    std::string description() const override;

private:
    KRMultiValue(KRPropertyType type, bool isMutable) : m_type(type), m_mutable(isMutable) {}
    base::Ref<KRMultiValue> copy(bool isMutable) const;
    KRPropertyType m_type;
    bool m_mutable;
    std::vector<Entry> m_entries;
    KRMultiValueIdentifier m_nextIdentifier = 0;
    base::WeakPtr<KRMultiValue> m_origin;
};

namespace kr_detail {
// The list a save stores for an edit that went from `base` (the stored list
// the edit started from) to `edited`, when the store holds `current` at the
// time of the write (nullptr: no list). Entries are matched by identifier:
// the edit's own additions, removals and changes apply to `current`; an entry
// the edit left as it was takes its current form (or stays removed); an entry
// the edit changed is written as edited, also when it was removed since; what
// was added since is kept in its place. An addition whose identifier is taken
// by then gets a new one. `edited` nullptr removes the property: nullptr when
// nothing is left to keep.
base::RefPtr<KRMultiValue> mergeMultiValueEdit(const KRMultiValue* base, const KRMultiValue* edited,
                                               const KRMultiValue* current);
}  // namespace kr_detail

// Creation and copies (owned).
[[nodiscard]] base::Ref<KRMultiValue> KRMultiValueCreateMutable(KRPropertyType type);
[[nodiscard]] base::Ref<KRMultiValue> KRMultiValueCreateMutableCopy(KRMultiValueRef multiValue);
[[nodiscard]] base::Ref<KRMultiValue> KRMultiValueCreateCopy(KRMultiValueRef multiValue);

// Reads.
KRPropertyType KRMultiValueGetPropertyType(KRMultiValueRef multiValue);
KRIndex KRMultiValueGetCount(KRMultiValueRef multiValue);
// Nothing (an empty Value) outside the range.
[[nodiscard]] base::Value KRMultiValueCopyValueAtIndex(KRMultiValueRef multiValue, KRIndex index);
[[nodiscard]] std::optional<std::string> KRMultiValueCopyLabelAtIndex(KRMultiValueRef multiValue, KRIndex index);
// -1 outside the range.
KRMultiValueIdentifier KRMultiValueGetIdentifierAtIndex(KRMultiValueRef multiValue, KRIndex index);
// -1 when no entry has this identifier.
KRIndex KRMultiValueGetIndexForIdentifier(KRMultiValueRef multiValue, KRMultiValueIdentifier identifier);

// Writes (mutable multi-values only). Each answers false for a value of the
// wrong type or an index out of range, and changes nothing then.
bool KRMultiValueAddValueAndLabel(KRMutableMultiValueRef multiValue, const base::Value& value,
                                  std::optional<std::string_view> label, KRMultiValueIdentifier* outIdentifier);
bool KRMultiValueInsertValueAndLabelAtIndex(KRMutableMultiValueRef multiValue, const base::Value& value,
                                            std::optional<std::string_view> label, KRIndex index,
                                            KRMultiValueIdentifier* outIdentifier);
// *identifier: in, the identifier to keep (-1 for a new one); out, the final one.
bool KRMultiValueInsertAndCreateIdentifier(KRMutableMultiValueRef multiValue, const base::Value& value,
                                           std::optional<std::string_view> label, KRIndex index,
                                           KRMultiValueIdentifier* identifier);
bool KRMultiValueReplaceValueAtIndex(KRMutableMultiValueRef multiValue, const base::Value& value, KRIndex index);
bool KRMultiValueReplaceLabelAtIndex(KRMutableMultiValueRef multiValue, std::optional<std::string_view> label,
                                     KRIndex index);
bool KRMultiValueRemoveValueAndLabelAtIndex(KRMutableMultiValueRef multiValue, KRIndex index);

// Whether `value` may be an entry of a multi-value of `multiType` (or the value
// of a single-value property of `type`). Numbers convert among themselves.
bool KRValueMatchesPropertyType(const base::Value& value, KRPropertyType type);

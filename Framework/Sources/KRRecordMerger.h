#pragma once
// Merges a person read from a vCard into a stored person without duplicating
// values, and saves the stored person's database when anything changed.
// Main thread only.

#include "ContactsDatabase/KRRecord.h"
#include "KRPersonAdditions.h"

#include <optional>
#include <vector>

class KRRecordMerger {
public:
    KRRecordMerger() = delete;

    // Merges `properties` (every person property when none are given) of
    // `vCardRecord` into `record`: name properties come from the vCard
    // record's linked person preferred for the name, multi-values gain the
    // entries they lack, a missing single value is copied, notes are joined,
    // integers and reals are left alone; a photo of the vCard record replaces
    // the stored one. The save's result is not reported.
    static void mergeVCardRecord_withProperties_intoRecord(KRRecordRef vCardRecord,
                                                           const std::optional<KRPropertyList>& properties,
                                                           KRRecordRef record);
    // Appends the entries of `from`'s multi-value whose value `to` does not
    // hold yet (phone numbers compared by their dialable characters); a
    // missing value of `to` is written whole. Answers whether `to` changed.
    static bool mergeMultiValueProperty_fromRecord_intoRecord(KRPropertyID property, KRRecordRef from, KRRecordRef to);

private:
    static bool _mergeSingleValueProperty_fromRecord_intoRecord(KRPropertyID property, KRRecordRef from, KRRecordRef to);
    static void _addValue_withProperty_toExistingValues(const base::Value& value, KRPropertyID property,
                                                        std::vector<base::Value>& existing);
    static bool _addMultiValueEntry_atIndex_toMultiValue_withProperty_existingValues(KRMultiValueRef source,
                                                                                     KRIndex index,
                                                                                     KRMutableMultiValueRef target,
                                                                                     KRPropertyID property,
                                                                                     std::vector<base::Value>& existing);
    static bool _propertiesArray_containsProperty(const KRPropertyList& properties, KRPropertyID property);
};

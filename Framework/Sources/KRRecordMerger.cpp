/*
 * Merges a card's record into another record, adding what the other lacks and leaving its existing
 * entries in place. Each property goes down one of two paths: multi-values gain the entries not
 * yet present, while single values fill a gap, except for the note, which can be extended. The
 * image is handled after the properties. Every step reports whether it changed the record, and
 * those answers together decide whether the record's kinroll is saved.
 */
#include "KRRecordMerger.h"

#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "ContactsDatabase/KRProperties.h"
#include "KPUIContact/KPLinkedRecords.h"

#include <algorithm>

// Values are read unfiltered on both sides: a stored multi-value is written
// back whole, so entries its source's policy hides must be part of the copy.

namespace {

// The form two values of `property` are compared in.
base::Value comparable(const base::Value& value, KRPropertyID property) {
    // Phone numbers are compared by their numeric string, so two spellings that reduce to the same
    // string count as one number. The result serves only as a key; the value stored keeps its own
    // spelling.
    if (property == kKRPersonPhoneProperty) {
        if (const std::string* number = value.asString())
            return base::Value(KRCreateASCIINumericStringFromString(*number));
    }
    return value;
}

bool contains(const std::vector<base::Value>& values, const base::Value& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

void KRRecordMerger::mergeVCardRecord_withProperties_intoRecord(KRRecordRef vCardRecord,
                                                                const std::optional<KRPropertyList>& properties,
                                                                KRRecordRef record) {
    if (!vCardRecord || !record) return;
    // Without a list every property is merged; an empty list is still a list and merges none,
    // leaving just the image.
    const KRPropertyList merged = properties ? *properties : KRPersonAdditions::copyAllProperties();
    const KRPropertyList nameProperties = KRPersonAdditions::copyNamePropertiesWithCurrentNameFormat();
    base::RefPtr<KRRecord> preferredForName = kp_links::copyPreferredLinkedPersonForName(vCardRecord);
    // A borrowed pointer: preferredForName owns the linked record and has to outlive the loop
    // below.
    KRRecordRef nameSource = preferredForName ? preferredForName.get() : vCardRecord;

    bool changed = false;
    for (KRPropertyID property : merged) {
        KRRecordRef from = _propertiesArray_containsProperty(nameProperties, property) ? nameSource : vCardRecord;
        // The |= evaluates its right side even when changed is already true, so an early change
        // does not stop later properties from being merged.
        if (KRPersonGetTypeOfProperty(property) & kKRMultiValueMask)
            changed |= mergeMultiValueProperty_fromRecord_intoRecord(property, from, record);
        else changed |= _mergeSingleValueProperty_fromRecord_intoRecord(property, from, record);
    }

    if (kp_links::hasImageData(vCardRecord)) {
        base::RefPtr<KRRecord> preferredForImage = kp_links::copyPreferredLinkedPersonForImage(vCardRecord);
        KRRecordRef imageSource = preferredForImage ? preferredForImage.get() : vCardRecord;
        // Unlike single values, the image is set without asking whether the record already has
        // one.
        if (std::optional<base::Data> image = kp_links::copyImageData(imageSource))
            changed |= kp_links::setImageData(record, *image);
    }

    // A merge that added nothing leaves the kinroll unsaved, along with any other pending changes
    // in it.
    if (!changed) return;
    if (KRKinrollRef kinroll = KRCGetKinrollForRecord(record)) KRKinrollSave(kinroll);
}

bool KRRecordMerger::mergeMultiValueProperty_fromRecord_intoRecord(KRPropertyID property, KRRecordRef from,
                                                                   KRRecordRef to) {
    if (!from || !to) return false;
    const base::Value incoming = KRRecordCopyValueUnfiltered(from, property);
    base::RefPtr<KRMultiValue> source = incoming.asObjectOf<KRMultiValue>();
    if (!source) return false;
    const base::Value present = KRRecordCopyValueUnfiltered(to, property);
    base::RefPtr<KRMultiValue> stored = present.asObjectOf<KRMultiValue>();
    // With nothing to compare against, the incoming multi-value is set whole, including any
    // entries that repeat each other.
    if (!stored) return KRRecordSetValue(to, property, incoming);

    std::vector<base::Value> existing;
    for (KRIndex index = 0; index < KRMultiValueGetCount(stored.get()); ++index)
        _addValue_withProperty_toExistingValues(KRMultiValueCopyValueAtIndex(stored.get(), index), property, existing);

    // Additions go to a copy that starts with the stored entries; the record itself changes only
    // through the final set.
    base::Ref<KRMultiValue> copy = KRMultiValueCreateMutableCopy(stored.get());
    bool appended = false;
    for (KRIndex index = 0; index < KRMultiValueGetCount(source.get()); ++index)
        appended |= _addMultiValueEntry_atIndex_toMultiValue_withProperty_existingValues(source.get(), index, copy.ptr(),
                                                                                         property, existing);
    if (!appended) return false;
    return KRRecordSetValue(to, property, base::Value(base::RefPtr<base::Object>(copy.ptr())));
}

bool KRRecordMerger::_mergeSingleValueProperty_fromRecord_intoRecord(KRPropertyID property, KRRecordRef from,
                                                                     KRRecordRef to) {
    const KRPropertyType type = KRPersonGetTypeOfProperty(property);
    // Numeric properties are never merged, even when the record has no value for them.
    if (type == kKRIntegerPropertyType || type == kKRRealPropertyType) return false;
    const base::Value incoming = KRRecordCopyValueUnfiltered(from, property);
    if (incoming.isAbsent()) return false;
    const base::Value present = KRRecordCopyValueUnfiltered(to, property);
    if (present.isAbsent()) return KRRecordSetValue(to, property, incoming);
    if (property != kKRPersonNoteProperty) return false;

    const std::string* note = incoming.asString();
    const std::string* stored = present.asString();
    // The suffix test makes repeated merges harmless: "Met in Rome" and "Likes tea" give "Met in
    // Rome", a newline and "Likes tea", and a second merge finds that ending and adds nothing. An
    // empty note is a suffix of any text, so it adds nothing either.
    if (!note || !stored || stored->ends_with(*note)) return false;
    return KRRecordSetValue(to, property, base::Value(*stored + "\n" + *note));
}

void KRRecordMerger::_addValue_withProperty_toExistingValues(const base::Value& value, KRPropertyID property,
                                                             std::vector<base::Value>& existing) {
    base::Value key = comparable(value, property);
    // Stored entries with the same key give one key here, though the entries themselves all stay
    // in the record.
    if (!contains(existing, key)) existing.push_back(std::move(key));
}

bool KRRecordMerger::_addMultiValueEntry_atIndex_toMultiValue_withProperty_existingValues(
    KRMultiValueRef source, KRIndex index, KRMutableMultiValueRef target, KRPropertyID property,
    std::vector<base::Value>& existing) {
    const base::Value value = KRMultiValueCopyValueAtIndex(source, index);
    base::Value key = comparable(value, property);
    if (contains(existing, key)) return false;
    const std::optional<std::string> label = KRMultiValueCopyLabelAtIndex(source, index);
    // The original value is added with its source label, not the key it was compared by.
    if (!KRMultiValueAddValueAndLabel(target, value, label, nullptr)) return false;
    // Recorded only after a successful add, so a later duplicate within the same source is
    // skipped, while an entry that failed does not block an equal one after it.
    existing.push_back(std::move(key));
    return true;
}

bool KRRecordMerger::_propertiesArray_containsProperty(const KRPropertyList& properties, KRPropertyID property) {
    return std::find(properties.begin(), properties.end(), property) != properties.end();
}

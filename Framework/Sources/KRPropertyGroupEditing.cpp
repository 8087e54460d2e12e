// Editing and write-back of the property group: whether values may be added,
// values and labels of items and pseudo-items, the entry edits the field views
// report with the one-time linked-card warnings, adding, removing, and writing
// the working copies back into the records.

#include "KRPropertyGroup.h"

#include "KRFrameworkBundles.h"
#include "KRNumberFormatting.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Base/Preferences.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "ContactsDatabase/KRPolicy.h"
#include "ContactsDatabase/KRProperties.h"
#include "Toolkit/AlertView.h"

#include <algorithm>

namespace {
// Two people count as the same when they are one object or isEqual says so. A null on either side
// gives false, even when both are null, so an entry without a person is not counted for anybody.
bool samePerson(const KRUIPerson* a, const KRUIPerson* b) { return a && b && (a == b || a->isEqual(b)); }
}  // namespace

// Adding.

bool KRPropertyGroup::allowsAddingForPerson(const KRUIPerson* person) const {
    // Answers for one person. A read-only person can still lead to adding, because the new value
    // then goes to the preinserted person; without such a person the answer is no.
    if (!person) return false;
    const bool readonly = person->isReadonly();
    if (readonly && !preinsertedPerson()) return false;
    if (isSound()) return false;
    // From here on the person who would receive the value is the one examined, so the limit
    // checked is that of the receiver and not that of the read-only card.
    const KRUIPerson* counted = readonly ? preinsertedPerson() : person;
    if (KRPolicyRef policy = policyForPerson(counted)) {
        const int maximum = KRPolicyMaximumNumberOfValuesForProperty(policy, kKRPersonType, m_property);
        int64_t count = 0;
        // Counts the receiver's entries over all items, in the writable lists alone. With a
        // maximum of 1 and one entry already there, 1 < 1 is false and adding is refused; with no
        // entry, 0 < 1 allows it.
        for (const auto& dictionary : m_recordInfoDictionaries)
            if (dictionary->writable)
                count += std::count_if(dictionary->writable->begin(), dictionary->writable->end(),
                                       [&](const KRRecordInfo& info) { return samePerson(info.person.ptr(), counted); });
        return count < maximum;
    }
    // Without a policy the kind of property decides: a multi-value takes further entries, a single
    // value takes one while the group is still empty.
    return isMultiValue() || itemCount() == 0;
}

bool KRPropertyGroup::allowsAdding() const {
    // One person who can take a value is enough. The second condition does not depend on the
    // person, so the first match settles the answer: a single-value property that already has an
    // item refuses, even if a policy still had room.
    for (const base::Ref<KRUIPerson>& person : people())
        if (allowsAddingForPerson(person.ptr())) return isMultiValue() || itemCount() == 0;
    return false;
}

bool KRPropertyGroup::instantMessageServiceIsSupported() const {
    // Tries the policies out on a throwaway multi-value with one complete entry. The entry is not
    // stored in the cache or in any record; its texts merely fill the two keys.
    base::Ref<KRMultiValue> probe = KRMultiValueCreateMutable(kKRMultiDictionaryPropertyType);
    base::Dictionary value{{std::string(kKRPersonInstantMessageUsernameKey), base::Value("unused")},
                           {std::string(kKRPersonInstantMessageServiceKey), base::Value("unused")}};
    KRMultiValueAddValueAndLabel(probe.ptr(), base::Value(std::move(value)), kKRWorkLabel, nullptr);
    const base::Value probeValue(base::RefPtr<base::Object>(probe.ptr()));
    for (const base::Ref<KRUIPerson>& person : people()) {
        bool labelsWouldChange = false;
        // The policy has to accept the entry and also leave its label alone. A person whose policy
        // refuses or would relabel it is passed over, and the next one is asked.
        if (KRPolicyShouldSetValueForRecordType(policyForPerson(person.ptr()), kKRPersonType,
                                                kKRPersonInstantMessageProperty, probeValue, &labelsWouldChange) &&
            !labelsWouldChange)
            return true;
    }
    return false;
}

void KRPropertyGroup::addPreinsertedItem() {
    // Read before the new item is pushed, so it is the index that item is about to get: with three
    // items present it is 3. The linked-card warning and removeItemAtRow_whenEditing rely on it.
    m_lastIndexWithAddedItem = itemCount();
    base::Ref<KRRecordInfoDictionary> dictionary =
        m_preinsertedRecordInfoDictionary ? base::Ref<KRRecordInfoDictionary>(*m_preinsertedRecordInfoDictionary)
                                          : KRRecordInfoDictionary::make();
    // _updateCacheWithPropertyValue gives up on a dictionary without a writable list, so an empty
    // one is made here; the loop over it then simply has nothing to do.
    if (!dictionary->writable) dictionary->writable.emplace();
    // Items and labels are parallel vectors. Both must grow together, since the same index is used
    // to read either of them.
    m_recordInfoDictionaries.push_back(dictionary);
    m_propertyLabels.push_back(m_preinsertedLabel);
    // Added in this edit: its whole value is what the user entered.
    m_countryChangedItems.push_back(dictionary);
    // Value and label are both handed over, and each person in the writable list whose entry has
    // no identifier yet gets a new entry. The identifiers assigned on the way are kept in the
    // dictionary, so later edits find the same entries. This must come before the reload, while
    // the preinserted value and label are still those of the new item.
    _updateCacheWithPropertyValue(m_preinsertedValue, m_preinsertedLabel, *dictionary, true, true);
    _reloadPreinsertedStuff_insertionStuff(true, false);
    setHasChanges(true);
}

// Working copies.

bool KRPropertyGroup::_isEmptyValue_isPreinserted(const base::Value& value, bool isPreinserted) const {
    // Decides whether a value counts as nothing entered. The flag says whether it belongs to an
    // item not yet added, which matters for addresses alone.
    if (value.isAbsent()) return true;
    switch (valueType()) {
    case kKRDictionaryPropertyType: {
        const base::Dictionary* dictionary = value.asDictionary();
        if (!dictionary) return true;
        // These keys can be filled without the user having typed anything of substance, so they do
        // not make a value non-empty. A new address with just a country and its code is therefore
        // empty, as is an instant message that has a service but no username.
        auto ignored = [&](std::string_view key) {
            if (m_property == kKRPersonAddressProperty)
                return key == kKRPersonAddressCountryKey || key == kKRPersonAddressCountryCodeKey;
            if (m_property == kKRPersonInstantMessageProperty) return key == kKRPersonInstantMessageServiceKey;
            if (m_property == kKRPersonSocialProfileProperty) return key == kKRPersonSocialProfileServiceKey;
            return false;
        };
        // One non-empty text under a key that is not ignored is enough. Entries that are not
        // strings do not count as content.
        for (const auto& [key, entry] : *dictionary)
            if (!ignored(key) && entry.asString() && !entry.asString()->empty()) return false;
        // An existing address reduced to its country is still an address; a
        // new one holding only the default country is not.
        if (m_property == kKRPersonAddressProperty && !isPreinserted)
            if (const base::Value* country = dictionary->find(kKRPersonAddressCountryKey);
                country && country->asString() && !country->asString()->empty())
                return false;
        return true;
    }
    case kKRDateTimePropertyType: return false;
    // Text of spaces is not empty here; the length alone is tested, without trimming.
    case kKRStringPropertyType: return value.asString() && value.asString()->empty();
    default: return false;
    }
}

base::Value KRPropertyGroup::emptyValue() const {
    // The blank value matching the property's type, used to clear an item. The empty dictionary
    // and the empty string are both recognised by _isEmptyValue_isPreinserted, so clearing an
    // entry of a multi-value removes it instead of storing a blank.
    switch (valueType()) {
    case kKRDictionaryPropertyType: return base::Value(base::Dictionary());
    case kKRDateTimePropertyType: return base::Value::null();
    case kKRStringPropertyType: return base::Value("");
    default: return base::Value();
    }
}

bool KRPropertyGroup::_setValueInCache_forPerson_preventLabelChange(base::Value value, const KRUIPerson& person,
                                                                    bool preventLabelChange) {
    // Storing no value clears the person's working copy. There are no labels to protect in that
    // case, so the policy is not asked.
    if (value.isNone()) {
        setCachedValue(person, base::Value());
        return true;
    }
    // The verdict on the value itself is dropped on purpose. A false result means one thing: the
    // caller wanted its label kept and the policy would have changed it. The cache is then left as
    // it was.
    if (KRPolicyRef policy = policyForPerson(&person)) {
        // Only what the policy says about labels counts here.
        bool labelsWouldChange = false;
        (void)KRPolicyShouldSetValueForRecordType(policy, person.recordType(), m_property, value, &labelsWouldChange);
        if (preventLabelChange && labelsWouldChange) return false;
    }
    setCachedValue(person, std::move(value));
    return true;
}

bool KRPropertyGroup::_updateCacheForPerson(const KRUIPerson* person, KRMultiValueIdentifier* identifier,
                                            const base::Value& value, const std::optional<std::string>& label,
                                            bool shouldSetValue, bool shouldSetLabel) {
    // Brings one person's working copy up to date and returns whether it was taken. The identifier
    // goes in and out: -1 means the person has no entry yet, and it is changed when an entry is
    // added or removed.
    if (!person) return false;
    // A single value has no entries, so label, identifier and both flags play no part. A
    // label-only call passes the item's current value, which is then written back here.
    if (!isMultiValue()) {
        setCachedValue(*person, _isEmptyValue_isPreinserted(value, false) ? base::Value() : value);
        return true;
    }
    const CachedValue* cached = cachedValueForPerson(person);
    // Null when nothing is cached for the person or the cached value is not a multi-value. An edit
    // of a known entry then fails, while adding starts a fresh multi-value.
    base::RefPtr<KRMultiValue> current = cached ? cached->value.asObjectOf<KRMultiValue>() : nullptr;
    auto labelView = [&]() { return label ? std::optional<std::string_view>(*label) : std::nullopt; };

    if (*identifier != -1) {
        if (!current) return false;
        // Entries are looked up by identifier because positions shift when an earlier entry is
        // removed.
        const KRIndex at = KRMultiValueGetIndexForIdentifier(current.get(), *identifier);
        if (at < 0) return false;
        // Changes are made on a copy, which replaces the cached value at the end. Each early
        // return below thus leaves the cached multi-value untouched.
        base::Ref<KRMultiValue> copy = KRMultiValueCreateMutableCopy(current.get());
        // The label has to be set before the value is handled: an empty value removes the entry,
        // and the position would then belong to the entry that followed it.
        if (shouldSetLabel) KRMultiValueReplaceLabelAtIndex(copy.ptr(), labelView(), at);
        bool removed = false;
        if (shouldSetValue) {
            // Clearing an entry removes it from the multi-value. An address with nothing but its
            // country still counts as a value here, because it belongs to an existing item.
            if (_isEmptyValue_isPreinserted(value, false))
                removed = KRMultiValueRemoveValueAndLabelAtIndex(copy.ptr(), at);
            else if (!KRMultiValueReplaceValueAtIndex(copy.ptr(), value, at)) return false;
        }
        // A label change is given up when the policy would alter it. A change of the value alone
        // goes through regardless of what the policy says about labels.
        if (!_setValueInCache_forPerson_preventLabelChange(base::Value(base::RefPtr<base::Object>(copy.ptr())), *person,
                                                           shouldSetLabel))
            return false;
        // Reset once the cache has accepted the removal. If the user then types again, the call
        // finds -1 and takes the adding path below, which gives the entry a new identifier.
        if (removed) *identifier = -1;
        return true;
    }

    // Nothing is added for an empty value, and here the stricter rule for new items applies: an
    // address holding just a country creates no entry.
    if (_isEmptyValue_isPreinserted(value, true)) return false;
    // Copies the person's other entries along, since the whole multi-value is replaced in the
    // cache. A person without one starts with an empty multi-value of the property's type.
    base::Ref<KRMultiValue> copy = current ? KRMultiValueCreateMutableCopy(current.get())
                                           : KRMultiValueCreateMutable(KRPersonGetTypeOfProperty(m_property));
    KRMultiValueIdentifier added = -1;
    if (!KRMultiValueAddValueAndLabel(copy.ptr(), value, labelView(), &added)) return false;
    // Unlike a label change, adding is not refused when the policy would change the label; the new
    // value goes into the cache either way.
    if (!_setValueInCache_forPerson_preventLabelChange(base::Value(base::RefPtr<base::Object>(copy.ptr())), *person,
                                                       false))
        return false;
    *identifier = added;
    return true;
}

bool KRPropertyGroup::_updateCacheWithPropertyValue(const base::Value& value, const std::optional<std::string>& label,
                                                    KRRecordInfoDictionary& dictionary, bool shouldSetValue,
                                                    bool shouldSetLabel) {
    if (!dictionary.writable) return false;
    // The result is true when at least one person took the change. The loop does not stop there,
    // because linked cards each hold their own copy of the value.
    bool updated = false;
    for (KRRecordInfo& info : *dictionary.writable) {
        KRMultiValueIdentifier identifier = info.identifier;
        if (_updateCacheForPerson(info.person.ptr(), &identifier, value, label, shouldSetValue, shouldSetLabel))
            updated = true;
        // Stores the identifier back into the item, so that an entry added or removed in this pass
        // is known to the next edit.
        info.identifier = identifier;
    }
    return updated;
}

// Values.

void KRPropertyGroup::setPropertyValue_atIndex(const base::Value& value, int64_t index) {
    // Entry point for storing a whole value. The insertion item keeps its value aside and rebuilds
    // the related state when that value changed; then the index is resolved, and the value
    // continues through the branches below like any other.
    if (index == kKRPropertyGroupInsertionItemIndex) {
        if (!(value == m_insertionValue)) {
            m_insertionValue = value;
            _reloadPreinsertedStuff_insertionStuff(false, true);
        }
        index = insertionIndex();
    }
    if (index == kKRPropertyGroupDeletedItemIndex) {
        m_valueForItemBeingDeleted = value;
    } else if (index == kKRPropertyGroupNewItemIndex) {
        // Held in the group until addPreinsertedItem turns it into an item. No person's working
        // copy is changed yet.
        m_preinsertedValue = value;
    } else if (isRealIndex(index) && isSound()) {
        _setAlertValue_atIndex(value, index);
    } else if (isRealIndex(index)) {
        KRRecordInfoDictionary& dictionary = *m_recordInfoDictionaries[size_t(index)];
        // The label is passed although it is not to be set: entries that exist keep theirs, but a
        // person whose entry was cleared earlier gets a new one, which needs the label.
        _updateCacheWithPropertyValue(value, m_propertyLabels[size_t(index)], dictionary, true, false);
        // The insertion item can also be edited through its real index. Its separate copy of the
        // value is kept in step here.
        if (&dictionary == m_insertionRecordInfoDictionary.get()) m_insertionValue = value;
    }
    // The cached edit layout depends on the country in the value, so it is discarded with each new
    // value and built again when next asked for.
    dropLineInfos(index);
    setHasChanges(true);
}

void KRPropertyGroup::setValue_forKey_forIndex(const base::Value& value, std::string_view key, int64_t index) {
    // Stores the text of one field. For dictionary types the field is merged into a copy of the
    // current value, so the other keys survive; other types ignore the key and replace the whole
    // value.
    const base::Value current = propertyValueAtIndex(index);
    const std::string* text = value.asString();
    if (valueType() == kKRDictionaryPropertyType) {
        base::Dictionary dictionary = current.asDictionary() ? *current.asDictionary() : base::Dictionary();
        if (text && !text->empty()) {
            dictionary.set(std::string(key), value);
            // An emptied field is stored as a missing key, not as an empty text. If the key was
            // not there to begin with, nothing is written and the group is not marked as changed.
            setPropertyValue_atIndex(base::Value(std::move(dictionary)), index);
        } else if (dictionary.remove(key)) {
            setPropertyValue_atIndex(base::Value(std::move(dictionary)), index);
        }
    } else {
        // Leaving a field blank that had no value is no edit. Blanking a field that had one is
        // passed on and clears it.
        const bool nothingTyped = value.isNone() || (text && text->empty());
        if (!(nothingTyped && current.isNone())) {
            base::Value typed = value;
            // What was typed is replaced by the phone number found in it. If none comes out, the
            // text is kept as typed, so input is not lost.
            if (m_property == kKRPersonPhoneProperty && text)
                if (std::string number = KRPhoneFormatting::krCopyPhoneNumberFromString(*text); !number.empty())
                    typed = base::Value(number);
            setPropertyValue_atIndex(typed, index);
        }
    }
    // Comes after the value is stored; the warning informs and does not hold the edit back.
    showLinkedCardWarningIfNeeded(index);
}

void KRPropertyGroup::showLinkedCardWarningIfNeeded(int64_t index) {
    const KRRecordInfoDictionary* dictionary = recordInfoDictionaryAtIndex(index);
    // Counts the linked cards the edit reaches. With one or none there is nothing to warn about.
    const int64_t writableCount = dictionary && dictionary->writable ? int64_t(dictionary->writable->size()) : 0;
    const bool adding = index == kKRPropertyGroupNewItemIndex;
    const std::string_view key = adding ? "HasSeenMultipleAddWarning" : "HasSeenMultipleEditWarning";
    base::Ref<base::Preferences> preferences = base::Preferences::peoplePicker();
    // Adding and editing have separate flags, so each warning appears once. Edits to the item
    // added last are also exempt, and this leaves the flag unset for a later edit of another item.
    if (preferences->boolForKey(key) || writableCount < 2 || index == m_lastIndexWithAddedItem) return;
    std::string title =
        KRLocalizedFrameworkString(adding ? "LINKED_CARD_ADD_WARNING_TITLE" : "LINKED_CARD_EDIT_WARNING_TITLE");
    // The number put into the text is the count of writable entries: an item shared by three of
    // them says 3.
    std::string message = base::format(KRLocalizedFrameworkString(adding ? "LINKED_CARD_ADD_WARNING_EXPLANATION_FORMAT"
                                                                         : "LINKED_CARD_EDIT_WARNING_EXPLANATION_FORMAT"),
                                       KRNumberFormatting::newLocalizedStringWithInt(int32_t(writableCount)));
    tk::AlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
        std::move(title), std::move(message), nullptr, KRLocalizedFrameworkString("OK"), {})
        ->show();
    // Set as soon as the alert is shown, not when it is dismissed; the alert has no delegate that
    // could report back.
    preferences->setBool(key, true);
    preferences->synchronize();
}

bool KRPropertyGroup::setEmptyValueAtIndex_editableFlag_whenEditing(int64_t index, bool editable, bool editing) {
    // Clears a value and returns false when there was nothing to clear.
    if (index == kKRPropertyGroupNotFound || !canSaveAtIndex_editableFlag(index, editable)) return false;
    setPropertyValue_atIndex(emptyValue(), index);
    if (editing) return true;
    const KRRecordInfoDictionary* dictionary = recordInfoDictionaryAtIndex(index);
    // Outside editing, an item that also has a read-only list answers false: clearing reaches the
    // writable entries, and the read-only value remains to be shown.
    return !(dictionary && dictionary->readonly);
}

bool KRPropertyGroup::canSaveAtIndex_editableFlag(int64_t index, bool editable) const {
    // The new item is judged by the rule for new values, so a default country alone does not make
    // it worth saving. The item being deleted is judged as an existing one.
    if (index == kKRPropertyGroupNewItemIndex) return !_isEmptyValue_isPreinserted(m_preinsertedValue, true);
    if (index == kKRPropertyGroupDeletedItemIndex) return !_isEmptyValue_isPreinserted(m_valueForItemBeingDeleted, false);
    index = resolvedIndex(index);
    if (!isRealIndex(index)) return false;
    const KRRecordInfoDictionary& item = *m_recordInfoDictionaries[size_t(index)];
    // An item may carry writable and read-only entries at once, shown as separate rows. The flag
    // picks the list whose best value is tested.
    KRRecordInfoDictionary::Lists rowList =
        editable ? KRRecordInfoDictionary::Lists::Writable : KRRecordInfoDictionary::Lists::Readonly;
    return !_isEmptyValue_isPreinserted(bestValueOfDictionary(item, rowList).value, false);
}

bool KRPropertyGroup::canDeleteAtIndex_editableFlag(int64_t index, bool editable) const {
    // A read-only row cannot be deleted, and neither can a row without a value.
    if (!editable) return false;
    return canSaveAtIndex_editableFlag(resolvedIndex(index), true);
}

bool KRPropertyGroup::canSave() const {
    // An alert group has something to show when some alert is set.
    if (isSound()) return alertGroupCanSave();
    // One non-empty value in either list of some item is enough; read-only values count as well.
    for (const auto& item : m_recordInfoDictionaries)
        for (auto lists : {KRRecordInfoDictionary::Lists::Writable, KRRecordInfoDictionary::Lists::Readonly})
            if (!_isEmptyValue_isPreinserted(bestValueOfDictionary(*item, lists).value, false)) return true;
    return false;
}

// Labels.

void KRPropertyGroup::_setPropertyLabel_atIndex_markChanged(const std::optional<std::string>& label, int64_t index,
                                                            bool mark) {
    // Setting the label already shown does nothing and leaves the group unmarked.
    if (propertyLabelAtIndex(index) == label) return;
    bool changed = true;
    if (index == kKRPropertyGroupInsertionItemIndex) {
        // As with values, the insertion item keeps its own label and is then resolved to an index
        // for the branches below.
        if (label != m_insertionLabel) {
            m_insertionLabel = label;
            _reloadPreinsertedStuff_insertionStuff(false, true);
        }
        index = insertionIndex();
    }
    if (index == kKRPropertyGroupDeletedItemIndex) {
        m_labelForItemBeingDeleted = label;
    } else if (index == kKRPropertyGroupNewItemIndex) {
        m_preinsertedLabel = label;
    } else if (isRealIndex(index)) {
        KRRecordInfoDictionary& dictionary = *m_recordInfoDictionaries[size_t(index)];
        // A source whose policy would change the label keeps its entry as it
        // was; the shown label changes only when some person took it, so that
        // the card never shows a label that saving would not keep.
        const bool hasEntries =
            dictionary.writable && std::any_of(dictionary.writable->begin(), dictionary.writable->end(),
                                               [](const KRRecordInfo& info) { return info.identifier != -1; });
        // Nobody can refuse a label while no entry exists, so it is then accepted outright.
        // Whether entries exist is determined before this call because the call can change
        // identifiers. With two linked cards of which one refuses, the label still changes for the
        // other and is shown.
        changed =
            _updateCacheWithPropertyValue(propertyValueAtIndex(index), label, dictionary, false, true) || !hasEntries;
        if (changed) {
            m_propertyLabels[size_t(index)] = label;
            if (&dictionary == m_insertionRecordInfoDictionary.get()) m_insertionLabel = label;
        }
    }
    // A label that was refused, or one chosen as a default with mark set to false, does not make
    // the group need saving.
    if (mark && changed) setHasChanges(true);
}

// Removing.

bool KRPropertyGroup::removeItemAtRow_whenEditing(int64_t row, bool editing) {
    // Returns true when the item itself is gone and false when it stays with its read-only
    // entries. Alerts cannot be removed this way.
    if (isSound()) return false;
    const int64_t rows = rowCountWhenEditing(editing);
    KR_ASSERT(row >= 0 && row < rows,
              base::format("Cannot remove item at out-of-bounds index %ld in property group with %ld rows", row, rows));
    int64_t index = kKRPropertyGroupNotFound;
    bool editable = false;
    getIndex_andEditableFlag_forRow_whenEditing(&index, &editable, row, editing);
    KR_ASSERT(editable, base::format("Tried to remove item at non-editable row %ld", row));

    // Saved before anything is erased, since the index would afterwards refer to the following
    // item. The pseudo-item for deletion answers from these copies.
    m_valueForItemBeingDeleted = propertyValueAtIndex(index);
    m_labelForItemBeingDeleted = propertyLabelAtIndex(index);
    // This reference keeps the item alive while it is taken out of the vector.
    base::Ref<KRRecordInfoDictionary> item = m_recordInfoDictionaries[size_t(index)];
    bool removed = false;
    // With a single list the whole item goes. Because the row had to be editable, that list is the
    // writable one.
    if (item->listCount() == 1) {
        m_recordInfoDictionaryForItemBeingDeleted = item.ptr();
        if (item.ptr() == m_insertionRecordInfoDictionary.get()) m_insertionRecordInfoDictionary = nullptr;
        // Items and labels must lose the same index, or the labels after it would belong to the
        // wrong items.
        m_recordInfoDictionaries.erase(m_recordInfoDictionaries.begin() + index);
        m_propertyLabels.erase(m_propertyLabels.begin() + index);
        // Cached layouts are keyed by index and have to move along. After removing item 1, the
        // layout of item 2 is found under 1, while that of item 0 stays. A second map avoids
        // changing keys during the walk.
        std::unordered_map<int64_t, base::Array> moved;
        for (auto& [at, lines] : m_lineInfosByIndex)
            if (at != index) moved.emplace(at > index ? at - 1 : at, std::move(lines));
        m_lineInfosByIndex = std::move(moved);
        // The item just added keeps being known as such after an earlier item went.
        if (m_lastIndexWithAddedItem == index) m_lastIndexWithAddedItem = kKRPropertyGroupNotFound;
        else if (m_lastIndexWithAddedItem != kKRPropertyGroupNotFound && m_lastIndexWithAddedItem > index)
            --m_lastIndexWithAddedItem;
        // A single-value property left with one item gets a dictionary rebuilt for the group's
        // people in place of the narrower one that remained.
        if (!isMultiValue() && itemCount() == 1) m_recordInfoDictionaries[0] = _recordInfoDictionaryWithAllPeople();
        removed = true;
    } else {
        base::Ref<KRRecordInfoDictionary> deleted = KRRecordInfoDictionary::make();
        // The item has writable and read-only entries. The writable ones move to a dictionary of
        // their own for the deletion, and the row for the read-only ones stays.
        deleted->writable = std::move(item->writable);
        // Moving from the list does not make it absent. The reset does, and without it the item
        // would still seem to have a writable list.
        item->writable.reset();
        m_recordInfoDictionaryForItemBeingDeleted = deleted.ptr();
    }
    setHasChanges(true);
    return removed;
}

// Write-back.

void KRPropertyGroup::updateRecord() {
    // Without changes the records are not touched at all, so calling this twice writes once.
    if (!hasChanges()) return;
    // A value still waiting in the new item is not part of any working copy and would not be
    // written. It has to go through addPreinsertedItem first.
    KR_ASSERT(_isEmptyValue_isPreinserted(m_preinsertedValue, true), "expected no preinserted value when told to update");
    // The sound property is written per alert, for every person (KRPropertyGroupAlerts.cpp).
    if (isSound()) _writeAlertsBack();
    else
        for (const base::Ref<KRUIPerson>& person : _peopleInCache()) {
            // Read-only people can have working copies too, but those are for display and are not
            // written.
            if (person->isReadonly()) continue;
            const CachedValue* cached = cachedValueForPerson(person.ptr());
            // The property is replaced as a whole by the working copy, all entries at once. A
            // working copy that was cleared writes no value.
            person->setValue_forProperty(cached ? cached->value : base::Value(), m_property);
        }
    // Done after the writing, as the flag is what lets this method run.
    setHasChanges(false);
}

#pragma once
// The legacy card's property group: the model of one card section, one
// property read from every linked person of a contact at once.
//
// Reading merges equal values of the people into items (writable people
// first): every item remembers which people carry it, each under the
// identifier of that person's entry, split into a writable and a read-only
// list. Edits go into a working copy of the property value kept per person
// (the person cache), within each source's policy, and reach the records only
// through updateRecord; the database is never saved here.
//
// Item indexes: 0 to itemCount() - 1 are items; -2 is the new-value row at the
// end of a section while editing, -3 the item whose deletion is animated, -4
// the insertion item (a value the card shows as if already added; it resolves
// to insertionIndex()); kKRPropertyGroupNotFound is no item. Any other index
// reads as nothing.
//
// Main thread only.

#include "KRAbstractPropertyGroup.h"
#include "KRUIPerson.h"

#include "Base/Value.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRTypes.h"
#include "Toolkit/Image.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class KRActionsController;
class KRCapabilitiesManager;
class KRMultiValue;

inline constexpr int64_t kKRPropertyGroupNotFound = 0x7FFFFFFF;
inline constexpr int64_t kKRPropertyGroupNewItemIndex = -2;
inline constexpr int64_t kKRPropertyGroupDeletedItemIndex = -3;
inline constexpr int64_t kKRPropertyGroupInsertionItemIndex = -4;

// Keys of the row info by which the field views and the data source name a row.
inline constexpr std::string_view kKRMultiCellContentViewDataProviderIndexKey = "KRMultiCellContentViewDataProviderIndex";
inline constexpr std::string_view kKRMultiCellContentViewDataProviderEditableKey =
    "KRMultiCellContentViewDataProviderEditable";

// One person's share in an item.
struct KRRecordInfo {
    base::Ref<KRUIPerson> person;
    // The person's entry of a multi-value property while it exists; -1 for a
    // single-value property or an entry not yet made.
    KRMultiValueIdentifier identifier = -1;
    // The style provider's badge of a person from the social network's source.
    base::RefPtr<tk::Image> badgeImage;
};

// Who carries one item: the record infos of people whose source can be
// written and of those whose source is read-only. A list is present when the
// item has people of that kind (the new-value and insertion items always have
// a writable list, possibly empty), so there are one or two lists: the rows
// the item takes while editing. Items are told apart by identity.
class KRRecordInfoDictionary final : public base::Object {
public:
    static base::Ref<KRRecordInfoDictionary> make() { return base::adoptRef(new KRRecordInfoDictionary); }
    std::optional<std::vector<KRRecordInfo>> writable;
    std::optional<std::vector<KRRecordInfo>> readonly;
    enum class Lists { All, Writable, Readonly };
    int64_t listCount() const { return int64_t(writable.has_value()) + int64_t(readonly.has_value()); }
    // Writable ones first.
    std::vector<KRRecordInfo> all() const;
    bool holds(const KRUIPerson* person) const;

private:
    KRRecordInfoDictionary() = default;
};

class KRPropertyGroup : public KRAbstractPropertyGroup {
public:
    // property must not be -1; context tells groups of one property apart (0
    // for every property but the sound property).
    static base::Ref<KRPropertyGroup> initWithProperty_context(KRPropertyID property, int64_t context);
    ~KRPropertyGroup() override;

    KRPropertyID property() const override { return m_property; }
    int64_t context() const { return m_context; }
    KRPolicyRef defaultPolicy() const { return m_defaultPolicy.get(); }
    // For people whose own policy is missing.
    void setDefaultPolicy(base::RefPtr<KRPolicy> policy);
    void setCapabilitiesManager(base::RefPtr<KRCapabilitiesManager> manager);
    KRCapabilitiesManager* capabilitiesManager() const { return m_capabilitiesManager.get(); }
    bool allowsVibrations() const { return m_allowsVibrations; }

    // Reading (items).
    int64_t itemCount() const { return int64_t(m_recordInfoDictionaries.size()); }
    std::vector<KRRecordInfo> allRecordInfosAtIndex(int64_t index) const;
    // The people of the item's writable list; nothing when it has none.
    std::optional<std::vector<base::Ref<KRUIPerson>>> writablePeopleAtIndex(int64_t index) const;
    base::Value propertyValueAtIndex(int64_t index) const { return propertyValueAtIndex_forceUseReadonly(index, false); }
    // With forceUseReadonly the value of the item's read-only list only.
    base::Value propertyValueAtIndex_forceUseReadonly(int64_t index, bool forceUseReadonly) const;
    std::optional<std::string> stringValueAtIndex(int64_t index) const;
    std::optional<std::string> propertyLabelAtIndex(int64_t index) const {
        return propertyLabelAtIndex_forceUseReadonly(index, false);
    }
    std::optional<std::string> propertyLabelAtIndex_forceUseReadonly(int64_t index, bool forceUseReadonly) const;
    // The label this person's own entry of the item carries.
    std::optional<std::string> actualPropertyLabelAtIndex_forPerson(int64_t index, const KRUIPerson* person) const;
    // Identifier and person of the record info whose value the item shows;
    // either may be omitted. -1 and nothing when the item has none.
    void getAnyIdentifier_andPerson_atIndex(KRMultiValueIdentifier* outIdentifier, base::RefPtr<KRUIPerson>* outPerson,
                                            int64_t index) const;
    // Fills the controller for the item: the person and identifier of
    // getAnyIdentifier_andPerson_atIndex (-1 when none), its value and the
    // value's display string.
    void prepareActionsController_withValueAtIndex(KRActionsController& controller, int64_t index) const;
    // The group's own controller, made on first use and kept, prepared for the item.
    KRActionsController& actionsControllerPreparedWithValueAtIndex(int64_t index);
    // The first item with a record info of that person and identifier
    // (-1: none); kKRPropertyGroupNotFound when there is none.
    int64_t indexOfIdentifier_person(KRMultiValueIdentifier identifier, const KRUIPerson* person) const;
    int64_t insertionIndex() const;
    std::string description() const override;

    // Reading (rows). In display mode one row per item; while editing one row
    // per list of an item, the writable row first.
    int64_t rowCountWhenEditing(bool editing) const;
    int64_t rowForIndex_editableFlag_whenEditing(int64_t index, bool editable, bool editing) const;
    void getIndex_andEditableFlag_forRow_whenEditing(int64_t* outIndex, bool* outEditable, int64_t row,
                                                     bool editing) const;
    // Rows (editing numbering) that appear when editing starts (YES) or go when it ends.
    std::vector<int64_t> rowsToInsertInTransition(bool toEditing) const;
    std::vector<int64_t> rowsToDeleteInTransition(bool toEditing) const { return rowsToInsertInTransition(!toEditing); }
    bool areLabelsEditable() const { return true; }

    // Row infos.
    static bool editableFlagFromInfo(const base::Dictionary& info);
    static int64_t indexFromInfo(const base::Dictionary& info);
    base::Value propertyValueForInfo(const base::Dictionary& info) const;
    std::optional<std::string> displayTextForInfo(const base::Dictionary& info) const;
    std::vector<base::Ref<KRUIPerson>> peopleFromInfo_whenEditing(const base::Dictionary& info, bool editing) const;
    base::RefPtr<tk::Image> accountBadgeFromInfo_whenEditing(const base::Dictionary& info, bool editing) const;

    // Adding.
    bool allowsAddingForPerson(const KRUIPerson* person) const;
    bool allowsAdding() const;
    bool instantMessageServiceIsSupported() const;
    // Turns the new-value item into a real item.
    void addPreinsertedItem();
    // Rebuilds the new-value item, the insertion item (when due), or both.
    void _reloadPreinsertedStuff_insertionStuff(bool preinserted, bool insertion);

    // Values.
    void setPropertyValue_atIndex(const base::Value& value, int64_t index);
    // One entry-field edit; the key names the entry of a dictionary value.
    void setValue_forKey_forIndex(const base::Value& value, std::string_view key, int64_t index);
    bool setEmptyValueAtIndex_editableFlag_whenEditing(int64_t index, bool editable, bool editing);
    bool canSaveAtIndex_editableFlag(int64_t index, bool editable) const;
    bool canDeleteAtIndex_editableFlag(int64_t index, bool editable) const;
    bool canSave() const override;

    // Labels.
    void setPropertyLabel_atIndex(const std::optional<std::string>& label, int64_t index) {
        _setPropertyLabel_atIndex_markChanged(label, index, true);
    }
    void _setPropertyLabel_atIndex_markChanged(const std::optional<std::string>& label, int64_t index, bool mark);

    // Removing; YES when the whole item went.
    bool removeItemAtRow_whenEditing(int64_t row, bool editing);
    bool removeItemAtRow(int64_t row) { return removeItemAtRow_whenEditing(row, true); }

    void updateRecord() override;
    void reloadFromModel() override;

    // Labels as shown.
    std::optional<std::string> localizedPropertyLabelAtIndex(int64_t index);
    std::optional<std::string> labelTextForInfo(const base::Dictionary& info);
    bool shouldDisambiguateNotes() const;

    // Field texts: the entry `key` of the row's value (ignored for values
    // that are not dictionaries).
    // The text of the field (a date for date values); reading the country of
    // an address that only has a code stores the country's name, unmarked.
    base::Value valueForKey_info(std::string_view key, const base::Dictionary& info);
    std::string placeholderTextForKey_info(std::string_view key, const base::Dictionary& info) const;
    base::Dictionary keyboardSettingsForKey_info(std::string_view key, const base::Dictionary& info) const;

    // Postal addresses.
    std::optional<std::string> countryCodeAtIndex(int64_t index) const;
    void setCountryCode_atIndex(const std::optional<std::string>& countryCode, int64_t index) {
        _setCountryCode_atIndex_withCountryName(countryCode, index, true);
    }
    void _setCountryCode_atIndex_withCountryName(const std::optional<std::string>& countryCode, int64_t index,
                                                 bool withCountryName);
    // Drops the keys the country's edit layout does not show, but only from
    // an address whose country was changed since the last reload: keys of an
    // address left in its country (and so data the user never saw in this
    // edit) stay.
    void trimValueForCountryCodeAtIndex(int64_t index);
    // The edit layout: lines of parts ("krProperty", "krLocalizedProperty",
    // "krPropertyKeyboardSettings", "krPropertyLayoutWeight").
    virtual std::optional<base::Array> lineInfosAtIndex(int64_t index);
    std::optional<base::Array> lineInfosForInfo(const base::Dictionary& info) {
        return lineInfosAtIndex(indexFromInfo(info));
    }
    static std::string localizedCountryNameForCountryCode(std::string_view countryCode);

    // Instant-message and social-profile services.
    std::optional<std::string> serviceAtIndex(int64_t index) const;
    void setService_atIndex(const std::optional<std::string>& service, int64_t index);
    std::optional<std::string> shortServiceForService(const std::optional<std::string>& service) const;

    // ---- Alert groups: the sound property's groups (KRPropertyGroupAlerts.cpp).
    // The alerts are ringtone (-1), call vibration (-101), text tone (-2) and
    // text vibration (-102), always in that order. The context picks them: 0
    // all, 1 the call alerts, 2 the text alerts; the vibrations only while
    // vibrations are allowed. Every alert of the group is one fixed item that
    // every linked person takes part in, read-only people included, and that
    // is written back to all of them. A sound identifier the tone library no
    // longer knows counts as not set.
    //
    // An alert's position among the group's items; kKRPropertyGroupNotFound
    // when it is not part of the group.
    int64_t indexOfRingtoneInAlertEquivalentMultiValue() const;
    int64_t indexOfCallVibrationInAlertEquivalentMultiValue() const;
    int64_t indexOfTextToneInAlertEquivalentMultiValue() const;
    int64_t indexOfTextVibrationInAlertEquivalentMultiValue() const;
    // The alert identifier at a position; 0 when none is there.
    KRMultiValueIdentifier alertIdentifierAtIndex(int64_t index) const;
    // Whether some linked person has a sound set for the alert that the tone
    // library still knows.
    bool hasRingtone() const;
    bool hasTextTone() const;
    bool hasCallVibration() const;
    bool hasTextVibration() const;
    // The rows shown: while editing every alert the device supports, in
    // display mode the alerts that are set (a tone also when only its
    // vibration is).
    bool shouldShowRingtoneWhenEditing(bool editing) const;
    bool shouldShowTextToneWhenEditing(bool editing) const;
    bool shouldShowCallVibrationWhenEditing(bool editing) const;
    bool shouldShowTextVibrationWhenEditing(bool editing) const;
    bool shouldShowAlertsWhenEditing(bool editing) const;
    // Whether the linked people disagree about the alert at the position.
    bool hasMultipleAlertsAtIndex(int64_t index) const;
    // Only on a device with a vibrator. A loaded group reads its people again,
    // so that its items are those of the new set of alerts.
    void setAllowsVibrations(bool allows);
    // Has the vibration list read again, once the group has asked about a vibration.
    void refreshVibrations();

protected:
    KRPropertyGroup(KRPropertyID property, int64_t context);

private:
    // A person's working copy of the whole property value.
    struct CachedValue {
        base::Ref<KRUIPerson> person;
        base::Value value;
        // Entry positions by identifier of a multi-value, made on first use.
        mutable std::optional<std::unordered_map<KRMultiValueIdentifier, size_t>> positions;
    };
    // What the walk for the best value of an item found.
    struct BestValue {
        base::Value value;
        std::optional<std::string> label;
        const KRRecordInfo* source = nullptr;
    };

    bool isSound() const { return m_property == kSoundProperty; }
    bool isMultiValue() const;
    KRPropertyType valueType() const;
    KRPolicyRef policyForPerson(const KRUIPerson* person) const;

    // Items and pseudo-items.
    KRRecordInfoDictionary* recordInfoDictionaryAtIndex(int64_t index) const;
    int64_t resolvedIndex(int64_t index) const;
    bool isRealIndex(int64_t index) const { return index >= 0 && index < itemCount(); }

    // The person cache.
    const CachedValue* cachedValueForPerson(const KRUIPerson* person) const;
    void setCachedValue(const KRUIPerson& person, base::Value value);
    std::vector<base::Ref<KRUIPerson>> _peopleInCache() const;
    // The value and label of the person's entry.
    std::pair<base::Value, std::optional<std::string>> entryOfRecordInfo(const KRRecordInfo& info) const;
    void _clearAllCachedInfo();
    void _addValuesToCache();

    // Merging.
    struct ValueHash {
        size_t operator()(const base::Value& value) const { return value.hash(); }
    };
    struct SeenPair {
        int64_t index;
        std::optional<std::string> label;
    };
    struct SeenValues {
        std::unordered_map<base::Value, std::vector<SeenPair>, ValueHash> byKey;
        // Keys of the two properties with a fuzzy match, in insertion order.
        std::vector<base::Value> fuzzyKeys;
        // Social profiles: the position in fuzzyKeys of the first key seen
        // for each way a profile can match (address, service and user name,
        // service and user identifier, each also among keys without address).
        std::unordered_map<std::string, size_t> profilePositions;
    };
    base::Value _valueForCheckingExistenceOfPropertyValue(const base::Value& value, size_t peopleInCacheCount) const;
    void _insertSingleValue(const base::Value& value, const std::optional<std::string>& label,
                            KRMultiValueIdentifier identifier, const base::Ref<KRUIPerson>& person,
                            size_t peopleInCacheCount, SeenValues& seen);
    const base::Value* _findFuzzyMatchingValue(const base::Value& key, const SeenValues& seen) const;
    static bool _isBirthdayDate_equivalentTo(const base::Value& a, const base::Value& b);
    // Profiles are equivalent when both have an address and the addresses are
    // equal; else when their services are equal and then their user names
    // when both have one, else their user identifiers when both have one.
    static void indexSocialProfile(const base::Value& key, SeenValues& seen);
    static const base::Value* _findEquivalentSocialProfile(const base::Value& key, const SeenValues& seen);
    KRRecordInfo recordInfoForPerson(const base::Ref<KRUIPerson>& person, KRMultiValueIdentifier identifier) const;
    base::Ref<KRRecordInfoDictionary> _recordInfoDictionaryWithAllPeople() const;

    // The best value of an item.
    // Walks the chosen lists, writable first, and stops at the first entry with value and label.
    BestValue bestValueOfDictionary(const KRRecordInfoDictionary& dictionary, KRRecordInfoDictionary::Lists lists) const;
    bool _bestValueBetween_and(const base::Value& best, const base::Value& candidate) const;
    std::optional<std::string> _stringRepresentationOfPropertyValue(const base::Value& value) const;

    // Editing.
    bool _isEmptyValue_isPreinserted(const base::Value& value, bool isPreinserted) const;
    base::Value emptyValue() const;
    bool _updateCacheForPerson(const KRUIPerson* person, KRMultiValueIdentifier* identifier, const base::Value& value,
                               const std::optional<std::string>& label, bool shouldSetValue, bool shouldSetLabel);
    bool _setValueInCache_forPerson_preventLabelChange(base::Value value, const KRUIPerson& person,
                                                       bool preventLabelChange);
    bool _updateCacheWithPropertyValue(const base::Value& value, const std::optional<std::string>& label,
                                       KRRecordInfoDictionary& dictionary, bool shouldSetValue, bool shouldSetLabel);
    void showLinkedCardWarningIfNeeded(int64_t index);
    void dropLineInfos(int64_t index) { m_lineInfosByIndex.erase(index); }
    std::optional<base::Dictionary> dictionaryValueAtIndex(int64_t index) const;
    // Replaces the dictionary value of the item in its people's working copies
    // (or in the pseudo-item) without marking a change.
    // Replaces, without marking a change, the entry value of the record infos
    // of the item that hold `from` (or the kept value of a pseudo-item).
    void replaceValueQuietly(const base::Value& from, const base::Value& to, int64_t index);
    std::optional<std::string> localizedLabel(const std::optional<std::string>& label) const;
    // The entry of the address layout's part that edits the key.
    std::optional<base::Value> linePartForKey(std::string_view key, int64_t index, std::string_view entry) const;

    static constexpr KRPropertyID kSoundProperty = kKRPersonSoundProperty;

    KRPropertyID m_property;
    int64_t m_context;
    std::vector<CachedValue> m_valuesByPerson;
    std::vector<base::Ref<KRRecordInfoDictionary>> m_recordInfoDictionaries;
    std::vector<std::optional<std::string>> m_propertyLabels;
    mutable std::unordered_map<int64_t, base::Array> m_lineInfosByIndex;
    base::RefPtr<KRPolicy> m_defaultPolicy;
    base::RefPtr<KRRecordInfoDictionary> m_preinsertedRecordInfoDictionary;
    base::Value m_preinsertedValue;
    std::optional<std::string> m_preinsertedLabel;
    base::RefPtr<KRRecordInfoDictionary> m_insertionRecordInfoDictionary;
    base::Value m_insertionValue;
    std::optional<std::string> m_insertionLabel;
    base::RefPtr<KRRecordInfoDictionary> m_recordInfoDictionaryForItemBeingDeleted;
    base::Value m_valueForItemBeingDeleted;
    std::optional<std::string> m_labelForItemBeingDeleted;
    int64_t m_lastIndexWithAddedItem = kKRPropertyGroupNotFound;
    base::RefPtr<KRCapabilitiesManager> m_capabilitiesManager;
    base::RefPtr<KRActionsController> m_actionsController;
    bool m_allowsVibrations = false;
    // Addresses whose country was changed since the last reload.
    std::vector<base::Ref<KRRecordInfoDictionary>> m_countryChangedItems;

    // ---- Alert groups (KRPropertyGroupAlerts.cpp).
    // The person's alerts read from the record, one entry per alert of the
    // group in order, the null marker for none, each labelled with its
    // alert's label.
    base::Ref<KRMultiValue> createSoundEquivalentMultiValue(const KRUIPerson& person) const;
    void _addAlertValuesToCache();
    // One item per alert, listing every person.
    void _reloadAlertItems();
    // The value of the alert at the position in the person's working copy
    // (nothing when it has no such entry).
    base::Value alertValueForPerson_atIndex(const KRUIPerson& person, int64_t index) const;
    bool _hasNonNullSoundForIdentifier(KRMultiValueIdentifier identifier) const;
    bool isValidSound_forIdentifier(const std::string& sound, KRMultiValueIdentifier identifier) const;
    bool shouldShowAlert_whenEditing(KRMultiValueIdentifier identifier, bool editing) const;
    // The positions of the alerts shown for the mode, in row order.
    std::vector<int64_t> shownAlertPositionsWhenEditing(bool editing) const;
    int64_t alertRowForIndex_whenEditing(int64_t index, bool editing) const;
    int64_t alertIndexForRow_whenEditing(int64_t row, bool editing) const;
    std::vector<int64_t> alertRowsToInsertWhenEditing() const;
    // The text of an alert row.
    base::Value alertValueForInfo(const base::Dictionary& info) const;
    // Every person of the item gets the sound (nothing: none).
    void _setAlertValue_atIndex(const base::Value& value, int64_t index);
    bool alertGroupCanSave() const;
    void _writeAlertsBack();
    // Set once the group has asked the vibration list about a vibration.
    mutable bool m_usesVibrationStore = false;
};

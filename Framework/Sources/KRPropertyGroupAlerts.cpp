// Alert groups: the property groups of the sound property. A person's alerts
// (ringtone, call vibration, text tone, text vibration) are sound identifiers
// the database keeps under four fixed identifiers. A group shows the alerts of
// its context as fixed items, one per alert, which every linked person takes
// part in (read-only people too: sounds are the device's own choice, not the
// source's data). Each person's working copy is a multi-value with one entry
// per alert of the group, in alert order, so that an alert's position is the
// same among the items and in every working copy.

#include "KRPropertyGroup.h"

#include "KRCapabilitiesManager.h"
#include "KRFrameworkBundles.h"

#include "Base/Assert.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRRecord.h"
#include "Services/ToneLibrary.h"

#include <algorithm>
#include <functional>

namespace {

// Alerts get their places from the group's context and the vibration flag: one function computes
// each position, and the walks, items, working copies and rows here follow it. On loading, the
// sounds of each cached person are read from the record into a multi-value, and the items are then
// built from those multi-values, so the copies must come first. An edit replaces entries in the
// working copies, and the records change only when the copies are written back. Rows are a second
// numbering, worked out on demand from the positions whose alerts are shown in the given mode. A
// change of the vibration flag shifts positions, so a loaded group has to be read again after it.
bool isVibrationAlert(KRMultiValueIdentifier alert) {
    return alert == kKRPersonCallVibrationSoundSlot || alert == kKRPersonTextVibrationSoundSlot;
}

// Where the alert stands in a group of that context.
int64_t alertPosition(int64_t context, bool vibrations, KRMultiValueIdentifier alert) {
    const int64_t none = kKRPropertyGroupNotFound;
    // In context 0 with vibrations the positions are 0, 1, 2 and 3; without them the text tone
    // moves up from 2 to 1, so the numbers stay free of gaps. Contexts 1 and 2 each start again at
    // 0.
    switch (context) {
    case 0:
        if (alert == kKRPersonRingtoneSoundSlot) return 0;
        if (alert == kKRPersonCallVibrationSoundSlot) return vibrations ? 1 : none;
        if (alert == kKRPersonTextToneSoundSlot) return vibrations ? 2 : 1;
        if (alert == kKRPersonTextVibrationSoundSlot) return vibrations ? 3 : none;
        return none;
    case 1:
        if (alert == kKRPersonRingtoneSoundSlot) return 0;
        if (alert == kKRPersonCallVibrationSoundSlot) return vibrations ? 1 : none;
        return none;
    case 2:
        if (alert == kKRPersonTextToneSoundSlot) return 0;
        if (alert == kKRPersonTextVibrationSoundSlot) return vibrations ? 1 : none;
        return none;
    // An unknown context holds no alert, so its group gets no items and shows no rows.
    default: return none;
    }
}

// Visits the alerts of the group in order (so with growing positions); the
// visitor may stop the walk.
void enumerateAlertIdentifiersAndIndexes(int64_t context, bool vibrations,
                                         const std::function<void(KRMultiValueIdentifier, int64_t, bool*)>& visit) {
    bool stop = false;
    // This order must agree with the numbers of alertPosition: the working copies and items are
    // filled by appending in visiting order but read by position. Swapping two alerts here would
    // show one alert's sound under another.
    for (KRMultiValueIdentifier alert : {kKRPersonRingtoneSoundSlot, kKRPersonCallVibrationSoundSlot,
                                         kKRPersonTextToneSoundSlot, kKRPersonTextVibrationSoundSlot}) {
        const int64_t position = alertPosition(context, vibrations, alert);
        if (position == kKRPropertyGroupNotFound) continue;
        visit(alert, position, &stop);
        if (stop) return;
    }
}

std::string getAlertDefaultLabel(KRMultiValueIdentifier alert) {
    // Both vibrations share one label, so a label alone does not tell the call vibration from the
    // text vibration.
    if (isVibrationAlert(alert)) return KRLocalizedFrameworkString("VIBRATION_CARD_ITEM_LABEL");
    return KRLocalizedFrameworkString(alert == kKRPersonTextToneSoundSlot ? "TEXTTONE_CARD_ITEM_LABEL"
                                                                          : "RINGTONE_CARD_ITEM_LABEL");
}

// A picked sound; anything but a non-empty identifier is no sound.
base::Value soundValue(const base::Value& value) {
    // Values that are not strings and empty strings both become the null marker, the same form a
    // missing sound has in a freshly read working copy.
    const std::string* identifier = value.asString();
    return identifier && !identifier->empty() ? value : base::Value::null();
}

KRCapabilitiesManager& capabilitiesOf(KRCapabilitiesManager* manager) {
    // A group without its own manager asks the shared default one, so callers never need to check
    // for null.
    return manager ? *manager : KRCapabilitiesManager::defaultCapabilitiesManager();
}

}  // namespace

// Positions.

int64_t KRPropertyGroup::indexOfRingtoneInAlertEquivalentMultiValue() const {
    return alertPosition(m_context, m_allowsVibrations, kKRPersonRingtoneSoundSlot);
}

int64_t KRPropertyGroup::indexOfCallVibrationInAlertEquivalentMultiValue() const {
    return alertPosition(m_context, m_allowsVibrations, kKRPersonCallVibrationSoundSlot);
}

int64_t KRPropertyGroup::indexOfTextToneInAlertEquivalentMultiValue() const {
    return alertPosition(m_context, m_allowsVibrations, kKRPersonTextToneSoundSlot);
}

int64_t KRPropertyGroup::indexOfTextVibrationInAlertEquivalentMultiValue() const {
    return alertPosition(m_context, m_allowsVibrations, kKRPersonTextVibrationSoundSlot);
}

KRMultiValueIdentifier KRPropertyGroup::alertIdentifierAtIndex(int64_t index) const {
    // The reverse of alertPosition, found by walking the group: in context 2 with vibrations,
    // index 1 gives the text vibration. The argument is a position, not an alert identifier;
    // negative or too large indexes match nothing and leave 0.
    KRMultiValueIdentifier found = 0;
    enumerateAlertIdentifiersAndIndexes(m_context, m_allowsVibrations,
                                        [&](KRMultiValueIdentifier alert, int64_t position, bool* stop) {
                                            if (position != index) return;
                                            found = alert;
                                            *stop = true;
                                        });
    return found;
}

// The working copies and the items.

base::Ref<KRMultiValue> KRPropertyGroup::createSoundEquivalentMultiValue(const KRUIPerson& person) const {
    base::Ref<KRMultiValue> alerts = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
    enumerateAlertIdentifiersAndIndexes(m_context, m_allowsVibrations, [&](KRMultiValueIdentifier alert, int64_t, bool*) {
        std::optional<std::string> sound = KRPersonCopySoundIdentifierForMultiValueIdentifier(person.record(), alert);
        // An alert without a sound still gets an entry. Leaving it out would move the later alerts
        // down by one and break the match between position and alert. The new entry's identifier
        // is not asked for here; _reloadAlertItems reads it back by position.
        KRMultiValueAddValueAndLabel(alerts.ptr(), sound ? base::Value(*sound) : base::Value::null(),
                                     getAlertDefaultLabel(alert), nullptr);
    });
    return alerts;
}

void KRPropertyGroup::_addAlertValuesToCache() {
    // Has to run before _reloadAlertItems, which asserts that each of these people has a working
    // copy with one entry per alert.
    for (const base::Ref<KRUIPerson>& person : _peopleInCache())
        setCachedValue(*person, base::Value(base::RefPtr<base::Object>(createSoundEquivalentMultiValue(*person).ptr())));
}

void KRPropertyGroup::_reloadAlertItems() {
    // Items and labels are gathered locally and appended at the end. Nothing is cleared here, so
    // both member lists must be empty on entry, or an item's index would no longer be its alert's
    // position.
    std::vector<base::Ref<KRRecordInfoDictionary>> items;
    std::vector<std::optional<std::string>> labels;
    enumerateAlertIdentifiersAndIndexes(m_context, m_allowsVibrations, [&](KRMultiValueIdentifier alert, int64_t, bool*) {
        base::Ref<KRRecordInfoDictionary> item = KRRecordInfoDictionary::make();
        // Each person goes into the writable list, whatever the source allows, and the read-only
        // list stays absent. An alert therefore has one list and does not split into two rows
        // while editing.
        item->writable.emplace();
        items.push_back(std::move(item));
        labels.push_back(getAlertDefaultLabel(alert));
    });
    for (const base::Ref<KRUIPerson>& person : _peopleInCache()) {
        const CachedValue* cached = cachedValueForPerson(person.ptr());
        KR_ASSERT(cached, "should always have cached alert property value in alert property group");
        base::RefPtr<KRMultiValue> alerts = cached->value.asObjectOf<KRMultiValue>();
        // Fails when the copies were made for another set of alerts, for example copies of two
        // entries from before vibrations were allowed against four items now.
        KR_ASSERT(alerts && size_t(KRMultiValueGetCount(alerts.get())) == items.size(),
                  "should always have as many alerts in the property value as in the caches array");
        // What is stored is the identifier of the entry inside this person's multi-value, not the
        // alert's own identifier; _setAlertValue_atIndex uses it to find the entry again.
        for (size_t position = 0; position < items.size(); ++position)
            items[position]->writable->push_back(
                recordInfoForPerson(person, KRMultiValueGetIdentifierAtIndex(alerts.get(), KRIndex(position))));
    }
    for (size_t position = 0; position < items.size(); ++position) {
        m_recordInfoDictionaries.push_back(std::move(items[position]));
        m_propertyLabels.push_back(std::move(labels[position]));
    }
}

base::Value KRPropertyGroup::alertValueForPerson_atIndex(const KRUIPerson& person, int64_t index) const {
    const CachedValue* cached = cachedValueForPerson(&person);
    base::RefPtr<KRMultiValue> alerts = cached ? cached->value.asObjectOf<KRMultiValue>() : nullptr;
    // An empty value means there is no such entry, while an entry without a sound gives the null
    // marker. Neither is a string, so callers that test asString treat both as no sound.
    if (!alerts || index < 0 || index >= KRMultiValueGetCount(alerts.get())) return {};
    return KRMultiValueCopyValueAtIndex(alerts.get(), KRIndex(index));
}

// Set or not set.

bool KRPropertyGroup::isValidSound_forIdentifier(const std::string& sound, KRMultiValueIdentifier identifier) const {
    svc::ToneLibrary* library = svc::Tones::loaded();
    // Without a loaded tone library no sound counts as set, so in display mode no alert row is
    // shown.
    if (!library) return false;
    if (!isVibrationAlert(identifier)) return library->toneExists(sound);
    // Remembered even though this method is const, because refreshVibrations does nothing until a
    // vibration has been looked up.
    m_usesVibrationStore = true;
    return library->vibrationExists(sound);
}

bool KRPropertyGroup::_hasNonNullSoundForIdentifier(KRMultiValueIdentifier identifier) const {
    const int64_t position = alertPosition(m_context, m_allowsVibrations, identifier);
    if (position == kKRPropertyGroupNotFound) return false;
    // One person with a sound the library knows is enough; the others may have none or a different
    // one.
    for (const base::Ref<KRUIPerson>& person : _peopleInCache()) {
        const base::Value sound = alertValueForPerson_atIndex(*person, position);
        if (const std::string* identifierText = sound.asString();
            identifierText && isValidSound_forIdentifier(*identifierText, identifier))
            return true;
    }
    return false;
}

bool KRPropertyGroup::hasRingtone() const { return _hasNonNullSoundForIdentifier(kKRPersonRingtoneSoundSlot); }
bool KRPropertyGroup::hasTextTone() const { return _hasNonNullSoundForIdentifier(kKRPersonTextToneSoundSlot); }
bool KRPropertyGroup::hasCallVibration() const { return _hasNonNullSoundForIdentifier(kKRPersonCallVibrationSoundSlot); }
bool KRPropertyGroup::hasTextVibration() const { return _hasNonNullSoundForIdentifier(kKRPersonTextVibrationSoundSlot); }

bool KRPropertyGroup::alertGroupCanSave() const {
    // Alerts outside the group answer false, so in context 1 the result rests on the ringtone and
    // call vibration alone.
    return hasRingtone() || hasCallVibration() || hasTextTone() || hasTextVibration();
}

// The rows shown.

bool KRPropertyGroup::shouldShowAlert_whenEditing(KRMultiValueIdentifier identifier, bool editing) const {
    // Not part of the group: another context, or vibrations not allowed.
    if (alertPosition(m_context, m_allowsVibrations, identifier) == kKRPropertyGroupNotFound) return false;
    KRCapabilitiesManager& capabilities = capabilitiesOf(m_capabilitiesManager.get());
    if (identifier == kKRPersonRingtoneSoundSlot || identifier == kKRPersonCallVibrationSoundSlot) {
        // Call alerts need telephony, while text alerts need either SMS or a configured Msgwave.
        // This holds in both modes, so a sound already set stays hidden on a device that cannot
        // use it.
        if (!capabilities.hasTelephonyCapability()) return false;
    } else if (!capabilities.hasSMSCapability() && !capabilities.isMsgwaveConfigured()) {
        return false;
    }
    // Editing offers the alert even when nothing is set, so that a sound can be picked; display
    // mode needs a sound the library knows.
    if (editing || _hasNonNullSoundForIdentifier(identifier)) return true;
    // A tone row also stands for a vibration set without a tone.
    if (identifier == kKRPersonRingtoneSoundSlot)
        return shouldShowAlert_whenEditing(kKRPersonCallVibrationSoundSlot, false);
    // The nested call goes one level deep, since a vibration has no further alert to fall back on.
    // It also answers false when vibrations are not allowed.
    if (identifier == kKRPersonTextToneSoundSlot)
        return shouldShowAlert_whenEditing(kKRPersonTextVibrationSoundSlot, false);
    return false;
}

bool KRPropertyGroup::shouldShowRingtoneWhenEditing(bool editing) const {
    return shouldShowAlert_whenEditing(kKRPersonRingtoneSoundSlot, editing);
}
bool KRPropertyGroup::shouldShowTextToneWhenEditing(bool editing) const {
    return shouldShowAlert_whenEditing(kKRPersonTextToneSoundSlot, editing);
}
bool KRPropertyGroup::shouldShowCallVibrationWhenEditing(bool editing) const {
    return shouldShowAlert_whenEditing(kKRPersonCallVibrationSoundSlot, editing);
}
bool KRPropertyGroup::shouldShowTextVibrationWhenEditing(bool editing) const {
    return shouldShowAlert_whenEditing(kKRPersonTextVibrationSoundSlot, editing);
}
bool KRPropertyGroup::shouldShowAlertsWhenEditing(bool editing) const {
    return !shownAlertPositionsWhenEditing(editing).empty();
}

std::vector<int64_t> KRPropertyGroup::shownAlertPositionsWhenEditing(bool editing) const {
    // The place in this list is the row and the value is the item index. With only a text tone set
    // in context 0 with vibrations, display mode gives the list 2, so row 0 stands for item 2.
    std::vector<int64_t> shown;
    enumerateAlertIdentifiersAndIndexes(m_context, m_allowsVibrations,
                                        [&](KRMultiValueIdentifier alert, int64_t position, bool*) {
                                            if (shouldShowAlert_whenEditing(alert, editing)) shown.push_back(position);
                                        });
    return shown;
}

int64_t KRPropertyGroup::alertRowForIndex_whenEditing(int64_t index, bool editing) const {
    // Pseudo-items such as the new-value row have no alert row, and neither has any index before
    // the items are loaded.
    if (!isRealIndex(index)) return kKRPropertyGroupNotFound;
    const std::vector<int64_t> shown = shownAlertPositionsWhenEditing(editing);
    auto found = std::find(shown.begin(), shown.end(), index);
    return found == shown.end() ? kKRPropertyGroupNotFound : int64_t(found - shown.begin());
}

int64_t KRPropertyGroup::alertIndexForRow_whenEditing(int64_t row, bool editing) const {
    const std::vector<int64_t> shown = shownAlertPositionsWhenEditing(editing);
    // The inverse of alertRowForIndex_whenEditing, valid only for the same mode, because the two
    // modes can number the same alert differently.
    return row >= 0 && row < int64_t(shown.size()) ? shown[size_t(row)] : kKRPropertyGroupNotFound;
}

std::vector<int64_t> KRPropertyGroup::alertRowsToInsertWhenEditing() const {
    const std::vector<int64_t> editing = shownAlertPositionsWhenEditing(true);
    const std::vector<int64_t> displayed = shownAlertPositionsWhenEditing(false);
    std::vector<int64_t> rows;
    // Rows are counted in the editing list: with 0, 1, 2, 3 shown while editing and 0, 2 in
    // display mode, the result is rows 1 and 3.
    for (size_t row = 0; row < editing.size(); ++row)
        if (std::find(displayed.begin(), displayed.end(), editing[row]) == displayed.end()) rows.push_back(int64_t(row));
    return rows;
}

// What a row shows.

bool KRPropertyGroup::hasMultipleAlertsAtIndex(int64_t index) const {
    const size_t linked = people().size();
    if (linked < 2) return false;
    const std::vector<base::Ref<KRUIPerson>> inCache = _peopleInCache();
    if (inCache.empty()) return false;
    // Comparing each person with the first is enough to find a disagreement. A person without a
    // sound counts too: a tone on one and the null marker on another make the alert multiple.
    const base::Value first = alertValueForPerson_atIndex(*inCache.front(), index);
    for (size_t i = 1; i < std::min(linked, inCache.size()); ++i)
        if (!(alertValueForPerson_atIndex(*inCache[i], index) == first)) return true;
    return false;
}

base::Value KRPropertyGroup::alertValueForInfo(const base::Dictionary& info) const {
    const int64_t index = indexFromInfo(info);
    const KRMultiValueIdentifier alert = alertIdentifierAtIndex(index);
    // Checked before any name is looked up, since past this point the first person's sound can
    // speak for all linked people.
    if (hasMultipleAlertsAtIndex(index)) {
        if (isVibrationAlert(alert)) return base::Value(KRLocalizedFrameworkString("MULTIPLE_PROPERTY Vibration"));
        return base::Value(KRLocalizedFrameworkString(
            alert == kKRPersonTextToneSoundSlot ? "MULTIPLE_PROPERTY Text Tone" : "MULTIPLE_PROPERTY Ringtone"));
    }
    std::string name;
    if (!people().empty())
        if (const base::Value sound = alertValueForPerson_atIndex(*people().front(), index); sound.asString())
            if (svc::ToneLibrary* library = svc::Tones::loaded()) {
                if (isVibrationAlert(alert)) {
                    m_usesVibrationStore = true;
                    name = library->vibrationName(*sound.asString());
                } else {
                    name = library->toneName(*sound.asString());
                }
            }
    // The name is still empty when there is no person, no sound, no loaded library or no name from
    // the library; all of these show the default text.
    return base::Value(name.empty() ? KRLocalizedFrameworkString("RINGTONE_CARD_ITEM_DEFAULT_VALUE") : name);
}

// Changes and write-back.

void KRPropertyGroup::_setAlertValue_atIndex(const base::Value& value, int64_t index) {
    // The index must be that of a real item, as it is used on the item list without a check;
    // pseudo-item indexes do not belong here.
    const base::Value sound = soundValue(value);
    for (const KRRecordInfo& info : m_recordInfoDictionaries[size_t(index)]->all()) {
        const CachedValue* cached = cachedValueForPerson(info.person.ptr());
        base::RefPtr<KRMultiValue> alerts = cached ? cached->value.asObjectOf<KRMultiValue>() : nullptr;
        if (!alerts) continue;
        // The edit is made on a copy, so the cached multi-value stays as it was if the replacement
        // fails. The entry is found through the identifier kept in the record info.
        base::Ref<KRMultiValue> copy = KRMultiValueCreateMutableCopy(alerts.get());
        // An alert's entry never goes: no sound is the null marker.
        if (!KRMultiValueReplaceValueAtIndex(copy.ptr(), sound,
                                             KRMultiValueGetIndexForIdentifier(copy.ptr(), info.identifier)))
            continue;
        _setValueInCache_forPerson_preventLabelChange(base::Value(base::RefPtr<base::Object>(copy.ptr())), *info.person,
                                                      false);
    }
}

void KRPropertyGroup::_writeAlertsBack() {
    for (const base::Ref<KRUIPerson>& person : _peopleInCache())
        enumerateAlertIdentifiersAndIndexes(
            m_context, m_allowsVibrations, [&](KRMultiValueIdentifier alert, int64_t position, bool*) {
                // Only alerts of this group are written: a context 1 group leaves the text alerts
                // in the record alone, and without vibrations the vibration slots are not touched.
                const base::Value sound = alertValueForPerson_atIndex(*person, position);
                // The pointer refers into the local value above, which outlives the setter call.
                // The null marker gives no string, so the setter receives no identifier for that
                // alert.
                const std::string* identifier = sound.asString();
                KRPersonSetSoundIdentifierForMultiValueIdentifier(
                    person->record(), alert, identifier ? std::optional<std::string_view>(*identifier) : std::nullopt);
            });
}

// Vibrations.

void KRPropertyGroup::setAllowsVibrations(bool allows) {
    // The flag starts false and stays so on a device without a vibrator. The group's own
    // capabilities manager has to be set before this call, or the default one decides.
    if (allows == m_allowsVibrations || !capabilitiesOf(m_capabilitiesManager.get()).hasVibratorCapability()) return;
    // Set before the reload, because the positions, and with them the new copies and items, are
    // computed from this flag.
    m_allowsVibrations = allows;
    // The working copies and items were made for the other set of alerts.
    if (isSound() && !people().empty()) reloadFromModel();
}

void KRPropertyGroup::refreshVibrations() {
    // Spares the vibration list a new read when this group has neither checked nor named a
    // vibration.
    if (!m_usesVibrationStore) return;
    if (svc::ToneLibrary* library = svc::Tones::loaded()) library->refreshVibrations();
}

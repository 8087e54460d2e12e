/*
 * Gives a contact's sound row its name, label and merging rule. The value identifier tells tones
 * from vibrations, and the value itself is the sound's identifier, which the tone library turns
 * into a name. Two rows are the same when they stand for the same slot, whatever sound each one
 * holds.
 */
#include "KPUIContact/KRPropertyGroupAlertItem.h"

#include "Base/Format.h"
#include "KRFrameworkBundles.h"
#include "Services/ToneLibrary.h"

bool KRPropertyGroupAlertItem::isTone() const {
    const int32_t slot = labeledValue()->multiValueIdentifier();
    return slot == KPContactRingtoneSlot || slot == KPContactTextToneSlot;
}

bool KRPropertyGroupAlertItem::isVibration() const {
    const int32_t slot = labeledValue()->multiValueIdentifier();
    return slot == KPContactRingtoneVibrationSlot || slot == KPContactTextToneVibrationSlot;
}

std::optional<std::string> KRPropertyGroupAlertItem::displayStringForValue(const base::Value& value) const {
    const std::string* identifier = value.asString();
    // An absent value, or one that is not a string, reads as the default sound.
    if (value.isAbsent() || !identifier) return KRLocalizedFrameworkString("RINGTONE_CARD_ITEM_DEFAULT_VALUE");
    svc::ToneLibrary* library = svc::Tones::loaded();
    // Without a loaded library the raw identifier is shown instead of a name.
    if (!library) return *identifier;
    if (isVibration()) return library->vibrationName(*identifier);
    return library->toneName(*identifier);
}

std::optional<std::string> KRPropertyGroupAlertItem::displayLabel() const {
    // Vibration is tested first because its rows share one label for ringtones and text tones; the
    // property matters only for tones.
    if (isVibration()) return KRLocalizedFrameworkString("VIBRATION_CARD_ITEM_LABEL");
    return KRLocalizedFrameworkString(property() == KPContactTextToneProperty ? "TEXTTONE_CARD_ITEM_LABEL"
                                                                              : "RINGTONE_CARD_ITEM_LABEL");
}

// Unlike the base rule, this compares neither contacts nor values and ignores the editing flag.
bool KRPropertyGroupAlertItem::isEquivalentToItem_whenEditing(const KRPropertyGroupItem* other, bool) const {
    return other && other->property() == property() &&
           other->labeledValue()->multiValueIdentifier() == labeledValue()->multiValueIdentifier();
}

std::string KRPropertyGroupAlertItem::description() const {
    return base::format("<%@ %p> [%@] %@: %@", className(), base::FormatArg::pointer(this), property(),
                        isVibration() ? "vibration" : "tone", labeledValue()->value().stringOr("(null)"));
}

/*
 * Writes a contact's edits into its database record and saves them. Text goes through setString
 * and lists through setMultiValue, which turns each entry into its stored form with one of the
 * small converters below; setValue_forProperty picks the setter for a property given by name.
 * Setters change the record at once, but the database is saved only by saveContact or, for a
 * record still to be added to a KRKinroll, by saveContactInKinroll. Group memberships wait on the
 * record until one of those saves. Equality goes by record, not content.
 */
#include "KPUIContact/KPMutableContact.h"

#include "Base/AssociatedObjects.h"
#include "Base/Assert.h"
#include "Base/Format.h"
#include "Base/Log.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRProperties.h"
#include "KPUIContact/KPDate.h"
#include "KPUIContact/KPInstantMessageAddress.h"
#include "KPUIContact/KPLinkedRecords.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KPPostalAddress.h"
#include "KPUIContact/KPSocialProfile.h"

#include <algorithm>

namespace {

// The groups a record joins with its next save (addToGroup), kept on the
// record so that every editable contact of it writes them.
class PendingGroups final : public base::Object {
public:
    // Weak, so that waiting to join does not keep a group alive; one that is gone by the time of
    // the save is skipped.
    std::vector<base::WeakPtr<KRRecord>> groups;
};
// Only the address matters, as the key of the associated object; the value is never read.
const char kPendingGroupsKey = 0;

// Writes the memberships into the handle the record is in, to be saved with it.
bool joinPendingGroups(KRRecordRef record) {
    // Nothing waiting counts as success, so an ordinary save goes on.
    base::RefPtr<PendingGroups> pending = base::associatedObjectAs<PendingGroups>(record, &kPendingGroupsKey);
    if (!pending) return true;
    // Stops at the first membership that fails and reports false, which keeps the callers from
    // saving. The list is left in place for a later attempt.
    for (const base::WeakPtr<KRRecord>& weak : pending->groups)
        if (base::RefPtr<KRRecord> group = weak.get())
            if (!KRGroupAddMember(group.get(), record)) return false;
    return true;
}

// Called only after a successful save; dropping the list earlier would lose the memberships if the
// save failed.
void forgetPendingGroups(KRRecordRef record) { base::setAssociatedObject(record, &kPendingGroupsKey, nullptr); }

// For lists whose values are stored as they are, such as e-mail addresses and URLs.
base::Value same(const base::Value& value) { return value; }

// Gives a none value when the entry is no phone number or has no string; setMultiValue then offers
// that none value to the list.
base::Value phoneString(const base::Value& value) {
    base::RefPtr<KPPhoneNumber> number = value.asObjectOf<KPPhoneNumber>();
    return number && number->stringValue() ? base::Value(*number->stringValue()) : base::Value();
}

// The record holds a date rather than components. Components that KPDate cannot turn into a date
// become a none value.
base::Value storedDate(const base::Value& value) {
    base::RefPtr<KPDateComponents> components = value.asObjectOf<KPDateComponents>();
    if (!components) return {};
    base::DateComponents c = components->components();
    std::optional<base::Date> date = KPDate::dateFromComponents(c);
    return date ? base::Value(*date) : base::Value();
}

base::Value instantMessageDictionary(const base::Value& value) {
    base::RefPtr<KPInstantMessageAddress> address = value.asObjectOf<KPInstantMessageAddress>();
    return address ? base::Value(address->addressDictionary()) : base::Value();
}

base::Value profileDictionary(const base::Value& value) {
    base::RefPtr<KPSocialProfile> profile = value.asObjectOf<KPSocialProfile>();
    return profile ? base::Value(profile->profileDictionary()) : base::Value();
}

base::Value addressDictionary(const base::Value& value) {
    base::RefPtr<KPPostalAddress> address = value.asObjectOf<KPPostalAddress>();
    return address ? base::Value(address->addressDictionary()) : base::Value();
}

// Anything but an array gives nullopt and an empty array gives an empty list; setMultiValue clears
// the property in both cases. Entries that are not labelled values are dropped. The references
// point to the array's own objects, so identifiers assigned later reach them too.
std::optional<KPLabeledValues> labeledValuesFrom(const base::Value& value) {
    const base::Array* array = value.asArray();
    if (!array) return std::nullopt;
    KPLabeledValues values;
    for (const base::Value& entry : *array)
        if (base::RefPtr<KPLabeledValue> labeled = entry.asObjectOf<KPLabeledValue>()) values.push_back(*labeled);
    return values;
}

// A value of another type gives nullopt, which setString then writes as a none value.
std::optional<std::string> stringFrom(const base::Value& value) {
    const std::string* text = value.asString();
    return text ? std::optional(*text) : std::nullopt;
}

}  // namespace

// The second argument has no effect here: a mutable contact works on the one record it is given.
// With a null record it starts from a newly created person, which has to go through
// saveContactInKinroll to be stored.
base::Ref<KPMutableContact> KPMutableContact::initWithRecord_unify(KRRecordRef record, bool) {
    base::RefPtr<KRRecord> person = record ? base::RefPtr<KRRecord>(record) : KRPersonCreate();
    return base::adoptRef(new KPMutableContact(std::move(person)));
}

// ---- Setters -------------------------------------------------------------------

void KPMutableContact::setString(KRPropertyID property, const std::optional<std::string>& value) {
    // An absent string writes a none value over whatever the property held, instead of leaving it
    // alone.
    KRRecordSetValue(record(), property, value ? base::Value(*value) : base::Value());
}

void KPMutableContact::setNamePrefix(std::optional<std::string> v) { setString(kKRPersonPrefixProperty, v); }
void KPMutableContact::setGivenName(std::optional<std::string> v) { setString(kKRPersonFirstNameProperty, v); }
void KPMutableContact::setMiddleName(std::optional<std::string> v) { setString(kKRPersonMiddleNameProperty, v); }
void KPMutableContact::setFamilyName(std::optional<std::string> v) { setString(kKRPersonLastNameProperty, v); }
void KPMutableContact::setPreviousFamilyName(std::optional<std::string>) {
    // The value is dropped; nothing is written to the record.
    KR_ASSERT_NOT_REACHED("previousFamilyName property not supported");
}
void KPMutableContact::setNameSuffix(std::optional<std::string> v) { setString(kKRPersonSuffixProperty, v); }
void KPMutableContact::setNickname(std::optional<std::string> v) { setString(kKRPersonNicknameProperty, v); }
void KPMutableContact::setPhoneticGivenName(std::optional<std::string> v) {
    setString(kKRPersonFirstNamePhoneticProperty, v);
}
void KPMutableContact::setPhoneticMiddleName(std::optional<std::string> v) {
    setString(kKRPersonMiddleNamePhoneticProperty, v);
}
void KPMutableContact::setPhoneticFamilyName(std::optional<std::string> v) {
    setString(kKRPersonLastNamePhoneticProperty, v);
}
void KPMutableContact::setOrganizationName(std::optional<std::string> v) { setString(kKRPersonOrganizationProperty, v); }
void KPMutableContact::setDepartmentName(std::optional<std::string> v) { setString(kKRPersonDepartmentProperty, v); }
void KPMutableContact::setJobTitle(std::optional<std::string> v) { setString(kKRPersonJobTitleProperty, v); }
void KPMutableContact::setNote(std::optional<std::string> v) { setString(kKRPersonNoteProperty, v); }

// Absent components, and components that make no date, both write a none value in place of the old
// birthday.
void KPMutableContact::setBirthday(std::optional<base::DateComponents> value) {
    std::optional<base::Date> date = value ? KPDate::dateFromComponents(*value) : std::nullopt;
    KRRecordSetValue(record(), kKRPersonBirthdayProperty, date ? base::Value(*date) : base::Value());
}

// Type 1 is an organisation; every other number is stored as a person.
void KPMutableContact::setContactType(int type) {
    KRRecordSetValue(record(), kKRPersonKindProperty,
                     base::Value(type == 1 ? kKRPersonKindOrganization : kKRPersonKindPerson));
}

// Replaces the whole list of a property; entries missing from values are gone afterwards. The
// stored function converts each value to what the database keeps. Setting the identifiers changes
// the caller's labelled values, not copies of them.
void KPMutableContact::setMultiValue(KRPropertyID property, const std::optional<KPLabeledValues>& values,
                                     const std::function<base::Value(const base::Value&)>& stored) {
    // No list and an empty list mean the same: the property is cleared, with no empty multi-value
    // left behind.
    if (!values || values->empty()) {
        KRRecordSetValue(record(), property, base::Value());
        return;
    }
    // The list has to be created with the property's own type, so the type is asked for rather
    // than assumed.
    base::Ref<KRMultiValue> list = KRMultiValueCreateMutable(KRPersonGetTypeOfProperty(property));
    KRIndex index = 0;
    for (const base::Ref<KPLabeledValue>& value : *values) {
        // Goes in as the entry's present number and may come back as another, so an entry that
        // started at -1 can learn its number.
        KRMultiValueIdentifier identifier = value->multiValueIdentifier();
        std::optional<std::string_view> label;
        // A view into the labelled value's own string, which lives through the call because the
        // loop holds the object by reference.
        if (value->label()) label = *value->label();
        // The index advances only after a successful insertion, so refused entries leave no gap.
        // If the second of three is refused, the first goes to 0 and the third to 1. A refused
        // entry also keeps its old identifier.
        if (KRMultiValueInsertAndCreateIdentifier(list.ptr(), stored(value->value()), label, index, &identifier)) {
            value->setMultiValueIdentifier(identifier);
            ++index;
        }
    }
    // Written once, after the loop, so the record receives the finished list.
    KRRecordSetValue(record(), property, base::Value(base::RefPtr<base::Object>(list.ptr())));
}

void KPMutableContact::setPhoneNumbers(const std::optional<KPLabeledValues>& v) {
    setMultiValue(kKRPersonPhoneProperty, v, phoneString);
}
void KPMutableContact::setEmailAddresses(const std::optional<KPLabeledValues>& v) {
    setMultiValue(kKRPersonEmailProperty, v, same);
}
void KPMutableContact::setUrlAddresses(const std::optional<KPLabeledValues>& v) {
    setMultiValue(kKRPersonURLProperty, v, same);
}
void KPMutableContact::setRelatedNames(const std::optional<KPLabeledValues>& v) {
    setMultiValue(kKRPersonRelatedNamesProperty, v, same);
}
// Entries carry KPDateComponents, which have to become dates before they are stored.
void KPMutableContact::setDates(const std::optional<KPLabeledValues>& v) {
    setMultiValue(kKRPersonDateProperty, v, storedDate);
}
void KPMutableContact::setInstantMessageAddresses(const std::optional<KPLabeledValues>& v) {
    setMultiValue(kKRPersonInstantMessageProperty, v, instantMessageDictionary);
}
void KPMutableContact::setSocialProfiles(const std::optional<KPLabeledValues>& v) {
    setMultiValue(kKRPersonSocialProfileProperty, v, profileDictionary);
}
void KPMutableContact::setPostalAddresses(const std::optional<KPLabeledValues>& v) {
    setMultiValue(kKRPersonAddressProperty, v, addressDictionary);
}

// In these lists the identifier is the slot number, so each entry is written straight to its slot
// instead of through setMultiValue. A slot the list leaves out is cleared: a list with only a tone
// keeps the tone and drops the vibration, and no list at all clears both, subject to the check on
// vibration slots below.
void KPMutableContact::setSounds(const std::optional<KPLabeledValues>& values, int32_t toneSlot, int32_t vibrationSlot) {
    bool toneGiven = false;
    bool vibrationGiven = false;
    for (const base::Ref<KPLabeledValue>& value : values.value_or(KPLabeledValues())) {
        const int32_t slot = value->multiValueIdentifier();
        // Stays nullopt when the value is not a string, which clears the slot just as a missing
        // entry does.
        std::optional<std::string_view> tone;
        if (const std::string* text = value->value().asString()) tone = *text;
        KRPersonSetSoundIdentifierForMultiValueIdentifier(record(), slot, tone);
        // Remembers which of the two slots were mentioned, so that the code after the loop does
        // not clear something just written.
        toneGiven |= slot == toneSlot;
        vibrationGiven |= slot == vibrationSlot;
    }
    if (!toneGiven) KRPersonSetSoundIdentifierForMultiValueIdentifier(record(), toneSlot, std::nullopt);
    // Where the getters offer no vibration slot, its absence says nothing.
    if (!vibrationGiven && offersVibrationSlots())
        KRPersonSetSoundIdentifierForMultiValueIdentifier(record(), vibrationSlot, std::nullopt);
}

void KPMutableContact::setRingtone(const std::optional<KPLabeledValues>& v) {
    setSounds(v, KPContactRingtoneSlot, KPContactRingtoneVibrationSlot);
}
void KPMutableContact::setTextTone(const std::optional<KPLabeledValues>& v) {
    setSounds(v, KPContactTextToneSlot, KPContactTextToneVibrationSlot);
}

// Sets a property known only by name. A value of the wrong type is not rejected: the conversion
// yields nothing and the property is cleared. Callers must therefore pass labelled values in an
// array for list properties, a KPDateComponents for the birthday and a string for the rest.
void KPMutableContact::setValue_forProperty(const base::Value& value, std::string_view property) {
    // Sounds and the birthday are handled by name first. Sounds go to slots rather than to a
    // multi-value, and a birthday arrives as an object that the string case at the end could not
    // read.
    if (property == KPContactRingtoneProperty) return setRingtone(labeledValuesFrom(value));
    if (property == KPContactTextToneProperty) return setTextTone(labeledValuesFrom(value));
    if (property == KPContactBirthdayProperty) {
        base::RefPtr<KPDateComponents> day = value.asObjectOf<KPDateComponents>();
        return setBirthday(day ? std::optional(day->components()) : std::nullopt);
    }
    const KRPropertyID id = propertyIDForProperty(property);
    // A name with no database property is ignored without notice.
    if (id == -1) return;
    switch (id) {
    case kKRPersonPhoneProperty: return setPhoneNumbers(labeledValuesFrom(value));
    case kKRPersonEmailProperty: return setEmailAddresses(labeledValuesFrom(value));
    case kKRPersonURLProperty: return setUrlAddresses(labeledValuesFrom(value));
    case kKRPersonRelatedNamesProperty: return setRelatedNames(labeledValuesFrom(value));
    case kKRPersonDateProperty: return setDates(labeledValuesFrom(value));
    case kKRPersonInstantMessageProperty: return setInstantMessageAddresses(labeledValuesFrom(value));
    case kKRPersonSocialProfileProperty: return setSocialProfiles(labeledValuesFrom(value));
    case kKRPersonAddressProperty: return setPostalAddresses(labeledValuesFrom(value));
    // Every property not listed above is treated as text, so a new list property needs its own
    // case; here its array would turn into a none value.
    default: return setString(id, stringFrom(value));
    }
}

// Derives the type from which names are present. An organisation alone gives 1; a given or family
// name gives 0. With both present and a current type of 1, preserveOrganization keeps 1, while
// without it the contact becomes 0.
void KPMutableContact::updateContactType(bool preserveOrganization) {
    const std::optional<std::string> organization = organizationName();
    const bool hasPersonName = givenName() || familyName();
    // With neither kind of name there is nothing to judge by, so the type stays as it is.
    if (!organization && !hasPersonName) return;
    const int current = contactType();
    int type = organization && !hasPersonName ? 1 : 0;
    if (preserveOrganization && current == 1 && organization) type = 1;
    // Writes only on a real change, so the record is not touched needlessly.
    if (type != current) setContactType(type);
}

// ---- Database changes -------------------------------------------------------------

bool KPMutableContact::saveContact() {
    // Saves through the handle the contact is already in. A read-only contact, or one without a
    // handle, is refused before anything is written.
    if (isReadonly()) {
        base::Log::plain(base::format("Attempting to save readonly contact, %p", base::FormatArg::pointer(this)));
        return false;
    }
    if (!kinroll()) {
        KR_LOG_ERROR("Can only save contacts that are already in Kinroll.");
        KR_ASSERT_NOT_REACHED("Can only save contacts that are already in Kinroll.");
        return false;
    }
    // The memberships must be written first so that this same save stores them, and they are
    // forgotten only once it succeeds; after a failure the next save tries them again.
    if (!joinPendingGroups(record()) || !KRKinrollSave(kinroll())) return false;
    forgetPendingGroups(record());
    return true;
}

// Adds the record to the given handle and saves it there, for contacts that are not in a database
// yet.
bool KPMutableContact::saveContactInKinroll(KRKinrollRef kinroll) {
    if (isReadonly()) {
        base::Log::plain(base::format("Attempting to save readonly contact, %p", base::FormatArg::pointer(this)));
        return false;
    }
    // If the record cannot be added, the method stops here and the contact keeps its former handle
    // and source.
    if (!kinroll || !KRKinrollAddRecord(kinroll, record())) return false;
    // Runs after the record has been added, because memberships are written into the handle the
    // record is in.
    const bool saved = joinPendingGroups(record()) && KRKinrollSave(kinroll);
    if (saved) forgetPendingGroups(record());
    // Handle and source are taken over even when the save failed, since the record has been added
    // to the handle by now. The return value still reports the failure.
    setKinroll(kinroll);
    setSource(KRPersonCopySource(record()).get());
    return saved;
}

bool KPMutableContact::deleteContact() {
    // A contact outside any handle has nothing to remove, and false is returned.
    if (!kinroll()) return false;
    if (!KRKinrollRemoveRecord(kinroll(), record())) return false;
    const bool saved = saveContact();
    // The cached linked contacts are dropped whether or not the save worked, because the removal
    // has already been made in the handle.
    setLinkedContacts(std::nullopt);
    return saved;
}

bool KPMutableContact::linkToContact(const KPContact* other) {
    // This contact needs a handle to save through, and the other must have an original record,
    // since that is what gets linked.
    if (!kinroll() || !other || !other->originalRecord()) return false;
    if (!kp_links::linkPerson(record(), other->originalRecord())) return false;
    const bool saved = saveContact();
    // Linking changes who belongs together, so the list held from before is discarded even if the
    // save fails.
    setLinkedContacts(std::nullopt);
    return saved;
}

bool KPMutableContact::unlinkContact() {
    if (!kinroll()) return false;
    // When the library refuses to unlink, nothing is saved.
    if (!kp_links::unlink(record())) return false;
    return saveContact();
}

// Only notes the group; the membership is written by the next successful save. True therefore
// means noted, not joined. The group must already belong to a handle, or it is refused.
bool KPMutableContact::addToGroup(KRRecordRef group) {
    if (!group || !KRRecordGetKinroll(group)) return false;
    // The list hangs on the record, not on this object, so another mutable contact of the same
    // record adds to it and can save it.
    base::RefPtr<PendingGroups> pending = base::associatedObjectAs<PendingGroups>(record(), &kPendingGroupsKey);
    if (!pending) {
        pending = base::adoptRef(new PendingGroups);
        base::setAssociatedObject(record(), &kPendingGroupsKey, pending);
    }
    pending->groups.emplace_back(group);
    return true;
}

// Fills gaps from another contact without overwriting. An absent property is taken over whole, a
// single value already present stays, and lists are merged. Given own entries home/A and other
// entries home/A and work/B, the result is home/A, work/B. Changes go to the record and still need
// a save.
void KPMutableContact::addProperties_excludingProperties_fromContact(const std::vector<std::string>& properties,
                                                                     const std::vector<std::string>& excluded,
                                                                     const KPContact* other) {
    if (!other) return;
    for (const std::string& property : properties) {
        if (std::find(excluded.begin(), excluded.end(), property) != excluded.end()) continue;
        const base::Value mine = valueForProperty(property);
        const base::Value theirs = other->valueForProperty(property);
        if (mine.isAbsent()) {
            if (!theirs.isAbsent()) setValue_forProperty(theirs, property);
            continue;
        }
        if (!mine.isArray()) continue;  // a single value stays
        // Dereferenced without a test because labeledValuesFrom returns a list for any array, and
        // the line above let only arrays through.
        KPLabeledValues combined = *labeledValuesFrom(mine);
        // Incoming entries are compared with this contact's original entries, not with those just
        // added, so two equal new entries from the other contact are both taken.
        const KPLabeledValues own = combined;
        for (const base::Ref<KPLabeledValue>& value : labeledValuesFrom(theirs).value_or(KPLabeledValues())) {
            const bool held = std::any_of(own.begin(), own.end(), [&](const base::Ref<KPLabeledValue>& m) {
                return m->isEqualToLabelledValue(value.ptr());
            });
            if (held) continue;
            // A new object with -1 is made because the other contact's identifier belongs to that
            // contact's list. Reusing the object itself would also let setMultiValue renumber the
            // other contact's entry.
            combined.push_back(
                KPLabeledValue::labeledValueWithMultiValueIdentifier_label_value(-1, value->label(), value->value()));
        }
        base::Array array;
        // Wrapped again as an array of objects, the form setValue_forProperty expects for a list.
        for (const base::Ref<KPLabeledValue>& value : combined)
            array.emplace_back(base::RefPtr<base::Object>(value.ptr()));
        setValue_forProperty(base::Value(std::move(array)), property);
    }
}

// ---- Equality ------------------------------------------------------------------------

bool KPMutableContact::isEqual(const base::Object* other) const {
    // Null and objects that are no contact at all simply compare unequal; only an immutable
    // contact triggers the assertion.
    const auto* contact = dynamic_cast<const KPContact*>(other);
    if (!contact) return false;
    if (!dynamic_cast<const KPMutableContact*>(contact)) {
        KR_ASSERT_NOT_REACHED("isEqual: not implemented for comparing mutable and immutable contacts");
        return false;
    }
    // Two mutable contacts are equal when they edit the same record object, whatever their values.
    // Separate records with the same content are unequal.
    return record() == contact->record();
}

bool KPMutableContact::isEqualToContact(const KPContact*) const {
    // Comparing by content is not offered for mutable contacts; use isEqual, which compares
    // records.
    KR_ASSERT_NOT_REACHED("isEqualToContact: not implemented for mutable contacts");
    return false;
}

bool KPMutableContact::isEqualToContact_includeIdentifiers(const KPContact*, bool) const {
    KR_ASSERT_NOT_REACHED("isEqualToContact:includeIdentifiers: not implemented for mutable contacts");
    return false;
}

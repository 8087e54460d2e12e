/*
 * Wraps a person record of the contacts database as an object with typed values. Each contact
 * keeps the original record, which gives its identity and links, and a working record that values
 * are read from: the same record for a plain contact, a merged one for a unified contact. Getters
 * convert stored values on each call, while the linked contacts of a unified contact are built
 * once and kept until reloadRecord(). Photo changes and deletion go through that linked list, so
 * they reach every linked record. Limits and labels come from the policy of the contact's source.
 */
#include "KPUIContact/KPContact.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Base/Log.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "ContactsDatabase/KRPolicy.h"
#include "ContactsDatabase/KRProperties.h"
#include "KPUIContact/KPDate.h"
#include "KPUIContact/KPInstantMessageAddress.h"
#include "KPUIContact/KPLinkedRecords.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KPPostalAddress.h"
#include "KPUIContact/KPSocialProfile.h"
#include "KPUIContact/KPValueKeys.h"
#include "KRAccounts.h"
#include "KRCapabilitiesManager.h"
#include "KRPersonAdditions.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// A crop rectangle's edge in whole pixels. Rectangles come from pickers and
// hosts: one far past the picture is clamped to it later, so a value past
// the range of int stands at the range's end (NaN at 0) rather than wrapping.
int cropPixels(float points) {
    // The work is done in double because float cannot hold the largest int exactly: 2147483647
    // would become 2147483648 and overflow in the cast. 12.9 gives 12, -3.7 gives -3, and 3e10
    // gives 2147483647.
    const double whole = std::trunc(double(points));
    // NaN passes through clamp unchanged, and casting it to int is undefined, so it is caught
    // first.
    if (std::isnan(whole)) return 0;
    return int(std::clamp(whole, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// One row of the table that both property conversions scan, by name in one direction and by ID in
// the other.
struct PropertyName {
    std::string_view name;
    KRPropertyID property;
};

// Ringtone and text tone share the sound property, which maps back to "ringtone".
constexpr PropertyName kPropertyNames[] = {
    {KPContactNamePrefixProperty, kKRPersonPrefixProperty},
    {KPContactGivenNameProperty, kKRPersonFirstNameProperty},
    {KPContactMiddleNameProperty, kKRPersonMiddleNameProperty},
    {KPContactFamilyNameProperty, kKRPersonLastNameProperty},
    {KPContactNameSuffixProperty, kKRPersonSuffixProperty},
    {KPContactNicknameProperty, kKRPersonNicknameProperty},
    {KPContactPhoneticGivenNameProperty, kKRPersonFirstNamePhoneticProperty},
    {KPContactPhoneticMiddleNameProperty, kKRPersonMiddleNamePhoneticProperty},
    {KPContactPhoneticFamilyNameProperty, kKRPersonLastNamePhoneticProperty},
    {KPContactOrganizationNameProperty, kKRPersonOrganizationProperty},
    {KPContactDepartmentNameProperty, kKRPersonDepartmentProperty},
    {KPContactJobTitleProperty, kKRPersonJobTitleProperty},
    {KPContactBirthdayProperty, kKRPersonBirthdayProperty},
    {KPContactNoteProperty, kKRPersonNoteProperty},
    {KPContactPhoneNumbersProperty, kKRPersonPhoneProperty},
    {KPContactEmailAddressesProperty, kKRPersonEmailProperty},
    {KPContactUrlAddressesProperty, kKRPersonURLProperty},
    {KPContactDatesProperty, kKRPersonDateProperty},
    {KPContactInstantMessageAddressesProperty, kKRPersonInstantMessageProperty},
    {KPContactSocialProfilesProperty, kKRPersonSocialProfileProperty},
    {KPContactPostalAddressesProperty, kKRPersonAddressProperty},
    {KPContactRelatedNamesProperty, kKRPersonRelatedNamesProperty},
    {KPContactRingtoneProperty, kKRPersonSoundProperty},
    {KPContactTextToneProperty, kKRPersonSoundProperty},
};

// Lets a reference to an object take the place of a plain value in lists and results.
base::Value objectValue(base::RefPtr<base::Object> object) { return base::Value(std::move(object)); }

// The labelled value's value for a stored entry of a property.
base::Value fromStored(KRPropertyID property, const base::Value& stored) {
    // Properties with a class of their own are wrapped in it; the others pass through as stored.
    // An entry of an unexpected type is not dropped here: it becomes an object built from nothing,
    // or an absent value for a date, so a list keeps its length.
    switch (property) {
    case kKRPersonPhoneProperty: {
        const std::string* number = stored.asString();
        return objectValue(
            KPPhoneNumber::phoneNumberWithStringValue(number ? std::optional(*number) : std::nullopt).ptr());
    }
    case kKRPersonDateProperty:
        if (std::optional<base::Date> date = stored.asDate())
            return objectValue(KPDateComponents::componentsWith(KPDate::componentsFromDate(*date)).ptr());
        return base::Value();
    case kKRPersonInstantMessageProperty: {
        // This must outlive the pointer below, which refers to it when the stored value is not a
        // dictionary.
        const base::Dictionary empty;
        const base::Dictionary* d = stored.asDictionary() ? stored.asDictionary() : &empty;
        return objectValue(KPInstantMessageAddress::instantMessageAddressWithUsername_service(
                               kp_keys::stringIn(*d, kKRPersonInstantMessageUsernameKey),
                               kp_keys::stringIn(*d, kKRPersonInstantMessageServiceKey))
                               .ptr());
    }
    case kKRPersonSocialProfileProperty:
        return objectValue(KPSocialProfile::socialProfileWithDictionary(stored.asDictionary() ? *stored.asDictionary()
                                                                                              : base::Dictionary())
                               .ptr());
    case kKRPersonAddressProperty:
        return objectValue(KPPostalAddress::postalAddressWithDictionary(stored.asDictionary() ? *stored.asDictionary()
                                                                                              : base::Dictionary())
                               .ptr());
    default: return stored;  // e-mail addresses, URLs, related names
    }
}

base::Value labeledValuesAsValue(const std::optional<KPLabeledValues>& values) {
    // No list gives an absent value, not an empty array, so callers can tell the two apart.
    if (!values) return {};
    base::Array array;
    for (const base::Ref<KPLabeledValue>& value : *values) array.push_back(objectValue(value.ptr()));
    return base::Value(std::move(array));
}

// Names the property in both the log and the assertion. Callers still return an empty result
// afterwards and do not count on the assertion to stop them.
void reportConversionFailure(KRPropertyID property) {
    const std::string message =
        base::format("Couldn’t convert property: %@", KRPersonCopyLocalizedPropertyName(property).value_or(""));
    KR_LOG_ERROR(message);
    KR_ASSERT_NOT_REACHED(message);
}

}  // namespace

// ---- Creation --------------------------------------------------------------

KPContact::KPContact(base::RefPtr<KRRecord> record, bool unify) : m_originalRecord(std::move(record)), m_unified(unify) {
    // A contact without a record has no source, kinroll or working record, which is why the
    // getters below test record() first.
    if (!m_originalRecord) return;
    m_source = KRPersonCopySource(m_originalRecord.get());
    if (m_source) m_kinroll = KRRecordGetKinroll(m_source.get());
    // The merged record is a separate one, so a unified contact must keep the original as well to
    // find its links and its ID. A plain contact uses one record for both.
    m_record =
        unify ? base::RefPtr<KRRecord>(kp_links::createUnifiedPerson(m_originalRecord.get()).ptr()) : m_originalRecord;
}

// The only failure is a missing record; it is logged and asserted before null is returned. Callers
// below that dereference the result at once have already made sure of their record.
base::RefPtr<KPContact> KPContact::initWithRecord_unify(KRRecordRef record, bool unify) {
    if (!record) {
        KR_LOG_ERROR("Missing KRRecordRef for KPContact init.");
        KR_ASSERT_NOT_REACHED("Missing KRRecordRef for KPContact init.");
        return nullptr;
    }
    return base::adoptRefPtr(new KPContact(base::RefPtr<KRRecord>(record), unify));
}

// An empty contact has no record at all, so its ID is the invalid one and isUnknown() is true.
base::Ref<KPContact> KPContact::contact() { return base::adoptRef(new KPContact(nullptr, false)); }

// Finds the person saved with a screen's state. The ID alone is not enough, since it may now
// belong to someone else, so the saved names must also match the record found.
base::RefPtr<KPContact> KPContact::contactWithStateRestorationCoder_kinroll(const tk::StateRestorationCoder& coder,
                                                                            KRKinrollRef kinroll) {
    const base::Value firstName = coder.decodeObjectForKey("FirstName");
    const base::Value lastName = coder.decodeObjectForKey("LastName");
    const int64_t stored = coder.decodeIntegerForKey("Identifier");
    // The range is checked before the cast. If the ID type has 32 bits, a stored 4294967297 would
    // otherwise turn into 1 and find an unrelated person.
    if (stored < std::numeric_limits<KRRecordID>::min() || stored > std::numeric_limits<KRRecordID>::max())
        return nullptr;
    const KRRecordID identifier = KRRecordID(stored);
    if (identifier == kKRRecordInvalidID || !kinroll) return nullptr;
    KRRecordRef person = KRKinrollGetPersonWithRecordID(kinroll, identifier);
    if (!person) {
        KR_LOG_DIAGNOSTIC(base::format("%@: no person with record %d", "contactWithStateRestorationCoder", identifier));
        return nullptr;
    }
    base::RefPtr<KPContact> contact = contactWithRecord(person);
    const auto differs = [](const base::Value& stored, const std::optional<std::string>& current) {
        // A name that was not stored is not compared. A stored name differs when the record has
        // none, when it is not a string, or when the text is not identical: "Ann" against "Anna"
        // rejects the record.
        return !stored.isAbsent() && !(stored.asString() && current && *stored.asString() == *current);
    };
    if (differs(firstName, contact->givenName()) || differs(lastName, contact->familyName())) {
        KR_LOG_DIAGNOSTIC(base::format("%@: names differ for record %d", "contactWithStateRestorationCoder", identifier));
        return nullptr;
    }
    KR_LOG_DIAGNOSTIC(base::format("%@: found record %d", "contactWithStateRestorationCoder", identifier));
    return contact;
}

// The copy is built on the original record without merging, so a unified contact yields a copy of
// one person, not of the whole linked group.
base::Ref<KPMutableContact> KPContact::mutableCopy() const {
    return KPMutableContact::contactWithRecord_unify(originalRecord(), false);
}

// ---- Records and identity ----------------------------------------------------

KRRecordID KPContact::recordID() const {
    return m_originalRecord ? KRRecordGetRecordID(m_originalRecord.get()) : kKRRecordInvalidID;
}

// This asks the record itself for its kinroll, not m_kinroll, so setKinroll() does not turn an
// unknown contact into a known one.
bool KPContact::isUnknown() const { return !m_originalRecord || !KRRecordGetKinroll(m_originalRecord.get()); }

bool KPContact::isReadonly() const {
    // Without a source nothing forbids changes, so the contact counts as writable.
    if (!m_unified) return m_source && KRSourceIsContentReadonly(m_source.get());
    const std::vector<base::Ref<KPContact>> linked = linkedContacts();
    // One writable linked contact is enough to make the unified contact writable. The linked
    // contacts are not unified, so each answers from its own source and the recursion ends after
    // one level. An empty list would answer true.
    return std::all_of(linked.begin(), linked.end(), [](const base::Ref<KPContact>& c) { return c->isReadonly(); });
}

bool KPContact::isFacebook() const {
    // A negative value means the source has not been asked yet; afterwards 0 or 1 is kept, so the
    // account lookup runs once per contact.
    if (m_facebook < 0) m_facebook = m_source && KRAccountSourceIsFacebook(m_source.get()) ? 1 : 0;
    return m_facebook == 1;
}

std::string KPContact::primarySourceName() const { return KRAccountPrimarySourceNameForPerson(record(), nullptr); }

void KPContact::setSource(KRRecordRef source) { m_source = source; }

// Also replaces the source with the kinroll's default one, or clears it for a null kinroll. To use
// another source, call setSource() after this, not before.
void KPContact::setKinroll(KRKinrollRef kinroll) {
    m_kinroll = kinroll;
    m_source = kinroll ? KRKinrollCopyDefaultSource(kinroll) : nullptr;
}

// Replaces the kept list. Passing no list makes a unified contact look its links up again on the
// next call; a plain contact never consults the list.
void KPContact::setLinkedContacts(std::optional<std::vector<base::Ref<KPContact>>> contacts) {
    m_linkedContacts = std::move(contacts);
}

// ---- Linked contacts -----------------------------------------------------------

bool KPContact::hasLinkedContacts() const {
    // The link property holds -1 for a person who is not linked to others.
    return m_originalRecord && KRRecordGetIntValue(m_originalRecord.get(), kKRPersonLinkProperty) != -1;
}

std::vector<base::Ref<KPContact>> KPContact::linkedContacts() const {
    // Kept only for unified contacts: a contact holding itself would never go.
    if (!m_unified) return {base::Ref<KPContact>(const_cast<KPContact&>(*this))};
    if (!m_linkedContacts) {
        // The people are looked up from the original record, not the merged one, and wrapped
        // without merging. The result is kept, so repeated calls hand out the same contact objects
        // until the list is reset.
        std::vector<base::Ref<KPContact>> contacts;
        for (const base::Ref<KRRecord>& person : kp_links::copyAllLinkedPeople(originalRecord()))
            contacts.push_back(*initWithRecord_unify(person.ptr(), false));
        m_linkedContacts = std::move(contacts);
    }
    return *m_linkedContacts;
}

// Call this after linked records change, since the merged record is built from them at one moment.
// A plain contact works on the original record directly and has nothing to rebuild.
void KPContact::reloadRecord() {
    if (!m_unified) return;
    m_record = base::RefPtr<KRRecord>(kp_links::createUnifiedPerson(originalRecord()).ptr());
    // The links may have changed too, so the kept list goes with the old merged record. Contacts
    // already handed out stay valid but are no longer the ones returned.
    m_linkedContacts.reset();
}

// Compares IDs rather than record addresses, since the preferred person may come back as another
// reference to the same person. With no preferred person the answer is false.
bool KPContact::isPreferredForName() const {
    base::RefPtr<KRRecord> preferred = kp_links::copyPreferredLinkedPersonForName(originalRecord());
    return preferred && KRRecordGetRecordID(preferred.get()) == recordID();
}

bool KPContact::isPreferredForPhoto() const {
    base::RefPtr<KRRecord> preferred = kp_links::copyPreferredLinkedPersonForImage(originalRecord());
    return preferred && KRRecordGetRecordID(preferred.get()) == recordID();
}

// Passing false does nothing. A preference is moved by passing true on another contact, not by
// clearing it here.
void KPContact::setPreferredForName(bool preferred) {
    if (preferred) kp_links::setPreferredLinkedPersonForName(record());
}

void KPContact::setPreferredForPhoto(bool preferred) {
    if (preferred) kp_links::setPreferredLinkedPersonForImage(record());
}

base::Ref<KPContact> KPContact::preferredContactForName() const {
    base::RefPtr<KRRecord> preferred = kp_links::copyPreferredLinkedPersonForName(originalRecord());
    // With no preferred person the contact answers with a copy of itself, so callers always get a
    // contact.
    if (!preferred) return copy();
    return *initWithRecord_unify(preferred.get(), false);
}

base::Ref<KPContact> KPContact::preferredContactForPhoto() const {
    base::RefPtr<KRRecord> preferred = kp_links::copyPreferredLinkedPersonForImage(originalRecord());
    // Here a copy also stands in when the preferred person is this very contact; otherwise the
    // result is a plain contact for that one person.
    if (!preferred || KRRecordGetRecordID(preferred.get()) == recordID()) return copy();
    return *initWithRecord_unify(preferred.get(), false);
}

// ---- Names and kind --------------------------------------------------------------

std::optional<std::string> KPContact::stringValue(KRPropertyID property) const {
    // The type is checked before the record, so asking for a property that is not a string is
    // reported even on an empty contact. An absent value on a string property is normal and gives
    // no report.
    if (KRPersonGetTypeOfProperty(property) != kKRStringPropertyType) {
        reportConversionFailure(property);
        return std::nullopt;
    }
    if (!record()) return std::nullopt;
    const base::Value value = KRRecordCopyValueUnfiltered(record(), property);
    const std::string* text = value.asString();
    return text ? std::optional(*text) : std::nullopt;
}

std::optional<std::string> KPContact::namePrefix() const { return stringValue(kKRPersonPrefixProperty); }
std::optional<std::string> KPContact::givenName() const { return stringValue(kKRPersonFirstNameProperty); }
std::optional<std::string> KPContact::middleName() const { return stringValue(kKRPersonMiddleNameProperty); }
std::optional<std::string> KPContact::familyName() const { return stringValue(kKRPersonLastNameProperty); }
// The database has no such property, so a call is treated as a programming error; the empty result
// is only for builds that continue past the assertion.
std::optional<std::string> KPContact::previousFamilyName() const {
    KR_ASSERT_NOT_REACHED("previousFamilyName property not supported");
    return std::nullopt;
}
std::optional<std::string> KPContact::nameSuffix() const { return stringValue(kKRPersonSuffixProperty); }
std::optional<std::string> KPContact::nickname() const { return stringValue(kKRPersonNicknameProperty); }
std::optional<std::string> KPContact::phoneticGivenName() const {
    return stringValue(kKRPersonFirstNamePhoneticProperty);
}
std::optional<std::string> KPContact::phoneticMiddleName() const {
    return stringValue(kKRPersonMiddleNamePhoneticProperty);
}
std::optional<std::string> KPContact::phoneticFamilyName() const {
    return stringValue(kKRPersonLastNamePhoneticProperty);
}
std::optional<std::string> KPContact::organizationName() const { return stringValue(kKRPersonOrganizationProperty); }
std::optional<std::string> KPContact::departmentName() const { return stringValue(kKRPersonDepartmentProperty); }
std::optional<std::string> KPContact::jobTitle() const { return stringValue(kKRPersonJobTitleProperty); }
// Unlike the other text getters this never answers "no value": a missing note is an empty string.
std::string KPContact::note() const { return stringValue(kKRPersonNoteProperty).value_or(""); }

std::optional<std::string> KPContact::fullName() const {
    return record() ? KRPersonCopyCompositeName(record()) : std::nullopt;
}

std::optional<std::string> KPContact::phoneticFullName() const {
    return record() ? KRPersonCopyCompositePhoneticName(record()) : std::nullopt;
}

// The name of the person alone, with organization and nickname left out. A unified contact first
// tries the linked person preferred for names; if that person has no such name, the merged
// record's name is used instead of giving up.
std::optional<std::string> KPContact::personName() const {
    if (m_unified)
        if (base::RefPtr<KRRecord> preferred = kp_links::copyPreferredLinkedPersonForName(originalRecord()))
            if (std::optional<std::string> name =
                    KRPersonCopyCompositeNameIgnoringOrganizationAndNickname(preferred.get(), true, true))
                return name;
    return record() ? KRPersonCopyCompositeNameIgnoringOrganizationAndNickname(record(), true, true) : std::nullopt;
}

int KPContact::contactType() const {
    if (!record()) return 0;
    const base::Value kind = KRRecordCopyValueUnfiltered(record(), kKRPersonKindProperty);
    // A record without a kind yields no integer, which does not equal the organization kind, so it
    // counts as a person (0).
    return kind.asInteger() == std::optional<int64_t>(kKRPersonKindOrganization) ? 1 : 0;
}

std::optional<std::string> KPContact::displayName() const {
    // There is no fallback between the two: an organization without an organization name has no
    // display name, even if it carries a person's name.
    return contactType() == 1 ? organizationName() : personName();
}

// The database's format 0 becomes 1 and any other format becomes 2, so 0 never appears as an
// order.
int KPContact::nameOrder() const { return KRPersonGetCompositeNameFormatForRecord(record()) != 0 ? 2 : 1; }
// A null record asks for the general format rather than one chosen for a particular name.
int KPContact::defaultNameOrder() { return KRPersonGetCompositeNameFormatForRecord(nullptr) != 0 ? 2 : 1; }

// ---- Values ---------------------------------------------------------------------

std::optional<KPLabeledValues> KPContact::multiValue(KRPropertyID property) const {
    // The type is a set of bits, so this tests the multi-value bit instead of comparing for
    // equality; multi-value strings and dictionaries both pass.
    if (!(KRPersonGetTypeOfProperty(property) & kKRMultiValueMask)) {
        reportConversionFailure(property);
        return std::nullopt;
    }
    if (!record()) return std::nullopt;
    const base::Value stored = KRRecordCopyValueUnfiltered(record(), property);
    base::RefPtr<KRMultiValue> list = stored.asObjectOf<KRMultiValue>();
    const KRIndex count = list ? KRMultiValueGetCount(list.get()) : 0;
    // An empty list and a missing one both give no value, so a list returned from here has at
    // least one entry.
    if (count == 0) return std::nullopt;
    KPLabeledValues values;
    // Order, identifiers and labels are carried over from the stored list, so each labelled value
    // can be matched to its entry there. Only the value itself is converted.
    for (KRIndex i = 0; i < count; ++i)
        values.push_back(KPLabeledValue::labeledValueWithMultiValueIdentifier_label_value(
            KRMultiValueGetIdentifierAtIndex(list.get(), i), KRMultiValueCopyLabelAtIndex(list.get(), i),
            fromStored(property, KRMultiValueCopyValueAtIndex(list.get(), i))));
    return values;
}

std::optional<base::DateComponents> KPContact::birthday() const {
    if (!record()) return std::nullopt;
    // A stored value that is not a date ends as no birthday rather than a conversion report.
    std::optional<base::Date> date = KRRecordCopyValue(record(), kKRPersonBirthdayProperty).asDate();
    if (!date) return std::nullopt;
    return KPDate::componentsFromDate(*date);
}

std::optional<KPLabeledValues> KPContact::phoneNumbers() const { return multiValue(kKRPersonPhoneProperty); }
std::optional<KPLabeledValues> KPContact::emailAddresses() const { return multiValue(kKRPersonEmailProperty); }
std::optional<KPLabeledValues> KPContact::urlAddresses() const { return multiValue(kKRPersonURLProperty); }
std::optional<KPLabeledValues> KPContact::dates() const { return multiValue(kKRPersonDateProperty); }
std::optional<KPLabeledValues> KPContact::instantMessageAddresses() const {
    return multiValue(kKRPersonInstantMessageProperty);
}
std::optional<KPLabeledValues> KPContact::socialProfiles() const { return multiValue(kKRPersonSocialProfileProperty); }
std::optional<KPLabeledValues> KPContact::postalAddresses() const { return multiValue(kKRPersonAddressProperty); }
std::optional<KPLabeledValues> KPContact::relatedNames() const { return multiValue(kKRPersonRelatedNamesProperty); }

bool KPContact::offersVibrationSlots() {
    return KRCapabilitiesManager::defaultCapabilitiesManager().hasVibratorCapability();
}

// Sounds are not a labelled list in the record: each is read by a fixed slot number, which becomes
// the identifier here. The tone comes first and the vibration second, the latter only on a device
// that can vibrate.
KPLabeledValues KPContact::soundValues(int32_t toneSlot, int32_t vibrationSlot) const {
    KPLabeledValues values;
    const auto slot = [&](int32_t identifier) {
        std::optional<std::string> tone =
            record() ? KRPersonCopySoundIdentifierForMultiValueIdentifier(record(), identifier) : std::nullopt;
        // A slot without a sound still gets an entry, with an absent value, so the list is never
        // empty and callers can rely on the positions.
        values.push_back(KPLabeledValue::labeledValueWithMultiValueIdentifier_label_value(
            identifier, std::nullopt, tone ? base::Value(*tone) : base::Value()));
    };
    slot(toneSlot);
    if (offersVibrationSlots()) slot(vibrationSlot);
    return values;
}

KPLabeledValues KPContact::ringtone() const { return soundValues(KPContactRingtoneSlot, KPContactRingtoneVibrationSlot); }
KPLabeledValues KPContact::textTone() const { return soundValues(KPContactTextToneSlot, KPContactTextToneVibrationSlot); }

std::optional<base::Data> KPContact::vCardRepresentation() const {
    return record() ? kp_links::copyVCardRepresentation(record()) : std::nullopt;
}

// Properties that the general path cannot serve are answered first. Ringtone and text tone share
// one property ID and could not be told apart by it, and the note keeps its empty string instead
// of an absent value.
base::Value KPContact::valueForProperty(std::string_view property) const {
    if (property == KPContactRingtoneProperty) return labeledValuesAsValue(ringtone());
    if (property == KPContactTextToneProperty) return labeledValuesAsValue(textTone());
    if (property == KPContactNoteProperty) return base::Value(note());
    // A birthday is stored as a date, so the string path at the end would report a conversion
    // failure for it.
    if (property == KPContactBirthdayProperty) {
        std::optional<base::DateComponents> day = birthday();
        return day ? objectValue(KPDateComponents::componentsWith(*day).ptr()) : base::Value();
    }
    const KRPropertyID id = propertyIDForProperty(property);
    // An unknown name has already been reported by the lookup.
    if (id == -1) return {};
    if (KRPersonGetTypeOfProperty(id) & kKRMultiValueMask) return labeledValuesAsValue(multiValue(id));
    std::optional<std::string> text = stringValue(id);
    return text ? base::Value(*text) : base::Value();
}

// ---- Property names -----------------------------------------------------------------

KRPropertyID KPContact::propertyIDForProperty(std::optional<std::string_view> property) {
    // No name is a valid question with the answer -1 and no report; an unknown name gives the same
    // -1 but is logged and asserted.
    if (!property) return -1;
    for (const PropertyName& entry : kPropertyNames)
        if (entry.name == *property) return entry.property;
    const std::string message = base::format("Failed to convert \"%@\" to KRPropertyID", *property);
    KR_LOG_ERROR(message);
    KR_ASSERT_NOT_REACHED(message);
    return -1;
}

// The first matching row wins, so the order of the two sound rows decides which name comes back.
std::optional<std::string> KPContact::propertyForPropertyID(KRPropertyID property) {
    for (const PropertyName& entry : kPropertyNames)
        if (entry.property == property) return std::string(entry.name);
    const std::string message = base::format("Failed to convert property ID \"%d\" to KP property name", property);
    KR_LOG_ERROR(message);
    KR_ASSERT_NOT_REACHED(message);
    return std::nullopt;
}

// The result can be longer than the input, because the sound property stands for two names. Phone
// and sound give three: phone numbers, text tone, ringtone. IDs without a name are left out, and
// no list gives no list.
std::optional<std::vector<std::string>> KPContact::propertiesFromPropertyIDs(
    const std::optional<std::vector<KRPropertyID>>& properties) {
    if (!properties) return std::nullopt;
    std::vector<std::string> names;
    for (KRPropertyID property : *properties) {
        if (property == kKRPersonSoundProperty) {
            names.emplace_back(KPContactTextToneProperty);
            names.emplace_back(KPContactRingtoneProperty);
        } else if (std::optional<std::string> name = propertyForPropertyID(property)) {
            names.push_back(std::move(*name));
        }
    }
    return names;
}

std::optional<std::string> KPContact::localizedNameForProperty(std::string_view property) const {
    return KRPersonCopyLocalizedPropertyName(propertyIDForProperty(property));
}

// ---- Source policy ------------------------------------------------------------------

int KPContact::maximumNumberOfValuesForProperty(std::string_view property) const {
    KRPolicyRef policy = m_source ? KRSourceGetPolicy(m_source.get()) : nullptr;
    // Without a policy there is no limit, expressed as the largest 32-bit number so that callers
    // can compare counts without a special case.
    if (!policy) return std::numeric_limits<int32_t>::max();
    return KRPolicyMaximumNumberOfValuesForProperty(policy, kKRPersonType, propertyIDForProperty(property));
}

std::vector<std::string> KPContact::supportedLabelsForProperty(std::string_view property) const {
    KRPolicyRef policy = m_source ? KRSourceGetPolicy(m_source.get()) : nullptr;
    std::optional<base::Dictionary> supported =
        policy ? KRPolicyCopySupportedLabelsForProperty(policy, kKRPersonType, propertyIDForProperty(property))
               : std::nullopt;
    // Without an answer from the policy the built-in labels apply. An empty answer is different:
    // it means no labels and gives an empty list.
    if (!supported) return KPLabeledValue::builtinLabelsForProperty(property);
    static constexpr std::string_view kFirst[] = {kKRHomeLabel,
                                                  kKRWorkLabel,
                                                  kKRPersonPhoneMobileLabel,
                                                  kKRPersonPhoneCompanyMainLabel,
                                                  kKRPersonPhoneWorkFAXLabel,
                                                  kKRPersonPhoneHomeFAXLabel,
                                                  kKRPersonPhoneAssistantLabel,
                                                  kKRPersonPhonePagerLabel,
                                                  kKRPersonPhoneCarLabel,
                                                  kKRPersonPhoneRadioLabel};
    std::vector<std::string> labels;
    // Known labels come first in the fixed order above, then the rest in the dictionary's key
    // order. If the policy supports work, home and a label "X", the result is home, work, "X".
    for (std::string_view label : kFirst)
        if (supported->contains(label)) labels.emplace_back(label);
    // Labels already taken by the first loop are skipped, so none appears twice.
    for (const std::string& key : supported->keys())
        if (std::find(std::begin(kFirst), std::end(kFirst), key) == std::end(kFirst)) labels.push_back(key);
    return labels;
}

bool KPContact::supportsCustomLabelsForProperty(std::string_view property) const {
    // Starts as true, so custom labels are allowed unless the call below says otherwise.
    bool custom = true;
    KRPersonAdditions::person_allowsLabels_customLabels_forProperty(record(), nullptr, &custom,
                                                                    propertyIDForProperty(property));
    return custom;
}

bool KPContact::supportsInstantMessageService() const {
    // No policy (no source, or the device's own) accepts anything: the
    // database's answer says so too.
    KRPolicyRef policy = m_source ? KRSourceGetPolicy(m_source.get()) : nullptr;
    // The policy has no direct question for this, so a throwaway address with a user name and a
    // service is offered to it. The probe is never set on a record.
    base::Ref<KRMultiValue> probe = KRMultiValueCreateMutable(kKRMultiDictionaryPropertyType);
    base::Dictionary address;
    address.set(std::string(kKRPersonInstantMessageUsernameKey), "unused");
    address.set(std::string(kKRPersonInstantMessageServiceKey), "unused");
    KRMultiValueAddValueAndLabel(probe.ptr(), base::Value(std::move(address)), kKRWorkLabel, nullptr);
    bool wouldChange = false;
    const bool accepted = KRPolicyShouldSetValueForRecordType(policy, kKRPersonType, kKRPersonInstantMessageProperty,
                                                              objectValue(probe.ptr()), &wouldChange);
    // A policy may accept a value only after altering it, for instance by dropping a part; that
    // counts as no support.
    return accepted && !wouldChange;
}

// ---- Photos -----------------------------------------------------------------------

std::optional<base::Data> KPContact::photoThumbnail() const {
    // A unified contact shows the picture of the linked person preferred for images. If that
    // person has no data in format 0, the original record's own picture is used.
    if (m_unified)
        if (base::RefPtr<KRRecord> preferred = kp_links::copyPreferredLinkedPersonForImage(originalRecord()))
            if (std::optional<base::Data> data = kp_links::copyImageDataWithFormat(preferred.get(), 0)) return data;
    return originalRecord() ? kp_links::copyImageDataWithFormat(originalRecord(), 0) : std::nullopt;
}

std::optional<base::Data> KPContact::largestAvailablePhoto() const { return largestAvailablePhotoAndCropRect(nullptr); }

// Reads from the person preferred for images even when this contact is not unified, and has no
// fallback to the contact's own record.
std::optional<base::Data> KPContact::largestAvailablePhotoAndCropRect(gfx::Rect* cropRect) const {
    base::RefPtr<KRRecord> preferred = kp_links::copyPreferredLinkedPersonForImage(originalRecord());
    if (!preferred) return std::nullopt;
    // The formats are tried in this order and the first with data wins; the sizes of the pictures
    // are not compared.
    for (int format : {2, 1, 4, 0}) {
        kp_links::CropRect crop;
        if (std::optional<base::Data> data = kp_links::copyImageDataAndCropRect(preferred.get(), format, &crop)) {
            // The rectangle is written only when a picture is found, so callers must not read it
            // after an empty result. Null means the caller does not want it.
            if (cropRect) *cropRect = gfx::Rect(float(crop.x), float(crop.y), float(crop.width), float(crop.height));
            return data;
        }
    }
    return std::nullopt;
}

void KPContact::setPhoto(const base::Data& data) {
    // Every linked person gets the picture, so it shows whichever of them is preferred for images.
    // For a plain contact the list is just the contact itself.
    for (const base::Ref<KPContact>& linked : linkedContacts()) kp_links::setImageData(linked->record(), data);
}

void KPContact::setImageData_forFormat_cropRect(const base::Data& data, int format, gfx::Rect cropRect) {
    // The rectangle is converted once, so all linked people get the same whole-pixel crop.
    const kp_links::CropRect crop{cropPixels(cropRect.origin.x), cropPixels(cropRect.origin.y),
                                  cropPixels(cropRect.size.width), cropPixels(cropRect.size.height)};
    for (const base::Ref<KPContact>& linked : linkedContacts())
        kp_links::setImageDataAndCropRect(linked->record(), data, format, crop);
}

void KPContact::removePhoto() {
    for (const base::Ref<KPContact>& linked : linkedContacts()) kp_links::removeImageData(linked->record());
}

// The largest centred square. A size of 100 by 151 leaves 51 over; half is 25.5, rounded to 26, so
// the square covers rows 26 to 126. A size of 300 by 200 gives x 50 and a side of 200.
gfx::Rect KPContact::_squareCropRectForSize(gfx::Size size) {
    const float w = size.width, h = size.height;
    if (w < h) return gfx::Rect(0, std::round((h - w) / 2), w, w);
    return gfx::Rect(std::round((w - h) / 2), 0, h, h);
}

base::RefPtr<gfx::Image> KPContact::_squareImage(const gfx::Image* image) {
    if (!image) return nullptr;
    // A square picture is returned as the same object, not a copy, so callers must not assume they
    // own a separate image.
    if (image->pixelWidth() == image->pixelHeight()) return base::RefPtr<gfx::Image>(const_cast<gfx::Image*>(image));
    return image->cropped(_squareCropRectForSize(gfx::Size(float(image->pixelWidth()), float(image->pixelHeight()))));
}

// ---- Identity and deletion ---------------------------------------------------------------

std::string KPContact::description() const {
    return base::format("<%@ %p> %@", className(), base::FormatArg::pointer(this), displayName().value_or("(null)"));
}

size_t KPContact::hash() const {
    // The ID is preferred, and the record's address serves only while there is none. A contact's
    // hash therefore changes when its record receives an ID, which matters to hashed collections
    // that already hold it.
    if (hasValidRecordID()) return size_t(recordID());
    return std::hash<const void*>()(record());
}

bool KPContact::isEqual(const base::Object* other) const {
    // The cast yields null for a null object or one of another class, and both compare unequal.
    const auto* contact = dynamic_cast<const KPContact*>(other);
    return contact && isEqualToContact_includeIdentifiers(contact, false);
}

bool KPContact::isEqualToContact(const KPContact* other) const {
    return isEqualToContact_includeIdentifiers(other, false);
}

bool KPContact::isEqualToContact_includeIdentifiers(const KPContact* other, bool includeIdentifiers) const {
    if (m_unified || !other) return false;
    // Records are compared by address, not by content: two people with identical values are still
    // different contacts.
    if (record() != other->record()) return false;
    if (!includeIdentifiers) return true;
    // With identifiers included, two unsaved contacts on the same record are not equal, because
    // neither has a valid ID.
    if (!hasValidRecordID() || !other->hasValidRecordID() || recordID() != other->recordID()) return false;
    // A missing source stands as the invalid ID, so two contacts without a source match on this
    // point.
    const KRRecordID mine = source() ? KRRecordGetRecordID(source()) : kKRRecordInvalidID;
    const KRRecordID theirs = other->source() ? KRRecordGetRecordID(other->source()) : kKRRecordInvalidID;
    return mine == theirs;
}

// Removes every writable linked record and saves once at the end. The answer is true only when no
// removal was refused and the save succeeded; it needs a kinroll, taken from the record or given
// by setKinroll().
bool KPContact::deleteContact() {
    if (!m_kinroll) return false;
    bool removedAll = true;
    int removed = 0;
    for (const base::Ref<KPContact>& linked : linkedContacts()) {
        // Read-only records are passed over without counting as failures: with one read-only and
        // one removed record the answer is still true.
        if (linked->isReadonly()) continue;
        // A refused removal does not stop the loop. If one record is removed and another refused,
        // the removal is saved and the answer is false, so false does not mean that nothing
        // changed.
        if (KRKinrollRemoveRecord(m_kinroll.get(), linked->record())) ++removed;
        else removedAll = false;
    }
    // Nothing removed: there is nothing to save and nothing was deleted.
    if (removed == 0) return false;
    base::RefPtr<KRError> error;
    if (!KRKinrollSave(m_kinroll.get(), &error)) {
        KR_LOG_ERROR(base::format("Save failed during deletion: %@", error ? error->errorDescription() : std::string()));
        // The removals are still pending in the kinroll after a failed save; without the revert a
        // later save could carry them out.
        KRKinrollRevert(m_kinroll.get());
        return false;
    }
    return removedAll;
}

#pragma once
// The current card's view of one person of the contacts database. Made from a
// person record; unless asked otherwise it reads every value from the unified
// person of that record, so one card shows the values of all linked records.
// Properties are named by strings (the KPContact…Property constants) and
// mapped to the database's property identifiers; multi-value properties come
// out as labelled values. Immutable in use: KPMutableContact changes values.
// Main thread only.

#include "Base/Calendar.h"
#include "Base/Ref.h"
#include "Base/Value.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "Drawing/Geometry.h"
#include "Drawing/Image.h"
#include "KPUIContact/KPLabeledValue.h"
#include "Toolkit/StateRestorationCoder.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KPMutableContact;

inline constexpr std::string_view KPContactNamePrefixProperty = "namePrefix";
inline constexpr std::string_view KPContactGivenNameProperty = "givenName";
inline constexpr std::string_view KPContactMiddleNameProperty = "middleName";
inline constexpr std::string_view KPContactFamilyNameProperty = "familyName";
inline constexpr std::string_view KPContactPreviousFamilyNameProperty = "previousFamilyName";
inline constexpr std::string_view KPContactNameSuffixProperty = "nameSuffix";
inline constexpr std::string_view KPContactNicknameProperty = "nickname";
inline constexpr std::string_view KPContactPhoneticGivenNameProperty = "phoneticGivenName";
inline constexpr std::string_view KPContactPhoneticMiddleNameProperty = "phoneticMiddleName";
inline constexpr std::string_view KPContactPhoneticFamilyNameProperty = "phoneticFamilyName";
inline constexpr std::string_view KPContactOrganizationNameProperty = "organizationName";
inline constexpr std::string_view KPContactDepartmentNameProperty = "departmentName";
inline constexpr std::string_view KPContactJobTitleProperty = "jobTitle";
inline constexpr std::string_view KPContactBirthdayProperty = "birthday";
inline constexpr std::string_view KPContactNoteProperty = "note";
inline constexpr std::string_view KPContactPhoneNumbersProperty = "phoneNumbers";
inline constexpr std::string_view KPContactEmailAddressesProperty = "emailAddresses";
inline constexpr std::string_view KPContactUrlAddressesProperty = "urlAddresses";
inline constexpr std::string_view KPContactDatesProperty = "dates";
inline constexpr std::string_view KPContactInstantMessageAddressesProperty = "instantMessageAddresses";
inline constexpr std::string_view KPContactSocialProfilesProperty = "socialProfiles";
inline constexpr std::string_view KPContactPostalAddressesProperty = "postalAddresses";
inline constexpr std::string_view KPContactRelatedNamesProperty = "relatedNames";
inline constexpr std::string_view KPContactRingtoneProperty = "ringtone";
inline constexpr std::string_view KPContactTextToneProperty = "textTone";

// Sound slots of the sound property, carried as labelled values' identifiers.
inline constexpr int32_t KPContactRingtoneSlot = -1;
inline constexpr int32_t KPContactRingtoneVibrationSlot = -101;
inline constexpr int32_t KPContactTextToneSlot = -2;
inline constexpr int32_t KPContactTextToneVibrationSlot = -102;

using KPLabeledValues = std::vector<base::Ref<KPLabeledValue>>;

class KPContact : public base::Object {
public:
    // No record: an error line, an assertion failure and nothing.
    static base::RefPtr<KPContact> initWithRecord_unify(KRRecordRef record, bool unify);
    static base::RefPtr<KPContact> initWithRecord(KRRecordRef record) { return initWithRecord_unify(record, true); }
    static base::RefPtr<KPContact> contactWithRecord(KRRecordRef record) { return initWithRecord_unify(record, true); }
    static base::RefPtr<KPContact> contactWithRecord_unify(KRRecordRef record, bool unify) {
        return initWithRecord_unify(record, unify);
    }
    // A contact without a record.
    static base::Ref<KPContact> contact();
    // The contact saved under "FirstName", "LastName" and "Identifier", or nothing.
    static base::RefPtr<KPContact> contactWithStateRestorationCoder_kinroll(const tk::StateRestorationCoder& coder,
                                                                            KRKinrollRef kinroll);

    // Immutable: a copy is the contact itself. The mutable copy works on
    // originalRecord, never unified.
    base::Ref<KPContact> copy() const { return base::Ref<KPContact>(const_cast<KPContact&>(*this)); }
    base::Ref<KPMutableContact> mutableCopy() const;

    // ---- Records and identity
    KRRecordRef originalRecord() const { return m_originalRecord.get(); }
    KRRecordRef record() const { return m_record.get(); }
    KRRecordRef source() const { return m_source.get(); }
    KRKinrollRef kinroll() const { return m_kinroll.get(); }
    bool isUnified() const { return m_unified; }
    KRRecordID recordID() const;
    bool hasValidRecordID() const { return recordID() != kKRRecordInvalidID; }
    bool isUnknown() const;
    bool isReadonly() const;
    bool isFacebook() const;
    std::string primarySourceName() const;

    void setSource(KRRecordRef source);
    // Also takes that database's default source.
    void setKinroll(KRKinrollRef kinroll);
    // Nothing makes the next linkedContacts rebuild the list.
    void setLinkedContacts(std::optional<std::vector<base::Ref<KPContact>>> contacts);

    // ---- Linked contacts
    bool hasLinkedContacts() const;
    // For a contact that is not unified: this contact alone.
    std::vector<base::Ref<KPContact>> linkedContacts() const;
    void reloadRecord();
    bool isPreferredForName() const;
    bool isPreferredForPhoto() const;
    void setPreferredForName(bool preferred);
    void setPreferredForPhoto(bool preferred);
    base::Ref<KPContact> preferredContactForName() const;
    base::Ref<KPContact> preferredContactForPhoto() const;

    // ---- Names and kind
    std::optional<std::string> namePrefix() const;
    std::optional<std::string> givenName() const;
    std::optional<std::string> middleName() const;
    std::optional<std::string> familyName() const;
    // Unsupported: an assertion failure.
    std::optional<std::string> previousFamilyName() const;
    std::optional<std::string> nameSuffix() const;
    std::optional<std::string> nickname() const;
    std::optional<std::string> phoneticGivenName() const;
    std::optional<std::string> phoneticMiddleName() const;
    std::optional<std::string> phoneticFamilyName() const;
    std::optional<std::string> organizationName() const;
    std::optional<std::string> departmentName() const;
    std::optional<std::string> jobTitle() const;
    // The empty string when there is none.
    std::string note() const;
    std::optional<std::string> fullName() const;
    std::optional<std::string> phoneticFullName() const;
    std::optional<std::string> personName() const;
    // 1 organization, 0 person.
    int contactType() const;
    std::optional<std::string> displayName() const;
    // 2 last name first, 1 first name first.
    int nameOrder() const;
    static int defaultNameOrder();

    // ---- Values (none, not an empty list, when a property has no values)
    std::optional<base::DateComponents> birthday() const;
    std::optional<KPLabeledValues> phoneNumbers() const;
    std::optional<KPLabeledValues> emailAddresses() const;
    std::optional<KPLabeledValues> urlAddresses() const;
    std::optional<KPLabeledValues> dates() const;
    std::optional<KPLabeledValues> instantMessageAddresses() const;
    std::optional<KPLabeledValues> socialProfiles() const;
    std::optional<KPLabeledValues> postalAddresses() const;
    std::optional<KPLabeledValues> relatedNames() const;
    // The tone slot, then (on a device with a vibrator) the vibration slot.
    KPLabeledValues ringtone() const;
    KPLabeledValues textTone() const;
    std::optional<base::Data> vCardRepresentation() const;

    // The getter of a property name as a value: a string, a KPDateComponents,
    // or an array of KPLabeledValue objects; nothing when absent.
    base::Value valueForProperty(std::string_view property) const;

    // ---- Property names
    // -1 for none (silently) and for an unknown name (an assertion failure).
    static KRPropertyID propertyIDForProperty(std::optional<std::string_view> property);
    static std::optional<std::string> propertyForPropertyID(KRPropertyID property);
    static std::optional<std::vector<std::string>> propertiesFromPropertyIDs(
        const std::optional<std::vector<KRPropertyID>>& properties);
    std::optional<std::string> localizedNameForProperty(std::string_view property) const;

    // ---- Source policy
    int maximumNumberOfValuesForProperty(std::string_view property) const;
    std::vector<std::string> supportedLabelsForProperty(std::string_view property) const;
    bool supportsCustomLabelsForProperty(std::string_view property) const;
    bool supportsInstantMessageService() const;

    // ---- Photos (nothing here saves)
    std::optional<base::Data> photoThumbnail() const;
    std::optional<base::Data> largestAvailablePhoto() const;
    std::optional<base::Data> largestAvailablePhotoAndCropRect(gfx::Rect* cropRect) const;
    void setPhoto(const base::Data& data);
    void setImageData_forFormat_cropRect(const base::Data& data, int format, gfx::Rect cropRect);
    void removePhoto();
    static base::RefPtr<gfx::Image> _squareImage(const gfx::Image* image);
    static gfx::Rect _squareCropRectForSize(gfx::Size size);

    // ---- Identity and deletion
    std::string description() const override;
    size_t hash() const override;
    bool isEqual(const base::Object* other) const override;
    virtual bool isEqualToContact(const KPContact* other) const;
    virtual bool isEqualToContact_includeIdentifiers(const KPContact* other, bool includeIdentifiers) const;
    // Removes every linked record that is not read-only and saves. NO when a
    // removal or the save fails, or when there was nothing it could remove.
    virtual bool deleteContact();

protected:
    KPContact(base::RefPtr<KRRecord> record, bool unify);

    std::optional<std::string> stringValue(KRPropertyID property) const;
    std::optional<KPLabeledValues> multiValue(KRPropertyID property) const;
    KPLabeledValues soundValues(int32_t toneSlot, int32_t vibrationSlot) const;
    // Whether the vibration slots are offered on this device.
    static bool offersVibrationSlots();

private:
    base::RefPtr<KRRecord> m_originalRecord;
    base::RefPtr<KRRecord> m_record;
    base::RefPtr<KRRecord> m_source;
    base::RefPtr<KRKinroll> m_kinroll;
    bool m_unified = false;
    mutable std::optional<std::vector<base::Ref<KPContact>>> m_linkedContacts;
    mutable int m_facebook = -1;
};

#pragma once
// The writable contact: one person record, never unified. Every setter writes
// into that record; the database changes only through saveContact,
// saveContactInKinroll, deleteContact, linkToContact and unlinkContact
// (addToGroup waits for the next of the first two).
// No setter saves. Main thread only.

#include "KPUIContact/KPContact.h"

class KPMutableContact final : public KPContact {
public:
    // No record: a new person outside any database. Never unified.
    static base::Ref<KPMutableContact> initWithRecord_unify(KRRecordRef record, bool unify);
    static base::Ref<KPMutableContact> init() { return initWithRecord_unify(nullptr, false); }
    static base::Ref<KPMutableContact> initWithRecord(KRRecordRef record) { return initWithRecord_unify(record, false); }
    static base::Ref<KPMutableContact> contact() { return initWithRecord_unify(nullptr, false); }
    static base::Ref<KPMutableContact> contactWithRecord(KRRecordRef record) {
        return initWithRecord_unify(record, false);
    }
    static base::Ref<KPMutableContact> contactWithRecord_unify(KRRecordRef record, bool unify) {
        return initWithRecord_unify(record, unify);
    }

    // ---- Setters (none writes none)
    void setNamePrefix(std::optional<std::string> value);
    void setGivenName(std::optional<std::string> value);
    void setMiddleName(std::optional<std::string> value);
    void setFamilyName(std::optional<std::string> value);
    // Unsupported: an assertion failure.
    void setPreviousFamilyName(std::optional<std::string> value);
    void setNameSuffix(std::optional<std::string> value);
    void setNickname(std::optional<std::string> value);
    void setPhoneticGivenName(std::optional<std::string> value);
    void setPhoneticMiddleName(std::optional<std::string> value);
    void setPhoneticFamilyName(std::optional<std::string> value);
    void setOrganizationName(std::optional<std::string> value);
    void setDepartmentName(std::optional<std::string> value);
    void setJobTitle(std::optional<std::string> value);
    void setNote(std::optional<std::string> value);
    void setBirthday(std::optional<base::DateComponents> value);
    void setContactType(int type);

    // None or an empty list removes every value. The identifiers the entries
    // end up with are written back into the labelled values.
    void setPhoneNumbers(const std::optional<KPLabeledValues>& values);
    void setEmailAddresses(const std::optional<KPLabeledValues>& values);
    void setUrlAddresses(const std::optional<KPLabeledValues>& values);
    void setRelatedNames(const std::optional<KPLabeledValues>& values);
    void setDates(const std::optional<KPLabeledValues>& values);
    void setInstantMessageAddresses(const std::optional<KPLabeledValues>& values);
    void setSocialProfiles(const std::optional<KPLabeledValues>& values);
    void setPostalAddresses(const std::optional<KPLabeledValues>& values);
    // Each value's identifier names its slot. A tone slot not given is
    // cleared; a vibration slot not given is cleared only on a device that
    // offers vibration slots, so a vibration chosen elsewhere survives.
    void setRingtone(const std::optional<KPLabeledValues>& values);
    void setTextTone(const std::optional<KPLabeledValues>& values);

    // The setter of a property name, taking what valueForProperty gives.
    void setValue_forProperty(const base::Value& value, std::string_view property);

    // The type from the names; `preserveOrganization` keeps an organization
    // that has an organization name.
    void updateContactType(bool preserveOrganization);

    void setPreferredForName() { KPContact::setPreferredForName(true); }
    void setPreferredForPhoto() { KPContact::setPreferredForPhoto(true); }

    // ---- Database changes
    bool saveContact();
    bool saveContactInKinroll(KRKinrollRef kinroll);
    bool deleteContact() override;
    bool linkToContact(const KPContact* other);
    bool unlinkContact();
    // Joins a group of a database: the membership is written by this
    // record's next save (saveContact, saveContactInKinroll) and not before,
    // so a contact never saved leaves the group's handle as it was.
    bool addToGroup(KRRecordRef group);

    // Takes the named properties (less the excluded ones) that this contact
    // lacks, and appends the other's list values it does not hold yet.
    void addProperties_excludingProperties_fromContact(const std::vector<std::string>& properties,
                                                       const std::vector<std::string>& excluded, const KPContact* other);

    // ---- Equality
    bool isEqual(const base::Object* other) const override;
    bool isEqualToContact(const KPContact* other) const override;
    bool isEqualToContact_includeIdentifiers(const KPContact* other, bool includeIdentifiers) const override;

private:
    explicit KPMutableContact(base::RefPtr<KRRecord> record) : KPContact(std::move(record), false) {}
    void setString(KRPropertyID property, const std::optional<std::string>& value);
    void setMultiValue(KRPropertyID property, const std::optional<KPLabeledValues>& values,
                       const std::function<base::Value(const base::Value&)>& stored);
    void setSounds(const std::optional<KPLabeledValues>& values, int32_t toneSlot, int32_t vibrationSlot);
};

/*
 * Wraps one person record together with its source and database handle, and answers questions
 * about names, links, policies and values from them. The creating methods that start from a
 * record, an ID or a new record all end in initWithKRPerson, which reads the source from the
 * record and the handle from the source; addToKinroll may replace both later. Property values are
 * read from the record at each call, while the linked people are wrapped on first use and kept.
 * Edits go straight to the record, with no save call in these methods.
 */
#include "KRUIPerson.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Base/ProcessSetting.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "ContactsDatabase/KRProperties.h"
#include "KPUIContact/KPLinkedRecords.h"
#include "KRAccounts.h"
#include "KRPersonAdditions.h"
#include "KRRecordMerger.h"

#include <algorithm>
#include <functional>

using base::Ref;
using base::RefPtr;

namespace {
struct AccountStoreTag;
using AccountStore = base::ProcessSetting<std::shared_ptr<svc::AccountsStore>, AccountStoreTag>;

// The handle comes from the source, so a person without a source gets none, and recordWasDeleted
// and isMeCard then answer no.
RefPtr<KRKinroll> kinrollOfSource(const RefPtr<KRRecord>& source) {
    return source ? RefPtr<KRKinroll>(KRRecordGetKinroll(source.get())) : nullptr;
}
}  // namespace

// The record is dereferenced here, so it must not be null; initWithKRPerson checks that before
// calling.
KRUIPerson::KRUIPerson(KRRecordRef record, RefPtr<KRRecord> source, RefPtr<KRKinroll> kinroll)
    : m_record(*record), m_source(std::move(source)), m_kinroll(std::move(kinroll)) {}

RefPtr<KRUIPerson> KRUIPerson::initWithKRPerson(KRRecordRef record) {
    if (!record) return nullptr;
    RefPtr<KRRecord> source = KRPersonCopySource(record);
    RefPtr<KRKinroll> kinroll = kinrollOfSource(source);
    return base::adoptRefPtr(new KRUIPerson(record, std::move(source), std::move(kinroll)));
}

RefPtr<KRUIPerson> KRUIPerson::initWithKRRecordID_fromKinroll(KRRecordID recordID, KRKinrollRef kinroll) {
    KR_ASSERT(kinroll, "A database must be given to find a person by record ID");
    // An ID that the database does not find gives a null record and so a null result, while a null
    // database is a caller's error and asserts.
    return initWithKRPerson(KRKinrollGetPersonWithRecordID(kinroll, recordID));
}

Ref<KRUIPerson> KRUIPerson::person() {
    RefPtr<KRRecord> record = KRPersonCreate();
    return initWithKRPerson(record.get()).releaseNonNull();
}

Ref<KRUIPerson> KRUIPerson::personInSource(KRRecordRef source) {
    KR_ASSERT(source, "Expected a valid source to create a person in");
    RefPtr<KRRecord> record = KRPersonCreateInSource(source);
    return initWithKRPerson(record.get()).releaseNonNull();
}

Ref<KRUIPerson> KRUIPerson::personInKinroll(KRKinrollRef kinroll) {
    KR_ASSERT(kinroll, "Expected a valid database to create a person in");
    // The default source also decides the new person's handle, through initWithKRPerson. A null
    // default source meets the assertion in personInSource.
    RefPtr<KRRecord> source = KRKinrollCopyDefaultSource(kinroll);
    // The record stays out of the handle until addToKinroll: added here, an
    // abandoned new contact would be stored, empty, by the next save of anything.
    return personInSource(source.get());
}

// The copy shares the record, source and handle, so an edit through either shows in both. The kept
// list of linked people is not passed on; the copy reads the links anew when first asked.
Ref<KRUIPerson> KRUIPerson::copy() const { return base::adoptRef(new KRUIPerson(record(), m_source, m_kinroll)); }

// The store is process-wide: one call serves wrappers made before and after it, since
// primarySourceName fetches it each time.
void KRUIPerson::setAccountStore(std::shared_ptr<svc::AccountsStore> store) { AccountStore::set(std::move(store)); }

bool KRUIPerson::recordWasDeleted() const {
    // Deleted means that the handle no longer finds the ID. Without a handle there is nowhere to
    // look, and the answer is no.
    if (!m_kinroll) return false;
    return KRKinrollGetPersonWithRecordID(m_kinroll.get(), recordID()) == nullptr;
}

bool KRUIPerson::sameDatabase(const KRUIPerson& other) const {
    // This also covers two persons that both lack a handle; one with and one without are different
    // databases.
    if (m_kinroll.get() == other.m_kinroll.get()) return true;
    if (!m_kinroll || !other.m_kinroll) return false;
    // Two handles on one database file are the same database.
    return KRCKinrollCopyKinrollDBDirectory(m_kinroll.get()) == KRCKinrollCopyKinrollDBDirectory(other.m_kinroll.get());
}

bool KRUIPerson::isEqual(const base::Object* object) const {
    auto* other = dynamic_cast<const KRUIPerson*>(object);
    if (!other) return false;
    // Two records with valid IDs are equal when ID, database and source ID all match, so ID 12 in
    // two different databases is two people. A missing source counts as the invalid ID, which
    // makes two sourceless persons match on that point. If either ID is invalid, only the same
    // record object is equal.
    if (hasValidRecordID() && other->hasValidRecordID()) {
        const KRRecordID mySource = m_source ? KRRecordGetRecordID(m_source.get()) : kKRRecordInvalidID;
        const KRRecordID otherSource = other->m_source ? KRRecordGetRecordID(other->m_source.get()) : kKRRecordInvalidID;
        return recordID() == other->recordID() && sameDatabase(*other) && mySource == otherSource;
    }
    return record() == other->record();
}

size_t KRUIPerson::hash() const {
    // Equal persons hash alike, since equality needs equal IDs or the same record. The hash
    // changes once a record gets a valid ID, so a wrapper must not stay a key in a hashed
    // container across that moment.
    if (hasValidRecordID()) return static_cast<size_t>(recordID());
    return std::hash<const void*>()(record());
}

std::string KRUIPerson::description() const {
    return base::format("%@ (from %@, %lu linked, %p)", name().value_or(std::string()), primarySourceName(),
                        linkedPeopleCount(), base::FormatArg::pointer(record()));
}

// A link value of -1 marks a record that is linked to nobody.
bool KRUIPerson::hasLinkedPeople() const { return KRRecordGetIntValue(record(), kKRPersonLinkProperty) != -1; }

const std::vector<Ref<KRUIPerson>>& KRUIPerson::linkedPeople() const {
    // Once filled, the list is returned without reading the links again; a new wrapper, such as
    // copy() gives, reads them afresh. The reference belongs to this object and must not outlive
    // it.
    if (!m_linkedPeople) {
        std::vector<Ref<KRUIPerson>> people;
        for (const Ref<KRRecord>& linked : KRPersonCopyArrayOfAllLinkedPeople(record()))
            if (auto wrapper = initWithKRPerson(linked.ptr())) people.push_back(wrapper.releaseNonNull());
        m_linkedPeople = std::move(people);
    }
    return *m_linkedPeople;
}

bool KRUIPerson::linkToPerson(const KRUIPerson& other) { return KRPersonLinkPerson(record(), other.record()); }

Ref<KRUIPerson> KRUIPerson::wrapperOf(RefPtr<KRRecord> other) const {
    // With no preferred person, or when it is this very record, the answer is this wrapper itself,
    // so its kept list of linked people is reused. The cast is needed because the const methods
    // hand out a non-const reference.
    if (!other || other.get() == record()) return Ref<KRUIPerson>(const_cast<KRUIPerson&>(*this));
    return initWithKRPerson(other.get()).releaseNonNull();
}

Ref<KRUIPerson> KRUIPerson::preferredPersonForName() const {
    return wrapperOf(KRPersonCopyPreferredLinkedPersonForName(record()));
}

Ref<KRUIPerson> KRUIPerson::preferredPersonForPhoto() const {
    return wrapperOf(KRPersonCopyPreferredLinkedPersonForImage(record()));
}

void KRUIPerson::setAsPreferredPersonForName() { KRPersonSetPreferredLinkedPersonForName(record()); }

void KRUIPerson::setAsPreferredPersonForPhoto() { KRPersonSetPreferredLinkedPersonForImage(record()); }

std::optional<std::string> KRUIPerson::preferredName() const { return preferredPersonForName()->name(); }

bool KRUIPerson::isMeCard() const {
    if (!m_kinroll) return false;
    RefPtr<KRRecord> me = KRKinrollCopyMe(m_kinroll.get());
    if (!me) return false;
    const std::vector<Ref<KRRecord>> linkedWithMe = KRPersonCopyArrayOfAllLinkedPeople(me.get());
    // One record found in both linked lists is enough, so a card linked with the user's own card
    // counts as well. Records are matched by pointer, not by ID.
    return std::ranges::any_of(linkedPeople(), [&](const Ref<KRUIPerson>& person) {
        return std::ranges::any_of(linkedWithMe, [&](const Ref<KRRecord>& r) { return r.ptr() == person->record(); });
    });
}

RefPtr<KRUIPerson> KRUIPerson::reloadFromDB() const {
    // A person still in the database answers with itself. Otherwise the first linked person that
    // still exists takes its place: with A deleted and linked to B and C, in that order, asking A
    // gives B. Null means that none is left.
    if (!recordWasDeleted()) return Ref<KRUIPerson>(const_cast<KRUIPerson&>(*this));
    for (const Ref<KRUIPerson>& person : linkedPeople()) {
        // The linked list holds wrappers of its own, so this person may appear there as another
        // object; the pointer test alone would miss it.
        if (person.ptr() == this || person->isEqual(this)) continue;
        if (!person->recordWasDeleted()) return person;
    }
    return nullptr;
}

bool KRUIPerson::areAllLinkedPeopleReadonly() const {
    // An empty list also answers yes.
    return std::ranges::all_of(linkedPeople(), [](const Ref<KRUIPerson>& person) { return person->isReadonly(); });
}

std::vector<KRPolicyRef> KRUIPerson::policiesForAllLinkedPeople() const {
    std::vector<KRPolicyRef> policies;
    // Linked people without a policy are left out, so positions here need not match those in
    // linkedPeople(). Two people who share a policy add it twice.
    for (const Ref<KRUIPerson>& person : linkedPeople())
        if (KRPolicyRef policy = person->policy()) policies.push_back(policy);
    return policies;
}

bool KRUIPerson::isRemote() const {
    // A linked person never counts as remote, even when its own source is.
    if (hasLinkedPeople()) return false;
    return m_source && KRSourceIsRemote(m_source.get());
}

bool KRUIPerson::isReadonly() const { return m_source && KRSourceIsContentReadonly(m_source.get()); }

KRPolicyRef KRUIPerson::policy() const {
    // The source is read from the record again rather than taken from m_source. A record that has
    // no source gets the policy of the handle's default source, and null if there is no handle
    // either.
    RefPtr<KRRecord> current = KRPersonCopySource(record());
    if (current) return KRSourceGetPolicy(current.get());
    if (!m_kinroll) return nullptr;
    RefPtr<KRRecord> fallback = KRKinrollCopyDefaultSource(m_kinroll.get());
    // The policy belongs to the source, which the handle keeps.
    return fallback ? KRSourceGetPolicy(fallback.get()) : nullptr;
}

std::string KRUIPerson::primarySourceName() const {
    // Until a store has been set, a null pointer is passed on.
    auto store = AccountStore::get().value_or(nullptr);
    return KRAccountPrimarySourceNameForPerson(record(), store.get());
}

std::string KRUIPerson::secondarySourceName() const {
    if (m_source) {
        // The source's stored name is preferred; a missing source or an empty name falls back to
        // the primary name.
        const std::string sourceName = KRRecordCopyValue(m_source.get(), kKRSourceNameProperty).stringOr();
        if (!sourceName.empty()) return sourceName;
    }
    return primarySourceName();
}

bool KRUIPerson::isFromFacebook() const { return KRAccountRecordIsFromFacebookSource(record()); }

std::optional<std::string> KRUIPerson::name() const { return KRPersonCopyCompositeName(record()); }

std::optional<std::string> KRUIPerson::phoneticName() const { return KRPersonCopyCompositePhoneticName(record()); }

std::optional<std::string> KRUIPerson::nameIgnoringOrganization(bool ignoringOrganization) const {
    return KRPersonCopyCompositeNameIgnoringOrganizationAndNickname(record(), ignoringOrganization, true);
}

std::optional<base::Data> KRUIPerson::photoThumbnail() const {
    return KRPersonCopyImageDataWithFormat(record(), kKRImageFormatThumbnail);
}

bool KRUIPerson::hasPhoto() const { return KRPersonHasImageData(record()); }

base::Value KRUIPerson::copyPropertyValue(KRPropertyID property) const {
    return KRRecordCopyValueUnfiltered(record(), property);
}

base::Value KRUIPerson::valueForProperty(KRPropertyID property) const {
    const base::Value value = copyPropertyValue(property);
    const KRPropertyType type = KRPersonGetTypeOfProperty(property);
    if (type == kKRStringPropertyType) return value;
    if (type & kKRMultiValueMask) {
        // Keyed by the display text of each entry's label (or, for an entry
        // without one, of the property); a later entry of the same key wins.
        base::Dictionary byLabel;
        // An absent value counts as no entries, so a multi-value property without a value gives an
        // empty dictionary, not an absent value.
        RefPtr<KRMultiValue> entries = value.asObjectOf<KRMultiValue>();
        const KRIndex count = entries ? KRMultiValueGetCount(entries.get()) : 0;
        for (KRIndex i = 0; i < count; ++i) {
            std::optional<std::string> key;
            if (auto label = KRMultiValueCopyLabelAtIndex(entries.get(), i)) key = KRKinrollCopyLocalizedLabel(*label);
            else key = KRPersonCopyLocalizedLowercasePropertyName(property);
            if (!key) continue;
            byLabel.set(*key, KRMultiValueCopyValueAtIndex(entries.get(), i));
        }
        return byLabel;
    }
    // Only strings and multi-values can be converted. Properties of other types must be read with
    // copyPropertyValue, or this assertion is reached.
    KR_ASSERT_NOT_REACHED(base::format("Couldn’t convert property: %@",
                                       KRPersonCopyLocalizedPropertyName(property).value_or(std::string())));
}

void KRUIPerson::setValue_forProperty(const base::Value& value, KRPropertyID property) {
    // The stored value is compared first so that an unchanged one is not written again. With "Ann"
    // stored, setting "Ann" does nothing, "Anna" is written and an absent value removes the
    // property; absent over absent does nothing.
    const base::Value stored = copyPropertyValue(property);
    if (!value.isAbsent()) {
        bool same = stored == value;
        if (!same) {
            // Multi-values are objects: compare their entries.
            auto a = stored.asObject();
            auto b = value.asObject();
            same = a && b && a->isEqual(b.get());
        }
        if (stored.isAbsent() || !same) KRRecordSetValue(record(), property, value);
    } else if (!stored.isAbsent()) {
        removePropertyValue(property);
    }
}

void KRUIPerson::removePropertyValue(KRPropertyID property) { KRRecordRemoveValue(record(), property); }

bool KRUIPerson::allowsCustomLabelsForProperty(KRPropertyID property) const {
    // Both flags start as yes, which stands if the helper leaves them alone. Only the custom-label
    // answer is returned, but the call fills in both.
    bool allowsLabels = true;
    bool allowsCustomLabels = true;
    KRPersonAdditions::person_allowsLabels_customLabels_forProperty(record(), &allowsLabels, &allowsCustomLabels,
                                                                    property);
    return allowsCustomLabels;
}

void KRUIPerson::setNamePropertiesFromPerson(const KRUIPerson& other) {
    KRPersonAdditions::cloneNamePropertiesFromPerson_toPerson(other.record(), record());
}

void KRUIPerson::mergeProperties_fromRecord(const std::optional<std::vector<KRPropertyID>>& properties,
                                            KRRecordRef vCardRecord) {
    KRRecordMerger::mergeVCardRecord_withProperties_intoRecord(vCardRecord, properties, record());
}

void KRUIPerson::mergeValuesFromRecord(KRRecordRef vCardRecord) { mergeProperties_fromRecord(std::nullopt, vCardRecord); }

int KRUIPerson::kind() const {
    // The result is 0 for a person and 1 for any other kind, not the database's own constants. An
    // absent or non-integer value reads as a person.
    const base::Value stored = copyPropertyValue(kKRPersonKindProperty);
    if (stored.isAbsent()) return 0;
    return stored.intOr(kKRPersonKindPerson) == kKRPersonKindPerson ? 0 : 1;
}

bool KRUIPerson::updatePersonKindFromName() { return _updatePersonKindFromNamePreserveOrganizationKind(false); }

bool KRUIPerson::updateNewPersonKindFromName() { return _updatePersonKindFromNamePreserveOrganizationKind(true); }

bool KRUIPerson::_updatePersonKindFromNamePreserveOrganizationKind(bool preserve) {
    const base::Value storedKind = copyPropertyValue(kKRPersonKindProperty);
    const bool hasFirst = !copyPropertyValue(kKRPersonFirstNameProperty).isAbsent();
    const bool hasLast = !copyPropertyValue(kKRPersonLastNameProperty).isAbsent();
    const bool hasOrganization = !copyPropertyValue(kKRPersonOrganizationProperty).isAbsent();
    // With none of the three names there is nothing to judge by, so the stored kind stays as it
    // is.
    if (!hasFirst && !hasLast && !hasOrganization) return false;

    // An organization name alone makes an organization; a first or last name beside it makes a
    // person.
    int newKind = (hasOrganization && !hasFirst && !hasLast) ? kKRPersonKindOrganization : kKRPersonKindPerson;
    // In preserving mode a record already marked as an organization stays one while it has an
    // organization name, so adding a first name to it does not turn it into a person.
    if (preserve && storedKind.intOr(kKRPersonKindPerson) == kKRPersonKindOrganization && hasOrganization)
        newKind = kKRPersonKindOrganization;
    // An absent kind is written even when it comes out as a person, and the result is then true;
    // an unchanged kind gives false.
    if (!storedKind.isAbsent() && storedKind.intOr(-1) == newKind) return false;
    setValue_forProperty(base::Value(int64_t(newKind)), kKRPersonKindProperty);
    return true;
}

bool KRUIPerson::addToKinroll(KRKinrollRef kinroll) {
    // For the handle the person already has, the source chosen at creation is kept. Another handle
    // brings its own default source, because a source belongs to one database. Both members are
    // replaced before the record is added and stay so whatever the result.
    if (m_kinroll.get() != kinroll) {
        m_kinroll = kinroll;
        m_source = kinroll ? KRKinrollCopyDefaultSource(kinroll) : nullptr;
    }
    return KRKinrollAddRecord(kinroll, record());
}

bool KRUIPerson::addToGroup(KRRecordRef group) {
    KR_ASSERT(group, "Trying to add record to a NULL group");
    // Only this record joins the group; linked people are not added with it.
    return KRGroupAddMember(group, record());
}

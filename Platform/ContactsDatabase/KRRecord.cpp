/*
 * Layers a record's reads over two states: pending edits held in memory and a snapshot loaded from
 * the store on first use. Setters write only to the pending maps, and the handle is told through
 * noteChanged so that its save finds the record. After a save the handle calls commitPending,
 * which drops both states so the next read loads afresh; a revert calls discardPending, which
 * keeps the snapshot. A unified person holds no values of its own and forwards to its members,
 * mainly the original at the front. The free functions check arguments, source rules and policy
 * before they reach these methods.
 */
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRStore.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "ContactsDatabase/KRPolicy.h"
#include "ContactsDatabase/KRProperties.h"
#include "ContactsDatabase/KRSeams.h"

using base::Ref;
using base::RefPtr;
using base::Value;
using kr_detail::fail;

Ref<KRRecord> KRRecord::createNew(KRRecordType type, KRRecord* source) {
    Ref<KRRecord> record = base::adoptRef(new KRRecord(type));
    record->m_newSource = source;
    return record;
}

// The handle pointer is borrowed, and the values stay unread until something asks for them, so a
// record made from a header costs no further query.
Ref<KRRecord> KRRecord::createStored(KRKinroll* kinroll, const kr_detail::RecordHeader& header) {
    Ref<KRRecord> record = base::adoptRef(new KRRecord(header.type));
    record->m_id = header.id;
    record->m_sourceID = header.sourceID;
    record->m_kinroll = kinroll;
    return record;
}

// The unified person takes the original's identifier: members 12 and 40 give a record with
// identifier 12. Its own m_kinroll stays null, so code must ask kinroll(), which forwards to the
// original. Both preferred records are dereferenced and must not be null.
Ref<KRRecord> KRRecord::createUnified(std::vector<Ref<KRRecord>> members, KRRecord* preferredName,
                                      KRRecord* preferredImage) {
    KR_ASSERT(!members.empty(), "a unified person needs its original");
    KRRecord* original = members.front().ptr();
    Ref<KRRecord> record = base::adoptRef(new KRRecord(kKRPersonType));
    record->m_id = original->recordID();
    record->m_unified.reset(
        new Unified{std::move(members), Ref<KRRecord>(*preferredName), Ref<KRRecord>(*preferredImage)});
    return record;
}

KRRecord::KRRecord(KRRecordType type) : m_type(type) {}

KRRecord::~KRRecord() = default;

// The source given at creation comes before the identifier lookup, because a new record's source
// may not have an identifier yet. Once assignStored clears it, the handle resolves m_sourceID
// instead.
RefPtr<KRRecord> KRRecord::source() const {
    if (m_unified) return m_unified->members.front()->source();
    if (m_newSource) return m_newSource;
    if (m_sourceID < 0 || !m_kinroll) return nullptr;
    return m_kinroll->recordWithID(m_sourceID, kKRSourceType);
}

// Returns the cached snapshot, loading it if needed, or a shared empty map for a record with
// nothing to load. The reference into m_stored ends with invalidateStored, so callers must not
// keep it across a save or refresh.
const kr_detail::ValueMap& KRRecord::stored() {
    if (m_stored) return *m_stored;
    static const kr_detail::ValueMap kEmpty;
    if (!isStored() || !m_kinroll) return kEmpty;
    auto loaded = kr_detail::storeOf(*m_kinroll).loadValues(m_id);
    if (!loaded) return kEmpty;  // not cached: a later read tries again
    m_stored = std::move(*loaded);
    return *m_stored;
}

// A pending entry decides the answer even when its value is absent: that is how a removal hides a
// value still in the snapshot.
Value KRRecord::value(KRPropertyID property) {
    if (m_unified) return kr_detail::unifiedValue(*this, property, false);
    auto p = m_pending.find(property);
    if (p != m_pending.end()) return p->second;
    // The primed singles lack multi-values, so a miss there proves absence only for a single-value
    // property. Multi-values and unknown properties go on to the full load; otherwise an existing
    // list would read as absent.
    if (!m_stored && m_storedSingles) {
        KRPropertyType type = KRPersonGetTypeOfProperty(property);
        if (type != kKRInvalidPropertyType && !(type & kKRMultiValueMask)) {
            auto s = m_storedSingles->find(property);
            return s == m_storedSingles->end() ? Value() : s->second;
        }
    }
    const auto& values = stored();
    auto s = values.find(property);
    return s == values.end() ? Value() : s->second;
}

// Changes only this record. The caller has to report the change to the handle, as KRRecordSetValue
// does.
void KRRecord::setPendingValue(KRPropertyID property, Value value) { m_pending[property] = std::move(value); }

// Picks the base for a later merge. Say this record read list A, the snapshot was invalidated, and
// the store now holds B. An edit copied from A is no copy of B but matches m_earlierLists, so A
// becomes the base; an unrelated list or a removal gets B.
void KRRecord::notePendingListBase(KRPropertyID property, const KRMultiValue* edited) {
    // Only the first edit of a property sets its base. A second edit before the save must keep it,
    // since the pending list still has to be compared with the state from which editing began.
    if (!isStored() || m_unified || m_pendingBases.count(property)) return;
    const auto& values = stored();
    auto s = values.find(property);
    RefPtr<KRMultiValue> now = s == values.end() ? nullptr : s->second.asObjectOf<KRMultiValue>();
    auto earlier = m_earlierLists.find(property);
    if (edited && !edited->isCopyOf(now.get()) && earlier != m_earlierLists.end() &&
        edited->isCopyOf(earlier->second.get()))
        now = earlier->second;
    m_pendingBases[property] = std::move(now);
}

// A pending slot may hold nothing, which means cleared, and is returned as it is so that the
// stored tone does not show through. The stored slots are loaded together on the first miss.
std::optional<std::string> KRRecord::sound(int slot) {
    if (m_unified) return m_unified->members.front()->sound(slot);
    auto p = m_pendingSounds.find(slot);
    if (p != m_pendingSounds.end()) return p->second;
    if (!m_storedSounds) {
        if (!isStored() || !m_kinroll) return std::nullopt;
        m_storedSounds = kr_detail::storeOf(*m_kinroll).loadSounds(m_id);
    }
    auto s = m_storedSounds->find(slot);
    if (s == m_storedSounds->end()) return std::nullopt;
    return s->second;
}

void KRRecord::setPendingSound(int slot, std::optional<std::string> tone) {
    if (m_unified) return m_unified->members.front()->setPendingSound(slot, std::move(tone));
    m_pendingSounds[slot] = std::move(tone);
}

// A record that is not stored gets an empty set, which is cached like a loaded one. The returned
// reference is to whichever set is current, so one taken before pendingImagesForChange still
// points at the stored set.
KRImageSet& KRRecord::images() {
    if (m_pendingImages) return *m_pendingImages;
    if (!m_storedImages) {
        m_storedImages.emplace();
        if (isStored() && m_kinroll) kr_detail::loadImageSet(kr_detail::storeOf(*m_kinroll), m_id, *m_storedImages);
    }
    return *m_storedImages;
}

// The pending set starts as a copy, so pictures the caller leaves alone are carried along, and the
// stored set stays intact for a revert.
KRImageSet& KRRecord::pendingImagesForChange() {
    if (!m_pendingImages) m_pendingImages = images();
    return *m_pendingImages;
}

// The stored set can be dropped whole because it can be loaded again. The pending set holds
// changes that exist nowhere else, so only its derived formats go.
void KRRecord::invalidateCachedImages() {
    m_storedImages.reset();
    if (m_pendingImages) m_pendingImages->invalidateDerivedFormats();
}

const std::vector<std::string>& KRRecord::vCardExtras() {
    if (m_unified) return m_unified->members.front()->vCardExtras();
    if (m_pendingExtras) return *m_pendingExtras;
    if (!m_storedExtras) {
        m_storedExtras.emplace();
        if (isStored() && m_kinroll) *m_storedExtras = kr_detail::storeOf(*m_kinroll).loadVCardExtras(m_id);
    }
    return *m_storedExtras;
}

void KRRecord::setPendingVCardExtras(std::vector<std::string> lines) {
    m_pendingExtras = std::move(lines);
    // The handle holds a record with pending changes until they are saved or reverted.
    if (m_kinroll) m_kinroll->noteChanged(this);
}

// Fills attributes and policy together, once. The default object is made before the early return,
// so sourceAttributes() can dereference it even for a group, a person or a new source.
void KRRecord::loadSourceAttributes() {
    if (m_sourceAttributes) return;
    m_sourceAttributes = std::make_unique<kr_detail::SourceAttributes>();
    if (m_type != kKRSourceType || !isStored() || !m_kinroll) return;
    if (auto attributes = kr_detail::storeOf(*m_kinroll).sourceAttributes(m_id)) *m_sourceAttributes = *attributes;
    if (m_sourceAttributes->hasPolicy) m_policy = KRPolicy::create(kr_detail::storeOf(*m_kinroll).policyRules(m_id));
}

const kr_detail::SourceAttributes& KRRecord::sourceAttributes() {
    loadSourceAttributes();
    return *m_sourceAttributes;
}

// The pointer is borrowed: this record's reference to the policy is dropped by invalidateStored.
KRPolicy* KRRecord::policy() {
    loadSourceAttributes();
    return m_policy.get();
}

// The creation source must be cleared here, because source() prefers it over the identifier just
// assigned.
void KRRecord::assignStored(KRRecordID id, KRRecordID sourceID) {
    m_id = id;
    m_sourceID = sourceID;
    m_newSource = nullptr;
}

void KRRecord::setNewSource(KRRecord* source) { m_newSource = source; }

// Values are dropped rather than moved into the snapshot, because the save may have merged a list
// edit with a newer stored list. Reading again shows what was really written.
void KRRecord::commitPending() {
    m_pending.clear();
    m_pendingBases.clear();
    m_pendingSounds.clear();
    // The images are taken out first and put back last, since invalidateStored would clear them.
    // Moving from an optional leaves it engaged, so m_pendingImages needs its own reset or
    // images() would go on answering the emptied set.
    std::optional<KRImageSet> committedImages = std::move(m_pendingImages);
    m_pendingImages.reset();
    m_pendingExtras.reset();
    invalidateStored();
    if (committedImages) m_storedImages = std::move(committedImages);
}

// The snapshot is kept, so reads after a revert answer the stored values without another load.
void KRRecord::discardPending() {
    if (!isStored()) return;
    m_pending.clear();
    m_pendingBases.clear();
    m_pendingSounds.clear();
    m_pendingImages.reset();
    m_pendingExtras.reset();
}

// Limited to persons because value() judges these entries by the person property types. A snapshot
// already present is the fuller one and is not replaced.
void KRRecord::primeStoredSingleValues(kr_detail::ValueMap values) {
    if (m_type == kKRPersonType && needsStoredValues()) m_storedSingles = std::move(values);
}

// Lists of the outgoing snapshot move to m_earlierLists, one for each property: if A was kept and
// B is now invalidated, B replaces A, and an edit copied from A is then based on the stored list.
void KRRecord::invalidateStored() {
    // An edit may still start from a list of this snapshot.
    if (m_stored)
        for (const auto& [property, value] : *m_stored)
            if (RefPtr<KRMultiValue> list = value.asObjectOf<KRMultiValue>()) m_earlierLists[property] = std::move(list);
    m_stored.reset();
    m_storedSingles.reset();
    m_storedSounds.reset();
    m_storedImages.reset();
    m_storedExtras.reset();
    // Policies and attributes of a source change only through seeding.
    m_sourceAttributes.reset();
    // Has to go together with the attributes, because loadSourceAttributes creates the policy only
    // while it fills them.
    m_policy = nullptr;
}

std::string KRRecord::description() const { return base::format("<KRRecord type %@ id %@>", int(m_type), m_id); }

namespace kr_detail {
// A source record counts as having no source here, so this check does not block changes to the
// source's own properties.
bool isInReadOnlySource(KRRecordRef record) {
    RefPtr<KRRecord> source = record->recordType() == kKRSourceType ? RefPtr<KRRecord>() : record->source();
    return source && source->sourceAttributes().readOnly;
}
}  // namespace kr_detail

KRRecordID KRRecordGetRecordID(KRRecordRef record) { return record ? record->recordID() : kKRRecordInvalidID; }

KRRecordType KRRecordGetRecordType(KRRecordRef record) {
    KR_ASSERT(record, "no record");
    return record->recordType();
}

KRKinrollRef KRRecordGetKinroll(KRRecordRef record) { return record ? record->kinroll() : nullptr; }

KRKinrollRef KRCGetKinrollForRecord(KRRecordRef record) { return KRRecordGetKinroll(record); }

namespace {
// Pending links are kept by the handle, not in the record's pending values, so they are asked for
// first.
Value readValue(KRRecordRef record, KRPropertyID property) {
    if (property == kKRPersonLinkProperty && record->kinroll() && !record->isUnified())
        if (auto pending = record->kinroll()->pendingLinkProperty(record)) return Value(*pending);
    Value value = record->value(property);
    // An unlinked person reads as -1, so KRRecordGetIntValue answers -1 for it and not its usual
    // 0, which could be a real identifier.
    if (property == kKRPersonLinkProperty && record->recordType() == kKRPersonType && value.isAbsent()) return Value(-1);
    return value;
}
}  // namespace

Value KRRecordCopyValueUnfiltered(KRRecordRef record, KRPropertyID property) {
    KR_ASSERT(record, "no record");
    return readValue(record, property);
}

// A unified person is handled before any source lookup, with the filter flag set to true where
// value() passes false. Source records return early because a policy applies to the records inside
// a source.
Value KRRecordCopyValue(KRRecordRef record, KRPropertyID property) {
    KR_ASSERT(record, "no record");
    if (record->isUnified()) return kr_detail::unifiedValue(*record, property, true);
    Value value = readValue(record, property);
    if (record->recordType() == kKRSourceType) return value;
    RefPtr<KRRecord> source = record->source();
    if (!source || !source->policy()) return value;
    return kr_detail::filterValue(source->policy(), record->recordType(), property, value);
}

// The checks run before anything is noted or stored, so a refused call leaves the record as it
// was.
bool KRRecordSetValue(KRRecordRef record, KRPropertyID property, const Value& value, KRErrorOut error) {
    KR_ASSERT(record, "no record");
    if (kr_detail::injectedFailure(KRTestOperation::SetValue, error)) return false;
    if (record->isUnified()) return fail(error, KRErrorCode::InvalidArgument, "a unified person is read-only");
    const auto* info = kr_detail::propertyInfo(record->recordType(), property);
    if (!info || !info->writable)
        return fail(error, KRErrorCode::InvalidArgument, "the property cannot be set on this record");
    if (kr_detail::isInReadOnlySource(record))
        return fail(error, KRErrorCode::ReadOnlySource, "the record's source does not accept changes");
    Value stored;
    if (!value.isAbsent()) {
        if (info->type & kKRMultiValueMask) {
            auto mv = value.asObjectOf<KRMultiValue>();
            if (!mv || mv->propertyType() != info->type)
                return fail(error, KRErrorCode::InvalidArgument, "the multi-value does not match the property type");
            // The base is noted from the caller's list, whose origin isCopyOf can still tell. What
            // is kept is an immutable copy, so later changes to the caller's list do not reach the
            // pending value.
            record->notePendingListBase(property, mv.get());
            stored = Value(RefPtr<base::Object>(mv->immutableCopy().ptr()));
        } else {
            if (!KRValueMatchesPropertyType(value, info->type))
                return fail(error, KRErrorCode::InvalidArgument, "the value does not match the property type");
            stored = value;
        }
    }
    // Removing a whole list needs a base too, so the save knows which entries the removal was
    // meant for.
    if (value.isAbsent() && (info->type & kKRMultiValueMask)) record->notePendingListBase(property, nullptr);
    record->setPendingValue(property, std::move(stored));
    // A record without a handle just keeps its pending values, which are there when it is added
    // later.
    if (KRKinroll* kinroll = record->kinroll()) kinroll->noteChanged(record);
    return true;
}

// Runs the setter with an absent value, so the same writable and read-only checks apply, and an
// injected SetValue failure makes a removal fail as well.
bool KRRecordRemoveValue(KRRecordRef record, KRPropertyID property, KRErrorOut error) {
    KR_ASSERT(record, "no record");
    if (kr_detail::injectedFailure(KRTestOperation::RemoveValue, error)) return false;
    return KRRecordSetValue(record, property, Value(), error);
}

// Reads without the policy filter, so a number that KRRecordCopyValue would hide is still answered
// here.
int64_t KRRecordGetIntValue(KRRecordRef record, KRPropertyID property) {
    KR_ASSERT(record, "no record");
    return readValue(record, property).intOr(0);
}

// Group and source names come from value(), so a rename shows before it is saved. Other types,
// such as accounts, have no composite name.
std::optional<std::string> KRRecordCopyCompositeName(KRRecordRef record) {
    KR_ASSERT(record, "no record");
    KRPropertyID nameProperty = kKRInvalidPropertyID;
    switch (record->recordType()) {
    case kKRPersonType: return KRPersonCopyCompositeName(record);
    case kKRGroupType: nameProperty = kKRGroupNameProperty; break;
    case kKRSourceType: nameProperty = kKRSourceNameProperty; break;
    default: return std::nullopt;
    }
    Value name = record->value(nameProperty);
    if (!name.isString() || name.asString()->empty()) return std::nullopt;
    return *name.asString();
}

base::Ref<KRRecord> KRPersonCreate() { return KRRecord::createNew(kKRPersonType, nullptr); }

base::Ref<KRRecord> KRPersonCreateInSource(KRRecordRef source) {
    KR_ASSERT(!source || source->recordType() == kKRSourceType, "not a source");
    return KRRecord::createNew(kKRPersonType, source);
}

base::RefPtr<KRRecord> KRPersonCopySource(KRRecordRef person) {
    KR_ASSERT(person, "no record");
    return person->source();
}

std::optional<std::string> KRPersonCopySoundIdentifierForMultiValueIdentifier(KRRecordRef person,
                                                                              KRMultiValueIdentifier slot) {
    KR_ASSERT(person, "no record");
    return person->sound(slot);
}

bool KRPersonSetSoundIdentifierForMultiValueIdentifier(KRRecordRef person, KRMultiValueIdentifier slot,
                                                       std::optional<std::string_view> tone, KRErrorOut error) {
    KR_ASSERT(person && person->recordType() == kKRPersonType, "not a person");
    if (kr_detail::injectedFailure(KRTestOperation::SetSound, error)) return false;
    person->setPendingSound(slot, tone ? std::optional<std::string>(std::string(*tone)) : std::nullopt);
    // A unified person's sounds are its original's.
    KRRecord* target = person->isUnified() ? person->unified()->members.front().ptr() : person;
    // The pending sound was stored in the original, so the original is the record the handle must
    // hold for saving. Reporting the unified person would name a record without that change.
    if (KRKinroll* kinroll = target->kinroll()) kinroll->noteChanged(target);
    return true;
}

base::Ref<KRRecord> KRGroupCreate() { return KRRecord::createNew(kKRGroupType, nullptr); }

base::Ref<KRRecord> KRGroupCreateInSource(KRRecordRef source) {
    KR_ASSERT(!source || source->recordType() == kKRSourceType, "not a source");
    return KRRecord::createNew(kKRGroupType, source);
}

base::RefPtr<KRRecord> KRGroupCopySource(KRRecordRef group) { return KRPersonCopySource(group); }

bool KRGroupAddMember(KRRecordRef group, KRRecordRef person, KRErrorOut error) {
    KR_ASSERT(group && group->recordType() == kKRGroupType, "not a group");
    KR_ASSERT(person, "no record");
    if (kr_detail::injectedFailure(KRTestOperation::AddMember, error)) return false;
    KRKinroll* kinroll = group->kinroll();
    // The null test matters: two records that are in no database would otherwise compare equal and
    // pass.
    if (!kinroll || person->kinroll() != kinroll)
        return fail(error, KRErrorCode::WrongDatabase, "the group and the member are not in the same database");
    return kinroll->addGroupMember(group, person, error);
}

// Stored members are resolved through the handle, leaving out persons about to be removed, then
// pending ones are appended. The handle has one object for each identifier, so comparing pointers
// finds duplicates. With stored 3 and 7, 7 being removed, and pending 3 and a new person, the
// result is 3 and the new person.
std::vector<Ref<KRRecord>> KRGroupCopyArrayOfAllMembers(KRRecordRef group) {
    KR_ASSERT(group && group->recordType() == kKRGroupType, "not a group");
    std::vector<Ref<KRRecord>> members;
    KRKinroll* kinroll = group->kinroll();
    if (!kinroll) return members;
    if (group->isStored()) {
        for (KRRecordID id : kr_detail::storeOf(*kinroll).groupMembers(group->recordID()))
            if (KRRecord* member = kinroll->recordWithID(id, kKRPersonType))
                if (!kinroll->isPendingRemoval(member)) members.emplace_back(*member);
    }
    for (auto& member : kinroll->pendingMembers(group))
        if (std::find_if(members.begin(), members.end(),
                         [&](const Ref<KRRecord>& m) { return m.ptr() == member.ptr(); }) == members.end())
            members.push_back(member);
    return members;
}

bool KRSourceIsContentReadonly(KRRecordRef source) {
    KR_ASSERT(source && source->recordType() == kKRSourceType, "not a source");
    return source->sourceAttributes().readOnly;
}

bool KRSourceIsRemote(KRRecordRef source) {
    KR_ASSERT(source && source->recordType() == kKRSourceType, "not a source");
    return source->sourceAttributes().remote;
}

// A source without a type value counts as local. Null is accepted, which lets
// KRAccountRecordIsFromFacebookSource pass on a missing source.
bool KRAccountSourceIsFacebook(KRRecordRef source) {
    if (!source || source->recordType() != kKRSourceType) return false;
    return source->value(kKRSourceTypeProperty).intOr(kKRSourceTypeLocal) == kKRSourceTypeFacebook;
}

bool KRAccountRecordIsFromFacebookSource(KRRecordRef record) {
    if (!record) return false;
    RefPtr<KRRecord> source = record->source();
    return KRAccountSourceIsFacebook(source.get());
}

// Read straight from the store by identifier, so an account outside a database has no answer.
std::optional<std::string> KRAccountCopyIdentifier(KRRecordRef account) {
    if (!account || account->recordType() != kKRAccountType || !account->kinroll()) return std::nullopt;
    return kr_detail::storeOf(*account->kinroll()).accountIdentifier(account->recordID());
}

KRPolicyRef KRSourceGetPolicy(KRRecordRef source) {
    KR_ASSERT(source && source->recordType() == kKRSourceType, "not a source");
    return source->policy();
}

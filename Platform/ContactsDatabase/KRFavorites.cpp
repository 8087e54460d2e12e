/*
 * Keeps a database's favourites in memory as an ordered list of entries, each holding a person
 * record and the identifier of one value, which is looked up again whenever it is asked for. Edits
 * go through changed(), which marks the list dirty and tells observers; writing is a separate
 * step, made by saveNow() or by the delayed save(). Recaching drops entries that no longer
 * resolve, then those that linking has made duplicates. The rest is a process-wide, mutex-guarded
 * log of added properties and a few thin wrappers for resources and diagnostics.
 */
#include "ContactsDatabase/KRFavorites.h"

#include "Base/Assert.h"
#include "Base/AssociatedObjects.h"
#include "Base/Bundle.h"
#include "Base/Log.h"
#include "Base/NotificationCenter.h"
#include "Base/ProcessState.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRStore.h"
#include "ContactsDatabase/KRStringTable.h"

#include <algorithm>
#include <mutex>

namespace {

// Only the address serves as the key of the associated object; the value 0 is not used.
const int kManagerKey = 0;

bool isFavoriteProperty(KRPropertyID property) {
    return property == kKRPersonPhoneProperty || property == kKRPersonEmailProperty;
}

// Null when the property holds no multi-value; value() and label() then answer nothing. The
// const_cast is there because the record call takes a non-const pointer.
base::RefPtr<KRMultiValue> valuesOf(const KRRecord* person, KRPropertyID property) {
    return KRRecordCopyValueUnfiltered(const_cast<KRRecord*>(person), property).asObjectOf<KRMultiValue>();
}

// The form two values of one property compare by: the normalised number, or
// the address ignoring case.
std::optional<std::string> comparableValue(const KRFavoritesEntry& entry) {
    // Nothing when the value is gone. Only ASCII letters are folded in an address ("AbC" becomes
    // "abc"); other bytes, such as those of UTF-8 text, stay as they are.
    std::optional<std::string> value = entry.value();
    if (!value) return std::nullopt;
    if (entry.property() == kKRPersonPhoneProperty) return KRPhoneFormatting::krNormalizedPhoneNumberFromString(*value);
    std::string folded = *value;
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return folded;
}

// Compares record objects, not identifiers. A record counts as linked with itself, so two equal
// numbers on one person can be duplicates too.
bool areLinked(KRRecord* a, KRRecord* b) {
    if (a == b) return true;
    for (const base::Ref<KRRecord>& member : KRPersonCopyArrayOfAllLinkedPeople(a))
        if (member.ptr() == b) return true;
    return false;
}

}  // namespace

// MARK: - KRFavoritesEntry

KRFavoritesEntry::KRFavoritesEntry(KRRecordRef person, KRPropertyID property, KRMultiValueIdentifier identifier, int type)
    : m_person(*person), m_property(property), m_identifier(identifier), m_type(type) {}

base::RefPtr<KRFavoritesEntry> KRFavoritesEntry::initWithPerson(KRRecordRef person, KRPropertyID property,
                                                                KRMultiValueIdentifier identifier, int type) {
    if (!person || KRRecordGetRecordType(person) != kKRPersonType || KRRecordGetRecordID(person) == kKRRecordInvalidID)
        return nullptr;
    // The range test relies on the call types running from 0 to 2. It also refuses
    // kKRFavoritesEntryTypeAny (3), so that an entry never carries the query wildcard.
    if (!isFavoriteProperty(property) || type < kKRFavoritesEntryTypePhoneCall || type > kKRFavoritesEntryTypeAudioCall)
        return nullptr;
    return base::adoptRef(new KRFavoritesEntry(person, property, identifier, type));
}

// For example, record 12, property 3, identifier 0 and type 1 give "12:3:0:1".
std::string KRFavoritesEntry::uid() const {
    return std::to_string(KRRecordGetRecordID(m_person.ptr())) + ":" + std::to_string(m_property) + ":" +
           std::to_string(m_identifier) + ":" + std::to_string(m_type);
}

// Reads the record on each call and finds the value by identifier, not by position. A negative
// index means the identifier is no longer there. recacheIdentities() drops an entry for which this
// answers nothing.
std::optional<std::string> KRFavoritesEntry::value() const {
    base::RefPtr<KRMultiValue> values = valuesOf(m_person.ptr(), m_property);
    if (!values) return std::nullopt;
    KRIndex index = KRMultiValueGetIndexForIdentifier(values.get(), m_identifier);
    if (index < 0) return std::nullopt;
    base::Value value = KRMultiValueCopyValueAtIndex(values.get(), index);
    if (!value.isString()) return std::nullopt;
    return value.stringOr();
}

std::optional<std::string> KRFavoritesEntry::label() const {
    base::RefPtr<KRMultiValue> values = valuesOf(m_person.ptr(), m_property);
    if (!values) return std::nullopt;
    KRIndex index = KRMultiValueGetIndexForIdentifier(values.get(), m_identifier);
    if (index < 0) return std::nullopt;
    return KRMultiValueCopyLabelAtIndex(values.get(), index);
}

// The person is compared by pointer, so another object for the same stored person does not match.
bool KRFavoritesEntry::matches(int type, const KRRecord* person, KRPropertyID property,
                               KRMultiValueIdentifier identifier) const {
    return m_person.ptr() == person && m_property == property && m_identifier == identifier &&
           (type == kKRFavoritesEntryTypeAny || type == m_type);
}

// MARK: - KRFavoritesListManager

KRFavoritesListManager::KRFavoritesListManager(KRKinrollRef kinroll) : m_kinroll(kinroll) {
    // Keeps the stored order. A stored entry that no longer resolves, is refused by initWithPerson
    // or exceeds the limit is left out, and the list is marked dirty so that the next saveNow()
    // writes the shortened list. Observers are not told.
    for (const kr_detail::StoredFavorite& stored : kr_detail::storeOf(*kinroll).favorites()) {
        KRRecordRef person = KRKinrollGetPersonWithRecordID(kinroll, stored.personID);
        base::RefPtr<KRFavoritesEntry> entry =
            person ? KRFavoritesEntry::initWithPerson(person, stored.property, stored.identifier, stored.type) : nullptr;
        if (entry && m_entries.size() < kMaximumEntries) m_entries.push_back(base::Ref<KRFavoritesEntry>(*entry));
        else m_dirty = true;
    }
}

// The scheduled save and recache are registered under this object, so one call cancels both. A
// save still waiting is not carried out here.
KRFavoritesListManager::~KRFavoritesListManager() { base::RunLoop::main().cancelAll(this); }

base::Ref<KRFavoritesListManager> KRFavoritesListManager::sharedInstanceForKinroll(KRKinrollRef kinroll) {
    KR_ASSERT(kinroll, "the favourites list needs a database");
    if (auto existing = base::associatedObjectAs<KRFavoritesListManager>(kinroll, &kManagerKey))
        return base::Ref<KRFavoritesListManager>(*existing);
    base::Ref<KRFavoritesListManager> manager = base::adoptRef(new KRFavoritesListManager(kinroll));
    // Attaching the manager to the database is what makes later calls find this same one, with its
    // unsaved changes, and not load a second list.
    base::setAssociatedObject(kinroll, &kManagerKey, base::RefPtr<base::Object>(manager.ptr()));
    return manager;
}

std::vector<base::Ref<KRFavoritesEntry>> KRFavoritesListManager::entriesForPerson(KRRecordRef person) const {
    std::vector<base::Ref<KRFavoritesEntry>> found;
    for (const auto& entry : m_entries)
        if (entry->person() == person) found.push_back(entry);
    return found;
}

bool KRFavoritesListManager::containsEntryWithType(int type, KRRecordRef person, KRPropertyID property,
                                                   KRMultiValueIdentifier identifier) const {
    return entryWithType(type, person, property, identifier) != nullptr;
}

// Answers the first match in list order, which matters for kKRFavoritesEntryTypeAny: a number with
// both a phone and a video entry gives whichever stands earlier.
base::RefPtr<KRFavoritesEntry> KRFavoritesListManager::entryWithType(int type, KRRecordRef person, KRPropertyID property,
                                                                     KRMultiValueIdentifier identifier) const {
    for (const auto& entry : m_entries)
        if (entry->matches(type, person, property, identifier)) return entry.ptr();
    return nullptr;
}

bool KRFavoritesListManager::containsEntryWithIdentifier(KRMultiValueIdentifier identifier, KRRecordRef person) const {
    return entryWithIdentifier(identifier, person) != nullptr;
}

base::RefPtr<KRFavoritesEntry> KRFavoritesListManager::entryWithIdentifier(KRMultiValueIdentifier identifier,
                                                                           KRRecordRef person) const {
    // The property is not compared, so a phone number and an e-mail address with the same
    // identifier both match and the earlier entry wins.
    for (const auto& entry : m_entries)
        if (entry->person() == person && entry->identifier() == identifier) return entry.ptr();
    return nullptr;
}

bool KRFavoritesListManager::addEntry(KRFavoritesEntry* entry) {
    if (!entry || isFull() || KRRecordGetKinroll(entry->person()) != kinroll().get()) return false;
    // Looks only for the same person record. The same number held by a linked person is accepted
    // here and dealt with by entryIsDuplicateAndThusRemoved().
    if (containsEntryWithType(entry->type(), entry->person(), entry->property(), entry->identifier())) return false;
    m_entries.push_back(base::Ref<KRFavoritesEntry>(*entry));
    changed();
    return true;
}

// The type is a phone call even for an e-mail property. Null covers both an invalid entry and one
// that addEntry() refuses.
base::RefPtr<KRFavoritesEntry> KRFavoritesListManager::addEntryForPerson(KRRecordRef person, KRPropertyID property,
                                                                         KRMultiValueIdentifier identifier) {
    base::RefPtr<KRFavoritesEntry> entry =
        KRFavoritesEntry::initWithPerson(person, property, identifier, kKRFavoritesEntryTypePhoneCall);
    if (!entry || !addEntry(entry.get())) return nullptr;
    return entry;
}

bool KRFavoritesListManager::removeEntryAtIndex(size_t index) {
    if (index >= m_entries.size()) return false;
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(index));
    changed();
    return true;
}

// `to` is the entry's index in the finished list: moving 0 to 2 in A B C D first leaves B C D,
// then gives B C A D. Moving an entry onto itself succeeds without a notification.
bool KRFavoritesListManager::moveEntryAtIndex(size_t from, size_t to) {
    if (from >= m_entries.size() || to >= m_entries.size()) return false;
    if (from == to) return true;
    base::Ref<KRFavoritesEntry> entry = m_entries[from];
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(from));
    m_entries.insert(m_entries.begin() + std::ptrdiff_t(to), entry);
    changed();
    return true;
}

bool KRFavoritesListManager::entryIsDuplicateAndThusRemoved(KRFavoritesEntry* entry, std::string* oldUid) {
    // Found by pointer, so an equal entry that is not itself in the list is left alone.
    auto position = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e.ptr() == entry; });
    if (position == m_entries.end()) return false;
    std::optional<std::string> value = comparableValue(*entry);
    // Without the test for empty, two values that both normalise to nothing would count as the
    // same number.
    if (!value || value->empty()) return false;
    // Only earlier entries are searched, so the first of several duplicates is the one that stays.
    for (auto earlier = m_entries.begin(); earlier != position; ++earlier) {
        const KRFavoritesEntry& other = **earlier;
        if (other.type() != entry->type() || other.property() != entry->property()) continue;
        if (comparableValue(other) != value || !areLinked(other.person(), entry->person())) continue;
        // Must come before the erase, which may release the last reference to `entry`.
        if (oldUid) *oldUid = entry->uid();
        m_entries.erase(position);
        changed();
        return true;
    }
    return false;
}

void KRFavoritesListManager::recacheIdentitiesSoon() {
    if (m_recacheScheduled) return;
    m_recacheScheduled = true;
    base::WeakPtr<KRFavoritesListManager> weak(this);
    base::RunLoop::main().schedule(
        0,
        [weak] {
            if (auto self = weak.get()) {
                // Cleared before the work, so that a request made while recaching, for instance by
                // an observer, schedules another run.
                self->m_recacheScheduled = false;
                self->recacheIdentities();
            }
        },
        this, "recache");
}

// Runs in two passes: entries that no longer resolve go first, so the search for duplicates
// compares only entries that still have a value.
void KRFavoritesListManager::recacheIdentities() {
    base::RefPtr<KRKinroll> database = kinroll();
    if (!database) return;
    size_t before = m_entries.size();
    std::erase_if(m_entries, [&](const base::Ref<KRFavoritesEntry>& entry) {
        KRRecordID id = KRRecordGetRecordID(entry->person());
        // The database must still answer this very record object for the identifier; none or a
        // different one means the entry's person is gone.
        return KRKinrollGetPersonWithRecordID(database.get(), id) != entry->person() ||
               database->isPendingRemoval(entry->person()) || !entry->value();
    });
    bool removed = m_entries.size() != before;
    // Goes from the end, so an erased entry does not shift those still to be checked. With equal
    // entries at 0, 2 and 3, first 3 and then 2 is removed, and 0 stays.
    for (size_t i = m_entries.size(); i-- > 0;) {
        // This reference keeps the entry alive while it is erased from the list.
        base::Ref<KRFavoritesEntry> entry = m_entries[i];
        std::string uid;
        if (entryIsDuplicateAndThusRemoved(entry.ptr(), &uid)) removed = false;  // already announced
    }
    if (removed) changed();
}

void KRFavoritesListManager::changed() {
    // Set before posting, so an observer that calls saveNow() gets the change written. Nothing is
    // scheduled here: whoever edits the list must also ask for a save.
    m_dirty = true;
    base::NotificationCenter::defaultCenter().post(std::string(KRFavoritesListChangedNotification), this);
}

// The first call sets the time and later ones join it: calls at 0 and 0.8 seconds give one write
// at about 1.0. It holds both changes, since the list is read when the write runs.
void KRFavoritesListManager::save() {
    if (m_saveScheduled) return;
    m_saveScheduled = true;
    base::WeakPtr<KRFavoritesListManager> weak(this);
    base::RunLoop::main().schedule(
        kSaveDelay,
        [weak] {
            if (auto self = weak.get()) {
                self->m_saveScheduled = false;
                self->saveNow();
            }
        },
        this, "save");
}

bool KRFavoritesListManager::saveNow(KRErrorOut error) {
    // A delayed save that runs after a direct saveNow() ends here if nothing has changed since.
    if (!m_dirty) return true;
    base::RefPtr<KRKinroll> database = kinroll();
    if (!database)
        return kr_detail::fail(error, KRErrorCode::InvalidArgument, "the database of the favourites is closed");
    std::vector<kr_detail::StoredFavorite> stored;
    for (const auto& entry : m_entries)
        stored.push_back({KRRecordGetRecordID(entry->person()), entry->property(), entry->identifier(), entry->type()});
    kr_detail::Store& store = kr_detail::storeOf(*database);
    if (!store.transaction(error, [&] { return store.writeFavorites(stored, error); })) {
        KR_LOG_ERROR("could not write the favourites list");
        return false;
    }
    // Reached only when the transaction succeeded; after a failure the list stays dirty and the
    // next save tries again.
    m_dirty = false;
    return true;
}

// MARK: - KRDataCollection

namespace {
// The mutex guards both the switch and the log.
struct DataCollectionState {
    std::mutex mutex;
    bool enabled = false;
    std::vector<KRDataCollection::LoggedProperty> logged;
};
// Declared ahead because dataCollection() registers it and it calls dataCollection() in turn.
void resetDataCollection();
// The switch is process-wide: the process reset turns it off and empties the log.
DataCollectionState& dataCollection() {
    // The initialiser runs once, on first use, so the hook is registered once. The state is never
    // deleted and stays usable while static objects are destroyed at exit.
    static DataCollectionState* state = [] {
        base::registerProcessResetHook(&resetDataCollection);
        return new DataCollectionState;
    }();
    return *state;
}
void resetDataCollection() {
    DataCollectionState& state = dataCollection();
    std::lock_guard lock(state.mutex);
    state.enabled = false;
    state.logged.clear();
}
}  // namespace

bool KRDataCollection::isEnabled() {
    std::lock_guard lock(dataCollection().mutex);
    return dataCollection().enabled;
}

// The switch is tested under the same lock as the append, so nothing is logged once
// setEnabled(false) has returned. Without a contact, the invalid record identifier is logged.
void KRDataCollection::logPropertyAdded(KRPropertyID property, KRRecordRef contact) {
    std::lock_guard lock(dataCollection().mutex);
    if (!dataCollection().enabled) return;
    dataCollection().logged.push_back({property, contact ? KRRecordGetRecordID(contact) : kKRRecordInvalidID});
}

// Turning collection off keeps what was logged; resetLog() or the process reset empties it.
void KRDataCollection::setEnabled(bool enabled) {
    std::lock_guard lock(dataCollection().mutex);
    dataCollection().enabled = enabled;
}

// Answers a copy made under the lock, which later logging does not change.
std::vector<KRDataCollection::LoggedProperty> KRDataCollection::loggedProperties() {
    std::lock_guard lock(dataCollection().mutex);
    return dataCollection().logged;
}

void KRDataCollection::resetLog() {
    std::lock_guard lock(dataCollection().mutex);
    dataCollection().logged.clear();
}

// MARK: - Bundle and switches

base::Ref<base::Bundle> KRKinrollCopyBundle() { return base::Bundle::databaseBundle(); }

// The key is also passed as the fallback text.
std::string KRKinrollCopyLocalizedString(std::string_view key) { return kr_detail::localizedString(key, key); }

bool KRDiagnosticsEnabled() { return base::Log::diagnosticsEnabled(); }

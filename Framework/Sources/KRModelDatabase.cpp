#include "KRModelDatabase.h"

#include "Base/Locale.h"
#include "Base/ProcessState.h"
#include "ContactsDatabase/KRPersonNames.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace KRModelDatabase {

namespace {

struct Entry {
    KRRecordID id;
    size_t sectionIndex;
    std::string sortKey;
    std::string sectionKey;
};

struct Index {
    int64_t generation = 0;
    std::vector<Entry> entries;                      // in list order
    std::unordered_map<KRRecordID, size_t> position;  // id -> row
};

using IndexKey = std::tuple<std::string, int, std::string>;  // directory, ordering, locale

// Guards everything below, and every use of a collator made here (a collator
// is not shared between threads while it computes keys).
std::mutex gLock;
std::map<std::string, base::Ref<KRCollator>> gCollators;
std::map<IndexKey, std::shared_ptr<const Index>> gIndexes;
std::atomic<uint64_t> gBuildCount{0};
std::once_flag gResetHookOnce;

void resetState() {
    std::lock_guard<std::mutex> guard(gLock);
    gCollators.clear();
    gIndexes.clear();
    gBuildCount = 0;
}

void registerReset() {
    std::call_once(gResetHookOnce, [] { base::registerProcessResetHook(&resetState); });
}

KRCollator& collatorLocked(const std::string& locale) {
    auto found = gCollators.find(locale);
    if (found == gCollators.end()) found = gCollators.emplace(locale, KRCollator::create(locale)).first;
    return *found->second;
}

KRSortNameFields namesOf(KRRecordRef person) {
    auto text = [&](KRPropertyID property) { return KRRecordCopyValueUnfiltered(person, property).stringOr(""); };
    KRSortNameFields fields;
    fields.firstName = text(kKRPersonFirstNameProperty);
    fields.middleName = text(kKRPersonMiddleNameProperty);
    fields.lastName = text(kKRPersonLastNameProperty);
    fields.firstNamePhonetic = text(kKRPersonFirstNamePhoneticProperty);
    fields.middleNamePhonetic = text(kKRPersonMiddleNamePhoneticProperty);
    fields.lastNamePhonetic = text(kKRPersonLastNamePhoneticProperty);
    fields.organization = text(kKRPersonOrganizationProperty);
    fields.nickname = text(kKRPersonNicknameProperty);
    fields.kind = static_cast<int>(KRRecordGetIntValue(person, kKRPersonKindProperty));
    return fields;
}

// Reads the stored names of every person in one statement (one snapshot).
bool readStoredNames(sqlite3* db, std::vector<std::pair<KRRecordID, KRSortNameFields>>& out) {
    static const char* const sql =
        "SELECT r.id, v.property, v.value FROM records r LEFT JOIN record_values v ON v.record_id = r.id "
        "AND v.property IN (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) WHERE r.type = ?10 ORDER BY r.id";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return false;
    const KRPropertyID properties[] = {
        kKRPersonFirstNameProperty, kKRPersonMiddleNameProperty, kKRPersonLastNameProperty,
        kKRPersonFirstNamePhoneticProperty, kKRPersonMiddleNamePhoneticProperty, kKRPersonLastNamePhoneticProperty,
        kKRPersonOrganizationProperty, kKRPersonNicknameProperty, kKRPersonKindProperty,
    };
    for (int i = 0; i < 9; ++i) sqlite3_bind_int(statement, i + 1, static_cast<int>(properties[i]));
    sqlite3_bind_int(statement, 10, static_cast<int>(kKRPersonType));
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const KRRecordID id = static_cast<KRRecordID>(sqlite3_column_int64(statement, 0));
        if (out.empty() || out.back().first != id) out.emplace_back(id, KRSortNameFields{});
        if (sqlite3_column_type(statement, 1) == SQLITE_NULL) continue;
        KRSortNameFields& fields = out.back().second;
        const int property = sqlite3_column_int(statement, 1);
        if (property == static_cast<int>(kKRPersonKindProperty)) {
            fields.kind = static_cast<int>(sqlite3_column_int64(statement, 2));
            continue;
        }
        if (sqlite3_column_type(statement, 2) != SQLITE_TEXT) continue;
        std::string value(reinterpret_cast<const char*>(sqlite3_column_text(statement, 2)),
                          static_cast<size_t>(sqlite3_column_bytes(statement, 2)));
        switch (static_cast<KRPropertyID>(property)) {
        case kKRPersonFirstNameProperty: fields.firstName = std::move(value); break;
        case kKRPersonMiddleNameProperty: fields.middleName = std::move(value); break;
        case kKRPersonLastNameProperty: fields.lastName = std::move(value); break;
        case kKRPersonFirstNamePhoneticProperty: fields.firstNamePhonetic = std::move(value); break;
        case kKRPersonMiddleNamePhoneticProperty: fields.middleNamePhonetic = std::move(value); break;
        case kKRPersonLastNamePhoneticProperty: fields.lastNamePhonetic = std::move(value); break;
        case kKRPersonOrganizationProperty: fields.organization = std::move(value); break;
        case kKRPersonNicknameProperty: fields.nickname = std::move(value); break;
        default: break;
        }
    }
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE;
}

std::shared_ptr<const Index> buildIndex(KRKinrollRef kinroll, int ordering, const KRCollator& collator) {
    // A commit between the two generation reads means the names may be of a
    // later state than the first read: read again.
    for (;;) {
        auto index = std::make_shared<Index>();
        index->generation = KRKinrollGetDataGeneration(kinroll);
        std::vector<std::pair<KRRecordID, KRSortNameFields>> names;
        if (!readStoredNames(kinroll->store().connection(), names)) return nullptr;
        if (KRKinrollGetDataGeneration(kinroll) != index->generation) continue;
        index->entries.reserve(names.size());
        for (const auto& [id, fields] : names) {
            KRPersonSortData data = KRComputePersonSortData(fields, ordering, collator);
            index->entries.push_back({id, data.sectionIndex, std::move(data.sortKey), std::move(data.sectionKey)});
        }
        std::sort(index->entries.begin(), index->entries.end(), [](const Entry& a, const Entry& b) {
            return std::tie(a.sectionIndex, a.sortKey, a.id) < std::tie(b.sectionIndex, b.sortKey, b.id);
        });
        index->position.reserve(index->entries.size());
        for (size_t i = 0; i < index->entries.size(); ++i) index->position.emplace(index->entries[i].id, i);
        ++gBuildCount;
        return index;
    }
}

std::shared_ptr<const Index> currentIndex(KRKinrollRef kinroll, int ordering) {
    registerReset();
    const std::string locale = base::Locale::currentIdentifier();
    const int64_t generation = KRKinrollGetDataGeneration(kinroll);
    std::lock_guard<std::mutex> guard(gLock);
    IndexKey key{kinroll->directory(), ordering == 0 ? 0 : 1, locale};
    auto found = gIndexes.find(key);
    if (found != gIndexes.end() && found->second->generation == generation) return found->second;
    std::shared_ptr<const Index> index = buildIndex(kinroll, ordering, collatorLocked(locale));
    if (index) gIndexes[key] = index;
    return index;
}

}  // namespace

std::string createSortKey(KRKinrollRef, std::string_view text) {
    registerReset();
    std::lock_guard<std::mutex> guard(gLock);
    return KRCreateSortKey(text, collatorLocked(base::Locale::currentIdentifier()));
}

std::vector<base::Dictionary> copySectionHeaderDictionaries(KRKinrollRef) {
    registerReset();
    base::Array headers;
    {
        std::lock_guard<std::mutex> guard(gLock);
        for (const std::string& header : collatorLocked(base::Locale::currentIdentifier()).sectionHeaders())
            headers.push_back(base::Value(header));
    }
    base::Dictionary dictionary;
    dictionary.set("Headers", base::Value(std::move(headers)));
    return {std::move(dictionary)};
}

std::optional<SectionOffsets> copyArrayOfSectionListOffsets(KRKinrollRef kinroll, int ordering) {
    std::shared_ptr<const Index> index = currentIndex(kinroll, ordering);
    if (!index) return std::nullopt;
    SectionOffsets offsets;
    offsets.generation = index->generation;
    for (size_t i = 0; i < index->entries.size(); ++i) {
        const Entry& entry = index->entries[i];
        if (i == 0 || entry.sectionKey != index->entries[i - 1].sectionKey) {
            offsets.sortKeys.emplace_back(entry.sectionKey);
            offsets.counts.push_back(0);
        }
        ++offsets.counts.back();
    }
    return offsets;
}

Page copyArrayOfPreferredNamePeopleAtOffset(KRKinrollRef kinroll, uint32_t offset, uint32_t count, int ordering) {
    Page page;
    std::shared_ptr<const Index> index = currentIndex(kinroll, ordering);
    if (!index) return page;
    page.generation = index->generation;
    const size_t end = std::min<size_t>(index->entries.size(), size_t(offset) + count);
    for (size_t i = offset; i < end; ++i)
        if (KRRecordRef person = KRKinrollGetPersonWithRecordID(kinroll, index->entries[i].id))
            page.people.emplace_back(*person);
    return page;
}

std::vector<base::Ref<KRRecord>> copyArrayOfPreferredNamePeopleForGroupsAndSources(
    KRKinrollRef kinroll, const std::vector<base::Ref<KRRecord>>& groups,
    const std::vector<base::Ref<KRRecord>>& sources, int ordering) {
    std::vector<base::Ref<KRRecord>> people;
    std::unordered_map<const KRRecord*, bool> seen;
    auto add = [&](base::Ref<KRRecord> person) {
        if (person->recordType() == kKRPersonType && seen.emplace(person.ptr(), true).second)
            people.push_back(std::move(person));
    };
    for (const base::Ref<KRRecord>& source : sources)
        for (base::Ref<KRRecord>& person : kinroll->recordsInSource(kKRPersonType, source->recordID()))
            add(std::move(person));
    for (const base::Ref<KRRecord>& group : groups)
        for (base::Ref<KRRecord>& member : KRGroupCopyArrayOfAllMembers(group.ptr())) add(std::move(member));

    std::shared_ptr<const Index> index = currentIndex(kinroll, ordering);
    auto rank = [&](const base::Ref<KRRecord>& person) {
        if (!index) return SIZE_MAX;
        auto found = index->position.find(person->recordID());
        return found == index->position.end() ? SIZE_MAX : found->second;
    };
    std::stable_sort(people.begin(), people.end(),
                     [&](const base::Ref<KRRecord>& a, const base::Ref<KRRecord>& b) { return rank(a) < rank(b); });
    return people;
}

std::optional<std::string> copySortSectionKey(KRRecordRef person, int ordering) {
    if (!person) return std::nullopt;
    base::Value stored = KRRecordCopyValue(
        person, ordering == 0 ? kKRPersonFirstSortSectionProperty : kKRPersonLastSortSectionProperty);
    if (const base::Data* bytes = stored.asData()) return std::string(bytes->begin(), bytes->end());
    KRSortNameFields names = namesOf(person);
    registerReset();
    std::lock_guard<std::mutex> guard(gLock);
    return KRComputePersonSortData(names, ordering, collatorLocked(base::Locale::currentIdentifier())).sectionKey;
}

int64_t dataGeneration(KRKinrollRef kinroll) { return KRKinrollGetDataGeneration(kinroll); }

void forceResetSortData(KRKinrollRef kinroll) {
    std::lock_guard<std::mutex> guard(gLock);
    for (auto it = gIndexes.begin(); it != gIndexes.end();)
        it = std::get<0>(it->first) == kinroll->directory() ? gIndexes.erase(it) : std::next(it);
}

uint64_t indexBuildCount() { return gBuildCount; }

}  // namespace KRModelDatabase

/*
 * Thin adapters that hand the caller's handle to the contacts database library and reshape what
 * comes back into the plain vectors and optionals declared in the header. Nothing is kept between
 * calls, so an answer depends on the arguments and on what the database holds at that moment.
 * Where rows or sections are read, the generation reported by the same read is returned beside
 * them.
 */
#include "KRModelDatabase.h"

#include "ContactsDatabase/KRPersonList.h"

namespace KRModelDatabase {

namespace {

// Gathers the input for computing a sort key from scratch; copySortSectionKey needs it when no key
// is stored. A name that is missing or not text becomes an empty string.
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

// The pointers are borrowed: they stay valid only while the records in the argument keep their
// references. Order and duplicates are kept.
std::vector<KRRecordRef> pointers(const std::vector<base::Ref<KRRecord>>& records) {
    std::vector<KRRecordRef> result;
    result.reserve(records.size());
    for (const base::Ref<KRRecord>& record : records) result.push_back(record.ptr());
    return result;
}

}  // namespace

std::string createSortKey(KRKinrollRef kinroll, std::string_view text) {
    return KRCreateSortKey(text, *KRKinrollGetCollator(kinroll));
}

std::vector<base::Dictionary> copySectionHeaderDictionaries(KRKinrollRef kinroll) {
    std::vector<base::Dictionary> result;
    // Entries that are not dictionaries are passed over, so the result can be shorter than the
    // library's list.
    for (const base::Value& entry : KRKinrollCopySectionHeaderDictionaries(kinroll, nullptr))
        if (const base::Dictionary* dictionary = entry.asDictionary()) result.push_back(*dictionary);
    return result;
}

std::optional<SectionOffsets> copyArrayOfSectionListOffsets(KRKinrollRef kinroll, int ordering) {
    std::optional<KRSectionListOffsets> stored = KRCopyArrayOfSectionListOffsets(kinroll, ordering);
    // Keys and counts are parallel arrays. With different lengths a key could be paired with
    // another section's count, so the whole answer is refused.
    if (!stored || stored->sectionSortKeys.size() != stored->rowCounts.size()) return std::nullopt;
    SectionOffsets offsets;
    offsets.generation = stored->generation;
    for (size_t i = 0; i < stored->rowCounts.size(); ++i) {
        // One bad count refuses everything instead of skipping its section: a section starts at
        // the sum of the counts before it, so with counts 3, -1, 5 the start of the third could
        // not be known.
        if (stored->rowCounts[i] < 0 || stored->rowCounts[i] > INT32_MAX) return std::nullopt;
        // Copied by iterators, so zero bytes inside a key survive. An empty key is stored as an
        // empty string, not as an absent one.
        offsets.sortKeys.emplace_back(std::string(stored->sectionSortKeys[i].begin(), stored->sectionSortKeys[i].end()));
        offsets.counts.push_back(static_cast<uint32_t>(stored->rowCounts[i]));
    }
    return offsets;
}

Page copyArrayOfPreferredNamePeopleAtOffset(KRKinrollRef kinroll, uint32_t offset, uint32_t count, int ordering) {
    Page page;
    // The call that fetches the rows also fills in the generation; asking for it separately could
    // pick up a write made in between.
    page.people = KRCCopyArrayOfPreferredNamePeopleForRowsAtOffset(kinroll, offset, count, ordering, &page.generation);
    return page;
}

std::vector<base::Ref<KRRecord>> copyArrayOfPreferredNamePeopleForGroupsAndSources(
    KRKinrollRef kinroll, const std::vector<base::Ref<KRRecord>>& groups, const std::vector<base::Ref<KRRecord>>& sources,
    int ordering) {
    auto people = KRKinrollCopyArrayOfPreferredNamePeopleForGroupsAndSourcesWithSortOrdering(kinroll, pointers(groups),
                                                                                             pointers(sources), ordering);
    // No answer and an answer without people both come back as an empty vector.
    return people ? std::move(*people) : std::vector<base::Ref<KRRecord>>{};
}

std::optional<std::string> copySortSectionKey(KRRecordRef person, int ordering) {
    if (!person) return std::nullopt;
    base::Value stored =
        KRRecordCopyValue(person, ordering == 0 ? kKRPersonFirstSortSectionProperty : kKRPersonLastSortSectionProperty);
    // A stored key wins over a computed one, even when it holds no bytes.
    if (const base::Data* bytes = stored.asData()) return std::string(bytes->begin(), bytes->end());
    // Computing the key needs the collator of the person's own handle, so a record without a
    // handle gets none.
    KRKinrollRef kinroll = KRRecordGetKinroll(person);
    if (!kinroll) return std::nullopt;
    return KRComputePersonSortData(namesOf(person), ordering, *KRKinrollGetCollator(kinroll)).sectionKey;
}

int64_t dataGeneration(KRKinrollRef kinroll) { return KRKinrollGetDataGeneration(kinroll); }

bool forceResetSortData(KRKinrollRef kinroll) { return KRKinrollForceResetSortData(kinroll); }

bool sortDataIsOutdated(KRKinrollRef kinroll) { return KRKinrollSortDataIsOutdated(kinroll); }

bool rebuildSortDataInDirectory(const std::string& directory) { return KRKinrollRebuildSortData(directory); }

}  // namespace KRModelDatabase

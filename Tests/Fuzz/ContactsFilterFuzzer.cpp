// The contacts filter's stored form comes back from the preferences, written
// by this or an older version or damaged: any dictionary reads as a filter
// without crashing, and the filter's own stored form reads back as an equal
// filter with the same stored form.

#include "FuzzSupport.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "KRContactsFilter.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

KRKinrollRef g_kinroll = nullptr;

constexpr const char* kKeys[] = {
    kKRContactsFilterDirectorySourceIDKey,
    kKRContactsFilterExcludedSourceIDsKey,
    kKRContactsFilterExcludedGroupIDsKey,
    "StoreID",
    "GroupID",
    "AccountIdentifier",
    "Global",
};

// Saves after each group, so the group is stored before the first input runs; a failed add or save
// ends the process.
void addGroup(const std::string& name, KRRecordRef source) {
    base::Ref<KRRecord> group = KRGroupCreateInSource(source);
    KRRecordSetValue(group.ptr(), kKRGroupNameProperty, base::Value(name));
    fuzz::check(KRKinrollAddRecord(g_kinroll, group.ptr()) && KRKinrollSave(g_kinroll), "cannot add a group");
}

// Identifiers near those of the seeded records, and sometimes anything.
base::Value identifier(FuzzedDataProvider& in) {
    // About one identifier in six is any 64-bit number. The others lie between -1 and 8, a range
    // narrow enough to hit existing records often; it includes 0, the ID under which the local
    // source is looked up.
    if (in.ConsumeIntegralInRange(0, 5) == 0) return base::Value(in.ConsumeIntegral<int64_t>());
    return base::Value(int64_t(in.ConsumeIntegralInRange(-1, 8)));
}

// Depth bounds the recursion. At depths 0 to 2 the draw goes up to 6 and may choose an array or a
// dictionary; from depth 3 it stops at 4, which leaves only plain values, so nesting always ends.
base::Value anyValue(FuzzedDataProvider& in, int depth) {
    switch (in.ConsumeIntegralInRange(0, depth > 2 ? 4 : 6)) {
    case 0: return identifier(in);
    case 1: return base::Value(in.ConsumeBool());
    case 2: return base::Value(in.ConsumeRandomLengthString(16));
    case 3: return base::Value(in.ConsumeFloatingPoint<double>());
    case 4: return base::Value::null();
    case 5: {
        base::Array array;
        // The count is drawn once, before the first element. Three elements in four are
        // identifiers, since lists of IDs are what the excluded-ID keys suggest; the others go one
        // level deeper.
        for (int n = in.ConsumeIntegralInRange(0, 6); n > 0; --n)
            array.push_back(in.ConsumeIntegralInRange(0, 3) ? identifier(in) : anyValue(in, depth + 1));
        return base::Value(std::move(array));
    }
    default: {
        base::Dictionary dictionary;
        for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
            dictionary.set(in.ConsumeRandomLengthString(8), anyValue(in, depth + 1));
        return base::Value(std::move(dictionary));
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initializeProcess();
    // Every input reads filters against this one handle.
    g_kinroll = fuzz::openKeptDatabase("filter");
    KRRecordRef local = KRKinrollGetSourceWithRecordID(g_kinroll, 0);
    KRTestSourceSeed seed;
    seed.name = "Work";
    KRRecordRef work = KRTestSeedSource(g_kinroll, seed);
    // The seed is reused, so the type set below applies to this source alone; the one named Work
    // was made before it with the default type.
    seed.name = "Directory";
    seed.type = kKRSourceTypeExchangeGAL;
    fuzz::check(local && work && KRTestSeedSource(g_kinroll, seed), "cannot seed the sources");
    addGroup("Friends", local);
    addGroup("Colleagues", work);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    base::Dictionary stored;
    // Up to five entries, with about seven keys in eight taken from kKeys so that the reader gets
    // past its key lookups. Any kind of value may land under any key.
    for (int n = in.ConsumeIntegralInRange(0, 5); n > 0; --n) {
        std::string key = in.ConsumeIntegralInRange(0, 7)
                              ? kKeys[in.ConsumeIntegralInRange<size_t>(0, std::size(kKeys) - 1)]
                              : in.ConsumeRandomLengthString(12);
        stored.set(std::move(key), anyValue(in, 0));
    }

    base::Ref<KRContactsFilter> filter =
        KRContactsFilter::newContactsFilterFromDictionaryRepresentation_withKinroll(&stored, g_kinroll);
    (void)filter->name();
    (void)filter->description();
    (void)filter->isEditable();
    (void)filter->sourceForNewRecords();
    (void)filter->groupForNewRecords();

    // The comparison starts from the filter's own form, not from the drawn dictionary, which may
    // hold entries that a filter does not keep.
    base::Dictionary form = filter->copyDictionaryRepresentation();
    base::Ref<KRContactsFilter> back =
        KRContactsFilter::newContactsFilterFromDictionaryRepresentation_withKinroll(&form, g_kinroll);
    fuzz::check(back->isEqual(filter.ptr()), "a filter's stored form reads as another filter",
                filter->description() + "\nthen\n" + back->description());
    // Reached only once the two filters are known to be equal, which is when their hashes must
    // agree.
    fuzz::check(back->hash() == filter->hash(), "equal filters hash differently");
    // Compares the dictionaries themselves, so it also catches a difference that isEqual does not
    // look at.
    fuzz::check(back->copyDictionaryRepresentation() == form, "a filter's stored form changes on a second trip",
                base::Value(form).debugText());
    return 0;
}

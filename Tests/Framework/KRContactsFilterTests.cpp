/*
 * Builds a small database of a local source, a "Work" source and a directory, and checks what
 * contacts filters made over it show, store and offer for new records. Filters come either from
 * lists of groups and sources or from a stored dictionary, which read() turns back into a filter
 * over the same kinroll. Stored forms name what is left out, so the tests compare excluded
 * identifiers on the way out and resolved records on the way back. The fixture has to seed its
 * records before a filter is made, and tests that need further sources or groups add them to the
 * same database midway.
 */
#include "KRContactsFilter.h"

#include "Testing/DatabaseTest.h"

namespace {

class KRContactsFilterTests : public testing_support::ContactListTest {
protected:
    // The base class sets up first, then the database is opened, and the records follow because
    // each of them is made in that open kinroll. Groups come last since they need their source.
    void SetUp() override {
        ContactListTest::SetUp();
        kinroll = open();
        // The local source has record identifier 0, which is why the stored forms below write 0
        // when they mean this source.
        local = KRKinrollGetSourceWithRecordID(kinroll.get(), 0);
        KRTestSourceSeed seed;
        seed.name = "Work";
        work = KRTestSeedSource(kinroll.get(), seed);
        // The seed is reused: "Work" was made before the type changes, so it keeps the default
        // type and the directory alone gets the directory type.
        seed.name = "Directory";
        seed.type = kKRSourceTypeExchangeGAL;
        directory = KRTestSeedSource(kinroll.get(), seed);
        friends = addGroup("Friends", local);
        colleagues = addGroup("Colleagues", work);
    }
    void TearDown() override {
        // The fixture's reference to the database is dropped before the base class takes down what
        // the database was opened in.
        kinroll = nullptr;
        ContactListTest::TearDown();
    }
    KRRecordRef addGroup(const std::string& name, KRRecordRef source) {
        return DatabaseTest::addGroup(kinroll.get(), name, source);
    }
    base::Ref<KRContactsFilter> read(const base::Dictionary& form) {
        return KRContactsFilter::newContactsFilterFromDictionaryRepresentation_withKinroll(&form, kinroll.get());
    }
    // Keeps the order of the values, so a comparison with a stored list checks the order of the
    // identifiers as well as their presence.
    static base::Value ids(std::vector<int64_t> values) {
        base::Array array;
        for (int64_t v : values) array.push_back(base::Value(v));
        return base::Value(std::move(array));
    }

    base::RefPtr<KRKinroll> kinroll;
    KRRecordRef local = nullptr, work = nullptr, directory = nullptr, friends = nullptr, colleagues = nullptr;
};

TEST_F(KRContactsFilterTests, StoredFormsRoundTrip) {
    base::Ref<KRContactsFilter> all = KRContactsFilter::initWithKinroll(kinroll.get());
    // Showing everything leaves nothing to exclude, so the stored form is empty; the next two
    // checks read that empty form back as the same filter.
    EXPECT_TRUE(all->copyDictionaryRepresentation().empty());
    EXPECT_TRUE(read({})->showsAllContacts());
    EXPECT_TRUE(read({})->isEqual(all.ptr()));

    // One group of a source: every source and every other group left out.
    base::Ref<KRContactsFilter> group =
        KRContactsFilter::initWithGroups_sources_kinroll({base::Ref<KRRecord>(*friends)}, {}, kinroll.get());
    // The filter shows just "Friends", yet its own source, local, is on the excluded list: a shown
    // group doesn't bring the rest of its source with it. "Colleagues" is the one other group, so
    // it alone is on the group list.
    base::Dictionary form = group->copyDictionaryRepresentation();
    EXPECT_EQ(form.get(kKRContactsFilterExcludedSourceIDsKey),
              ids({local->recordID(), work->recordID(), directory->recordID()}));
    EXPECT_EQ(form.get(kKRContactsFilterExcludedGroupIDsKey), ids({colleagues->recordID()}));
    base::Ref<KRContactsFilter> back = read(form);
    EXPECT_TRUE(back->isEqual(group.ptr()));
    EXPECT_FALSE(back->showsAllContacts());
    ASSERT_TRUE(back->groups());
    // Compares addresses: reading a form has to give the kinroll's own record, not an equal copy.
    EXPECT_EQ(back->groups()->at(0).ptr(), friends);

    base::Ref<KRContactsFilter> dir = KRContactsFilter::initWithDirectorySource_kinroll(directory, kinroll.get());
    EXPECT_TRUE(dir->isDirectory());
    EXPECT_FALSE(dir->shouldChangeModelSelectionWhenDisplayed());
    EXPECT_TRUE(read(dir->copyDictionaryRepresentation())->isEqual(dir.ptr()));
    // A directory filter offers no source to put new records in, unlike the filters for ordinary
    // sources further down.
    EXPECT_EQ(dir->sourceForNewRecords(), nullptr);

    // Sources and groups made later are shown by a stored form.
    base::Dictionary onlyWork =
        KRContactsFilter::initWithGroups_sources_kinroll({}, {base::Ref<KRRecord>(*work)}, kinroll.get())
            ->copyDictionaryRepresentation();
    // Both records are made after onlyWork was written, so their identifiers can't be on its
    // excluded lists.
    KRTestSourceSeed seed;
    seed.name = "Later";
    KRRecordRef later = KRTestSeedSource(kinroll.get(), seed);
    KRRecordRef laterGroup = addGroup("Later group", local);
    base::Ref<KRContactsFilter> reread = read(onlyWork);
    ASSERT_TRUE(reread->sources());
    std::vector<KRRecord*> sources;
    for (const auto& s : *reread->sources()) sources.push_back(s.ptr());
    // Local was excluded when the form was written and stays out. "Later" was not, and it comes
    // before "Work" because sources are ordered by name.
    EXPECT_EQ(sources, (std::vector<KRRecord*>{later, work}));
    ASSERT_TRUE(reread->groups());
    // "Friends" and "Colleagues" both existed when the form was written and were excluded, the
    // latter although its source is shown whole. That leaves the new group alone, even though its
    // source, local, is excluded.
    ASSERT_EQ(reread->groups()->size(), 1u);
    EXPECT_EQ(reread->groups()->at(0).ptr(), laterGroup);
}

// Stored forms come from outside: wrong types count as absent, unknown
// identifiers are ignored, and a form that names nothing shows all contacts.
TEST_F(KRContactsFilterTests, StoredFormsAreReadDefensively) {
    struct Case {
        const char* name;
        base::Dictionary form;
        const char* expected;  // "all", "directory", "work", "friends"
    } cases[] = {
        {"ids of the wrong type",
         {{kKRContactsFilterExcludedSourceIDsKey, base::Value("0")},
          {kKRContactsFilterExcludedGroupIDsKey, base::Value(int64_t(3))}},
         "all"},
        {"non-numbers in the lists",
         {{kKRContactsFilterExcludedSourceIDsKey, base::Value(base::Array{base::Value("x"), base::Value(1.5)})}},
         "all"},
        {"unknown identifiers", {{kKRContactsFilterExcludedSourceIDsKey, ids({9999, -7})}}, "all"},
        {"directory that is not searchable", {{kKRContactsFilterDirectorySourceIDKey, base::Value(int64_t(0))}}, "all"},
        {"directory id as text", {{kKRContactsFilterDirectorySourceIDKey, base::Value("5")}}, "all"},
        {"identifier out of range", {{kKRContactsFilterDirectorySourceIDKey, base::Value(int64_t(1) << 40)}}, "all"},
        {"older form: global entry of several sources",
         {{"StoreID", base::Value(int64_t(0))}, {"Global", base::Value(true)}},
         "all"},
        {"older form: global as text", {{"StoreID", base::Value(int64_t(0))}, {"Global", base::Value("yes")}}, "local"},
        {"older form: group", {{"GroupID", base::Value(int64_t(-1))}}, "all"},
    };
    // Two cases turn on details. 1 << 40 doesn't fit in 32 bits and its low 32 bits are zero, so
    // cutting it short would turn it into identifier 0, a real source. "Global" given as text
    // counts as absent, so the same StoreID 0 that means all contacts with a true "Global" means
    // just the local source here.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::Ref<KRContactsFilter> filter = read(c.form);
        // Made a std::string so that == compares the characters and not the two pointers.
        const std::string expected = c.expected;
        if (expected == "all") {
            EXPECT_TRUE(filter->showsAllContacts());
        } else {
            // The one other expectation in the table is "local", hence the fixed record here. The
            // assertion comes first because at(0) needs a list to look into.
            ASSERT_TRUE(filter->sources());
            EXPECT_EQ(filter->sources()->at(0).ptr(), local);
            EXPECT_FALSE(filter->showsAllContacts());
        }
    }
    // An older form may name a group and its source together; the group is then what the filter
    // shows.
    base::Ref<KRContactsFilter> olderGroup =
        read({{"GroupID", base::Value(int64_t(friends->recordID()))}, {"StoreID", base::Value(int64_t(0))}});
    ASSERT_TRUE(olderGroup->groups());
    EXPECT_EQ(olderGroup->groups()->at(0).ptr(), friends);
    // The older source key leads to a directory filter when the source it names is a directory,
    // just as the newer directory key does below.
    EXPECT_TRUE(read({{"StoreID", base::Value(int64_t(directory->recordID()))}})->isDirectory());
    EXPECT_EQ(
        read({{kKRContactsFilterDirectorySourceIDKey, base::Value(int64_t(directory->recordID()))}})->directorySource(),
        directory);
}

TEST_F(KRContactsFilterTests, EqualityAndSourcesForNewRecords) {
    base::Ref<KRContactsFilter> a = KRContactsFilter::initWithKinroll(kinroll.get());
    base::Ref<KRContactsFilter> b = KRContactsFilter::initWithKinroll(kinroll.get());
    ASSERT_TRUE(a->sources());
    EXPECT_EQ(a->sources()->size(), 2u);  // the directory is not among all contacts
    EXPECT_TRUE(a->isEqual(b.ptr()));
    // Equal filters must give equal hashes, or they would be lost as keys in a hashed container.
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_EQ(a->name(), "All Contacts");
    base::Ref<KRContactsFilter> both = KRContactsFilter::initWithGroups_sources_kinroll(
        {}, {base::Ref<KRRecord>(*work), base::Ref<KRRecord>(*local)}, kinroll.get());
    // Naming both ordinary sources, in whatever order, amounts to all contacts, and the filter has
    // to equal one made without any list.
    EXPECT_TRUE(both->showsAllContacts());
    EXPECT_TRUE(both->isEqual(a.ptr()));

    // The database default source wins even when it is not first by name.
    ASSERT_TRUE(KRTestSetDefaultSource(kinroll.get(), work));
    KRTestSourceSeed seed;
    seed.name = "Aardvark";
    KRRecordRef first = KRTestSeedSource(kinroll.get(), seed);
    base::Ref<KRContactsFilter> three = KRContactsFilter::initWithGroups_sources_kinroll(
        {}, {base::Ref<KRRecord>(*local), base::Ref<KRRecord>(*first), base::Ref<KRRecord>(*work)}, kinroll.get());
    // Passed as local, "Aardvark", "Work", but kept by name, so "Aardvark" moves to the front. The
    // default source must still be chosen for new records on the next line, which a plain "take
    // the first" would get wrong.
    EXPECT_EQ(three->sources()->at(0).ptr(), first);
    EXPECT_EQ(three->sourceForNewRecords(), work);
    EXPECT_EQ(three->groupForNewRecords(), nullptr);

    // A group's writable source comes with the group.
    base::Ref<KRContactsFilter> group =
        KRContactsFilter::initWithGroups_sources_kinroll({base::Ref<KRRecord>(*friends)}, {}, kinroll.get());
    // The filter was given no source at all, so local can only have been found through the group.
    EXPECT_EQ(group->sourceForNewRecords(), local);
    EXPECT_EQ(group->groupForNewRecords(), friends);
    EXPECT_TRUE(group->isEditable());
    EXPECT_EQ(group->name(), "Contacts");
    EXPECT_FALSE(group->isEqual(three.ptr()));

    seed.name = "Read only";
    // The seed still carries the earlier settings; changing the name and this flag is enough for a
    // source that takes no new records.
    seed.readOnly = true;
    KRRecordRef readOnly = KRTestSeedSource(kinroll.get(), seed);
    base::Ref<KRContactsFilter> locked =
        KRContactsFilter::initWithGroups_sources_kinroll({}, {base::Ref<KRRecord>(*readOnly)}, kinroll.get());
    EXPECT_FALSE(locked->isEditable());
    // A filter whose single source is read-only has nowhere to put a new record, which agrees with
    // its not being editable.
    EXPECT_EQ(locked->sourceForNewRecords(), nullptr);
}

}  // namespace

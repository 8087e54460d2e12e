/*
 * Checks the paged list of people against a real database, in both sort orderings. A test saves
 * people through one handle, asks for the section offsets, which carry a sort key and row count
 * per section and the generation they were read at, and then compares pages or rows with them.
 * Pages and offsets have to be read at the same generation to fit each other, and several tests
 * therefore commit through a second handle or rebuild the sort data between reads. Ordering 0 goes
 * by first name and 1 by last name. Expected section keys are made with the handle's own collator,
 * so the locale set for the test decides them.
 */
#include "ContactsDatabase/KRPersonList.h"

#include "Base/Format.h"
#include "Base/Locale.h"
#include "Testing/DatabaseTest.h"


#include <algorithm>
#include <filesystem>
#include <limits>
#include <numeric>

namespace {

class KRPersonListTests : public testing_support::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Fixes the locale before a test opens a handle, because a database without sort data
        // takes its collation from the current locale.
        base::Locale::setCurrentIdentifier("en_US");
    }

    // `count` people with generated names over many letters (some with digits,
    // so that "#" has rows), saved in one commit.
    static void seed(KRKinrollRef kinroll, int count) {
        for (int i = 0; i < count; ++i) {
            // Every 17th person gets a last name starting with a digit, which for 400 people makes
            // 24 rows: "0 Street", "17 Street" and so on up to "391 Street". For the rest, 7 and
            // 26 share no factor, so i * 7 % 26 steps through all the letters: 1 gives "Hson", 2
            // gives "Oson".
            std::string last =
                i % 17 == 0 ? base::format("%@ Street", i) : std::string(1, char('A' + (i * 7) % 26)) + "son";
            // Multiplying by 31 shuffles the first names out of insertion order. They stay
            // distinct as long as count is no multiple of 31, which holds for the 100, 400 and
            // 2000 used here; with 400 people, 1 becomes "P31" and 13 becomes "P3". Every first
            // name starts with P, so by first name the list is far less spread over sections than
            // by last name.
            addPerson(kinroll, Saving::Pending, base::format("P%@", (i * 31) % count), last);
        }
        // ASSERT_TRUE returns from the enclosing function, which is why seed() has to return void.
        // A failure here ends seed() and not the calling test.
        ASSERT_TRUE(KRKinrollSave(kinroll));
    }

    // Lists are compared by record ID because different handles, and row snapshots, stand for the
    // same person with different objects.
    static std::vector<KRRecordID> ids(const std::vector<base::Ref<KRRecord>>& people) {
        std::vector<KRRecordID> out;
        for (auto& p : people) out.push_back(KRRecordGetRecordID(p.ptr()));
        return out;
    }
};

TEST_F(KRPersonListTests, SortSectionBytesAreTheHeadersSortKeyAndHashIsLast) {
    auto kinroll = open();
    auto anna = addPerson(kinroll.ptr(), Saving::Pending, "Anna", "Zorn");
    auto digits = addPerson(kinroll.ptr(), Saving::Pending, "42", "");
    // With neither name there is no letter to file the person under, so this row goes to "#" along
    // with "42".
    auto nameless = addPerson(kinroll.ptr(), Saving::Pending, "", "");
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    KRCollator* collator = KRKinrollGetCollator(kinroll.ptr());

    struct Case {
        KRRecordRef person;
        KRPropertyID property;
        const char* header;
    } cases[] = {
        {anna.ptr(), kKRPersonFirstSortSectionProperty, "A"},
        {anna.ptr(), kKRPersonLastSortSectionProperty, "Z"},
        {digits.ptr(), kKRPersonFirstSortSectionProperty, "#"},
        {nameless.ptr(), kKRPersonLastSortSectionProperty, "#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // The property's value is raw sort key bytes and not a readable header, so the expected
        // side has to go through KRCreateSortKey with the same collator before the two can be
        // compared.
        base::Value v = KRRecordCopyValueUnfiltered(c.person, c.property);
        ASSERT_TRUE(v.asData());
        std::string header = KRCreateSortKey(c.header, *collator);
        EXPECT_EQ(std::string(v.asData()->begin(), v.asData()->end()), header);
    }

    base::Array headers = KRKinrollCopySectionHeaderDictionaries(kinroll.ptr(), nullptr);
    ASSERT_FALSE(headers.empty());
    // "#" closes the header list, after the letters, although its character code is lower than
    // theirs.
    EXPECT_EQ(*headers.back().asDictionary()->get("Headers").asArray()->at(0).asString(), "#");

    auto offsets = KRCopyArrayOfSectionListOffsets(kinroll.ptr(), 0);
    ASSERT_TRUE(offsets);
    ASSERT_EQ(offsets->sectionSortKeys.size(), 2u);  // "A" and "#"
    std::string hashKey = KRCreateSortKey("#", *collator);
    EXPECT_EQ(std::string(offsets->sectionSortKeys.back().begin(), offsets->sectionSortKeys.back().end()), hashKey);
    // By first name, Anna makes the single row of "A", while "42" and the nameless person share
    // "#". Counts run parallel to sectionSortKeys, index by index.
    EXPECT_EQ(offsets->rowCounts, (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(offsets->generation, KRKinrollGetDataGeneration(kinroll.ptr()));
    // Asking for 10 rows of a list of 3 is allowed. Anna leads because "A" comes before "#".
    EXPECT_EQ(ids(KRCopyArrayOfPreferredNamePeopleAtOffset(kinroll.ptr(), 0, 10, 0)).front(),
              KRRecordGetRecordID(anna.ptr()));
}

TEST_F(KRPersonListTests, PagesAtAnyOffsetAreSlicesOfTheWholeListInSectionOrder) {
    auto kinroll = open();
    seed(kinroll.ptr(), 400);
    for (int ordering : {0, 1}) {
        SCOPED_TRACE(ordering);
        auto offsets = KRCopyArrayOfSectionListOffsets(kinroll.ptr(), ordering);
        ASSERT_TRUE(offsets);
        // The int64_t start value makes accumulate add in 64 bits. Each person must be counted in
        // exactly one section, so the counts add up to the 400 seeded.
        EXPECT_EQ(std::accumulate(offsets->rowCounts.begin(), offsets->rowCounts.end(), int64_t(0)), 400);
        // 1000 is more than the list holds, so this reads it whole; it is the reference that every
        // page below is cut from.
        std::vector<KRRecordID> all = ids(KRCopyArrayOfPreferredNamePeopleAtOffset(kinroll.ptr(), 0, 1000, ordering));
        ASSERT_EQ(all.size(), 400u);

        // Rows follow the sections' order and counts.
        KRPropertyID sectionProperty =
            ordering == 0 ? kKRPersonFirstSortSectionProperty : kKRPersonLastSortSectionProperty;
        // Declared outside the section loop because it numbers rows across the whole list: if the
        // first section has 20 rows, the second starts at row 20.
        size_t row = 0;
        for (size_t s = 0; s < offsets->sectionSortKeys.size(); ++s)
            for (int64_t i = 0; i < offsets->rowCounts[s]; ++i, ++row) {
                base::Value key =
                    KRRecordCopyValueUnfiltered(KRKinrollGetPersonWithRecordID(kinroll.ptr(), all[row]), sectionProperty);
                ASSERT_EQ(*key.asData(), offsets->sectionSortKeys[s]) << "row " << row;
            }

        // Pages of odd sizes across the kept-key spacing, and past the end.
        for (int64_t offset : {0, 1, 63, 64, 65, 127, 200, 390, 399, 400, 500}) {
            // The largest int64_t asks for everything from the offset on. Adding it to an offset
            // above zero would overflow, so the page call has to cope with a count that cannot
            // simply be summed.
            for (int64_t count : {int64_t(1), int64_t(7), int64_t(75), std::numeric_limits<int64_t>::max()}) {
                SCOPED_TRACE(base::format("%@+%@", offset, count));
                std::vector<KRRecordID> expected;
                // Clamping the count first keeps this sum in range. Offset 390 with count 75 gives
                // min(75, 10) = 10, so rows 390 to 399; offset 500 gives min(75, -100), a bound of
                // 400 below the start, so the loop adds nothing and an empty page is expected.
                for (int64_t i = offset; i < offset + std::min<int64_t>(count, 400 - offset); ++i)
                    expected.push_back(all[size_t(i)]);
                EXPECT_EQ(ids(KRCopyArrayOfPreferredNamePeopleAtOffset(kinroll.ptr(), offset, count, ordering)),
                          expected);
            }
        }
    }
}

// A caller holds offsets from one call and pages from another, possibly through different handles.
// The generation reported with a page is how it learns that the offsets no longer describe the
// list.
TEST_F(KRPersonListTests, PagesTellTheGenerationWhenAnotherHandleCommits) {
    auto main = open();
    seed(main.ptr(), 100);
    auto loader = open();
    auto offsets = KRCopyArrayOfSectionListOffsets(main.ptr(), 1);
    ASSERT_TRUE(offsets);
    int64_t generation = -1;
    // The page comes through a different handle from the offsets, yet with no commit in between
    // both report the same generation.
    auto before = KRCopyArrayOfPreferredNamePeopleAtOffset(loader.ptr(), 0, 100, 1, &generation);
    EXPECT_EQ(generation, offsets->generation);

    // Another handle adds a person sorting first.
    auto writer = open();
    // The seed's lowest letter name is "Ason", so "Aaaa" becomes row 0 and pushes every earlier
    // row down by one.
    addPerson(writer.ptr(), Saving::Pending, "", "Aaaa");
    ASSERT_TRUE(KRKinrollSave(writer.ptr()));

    // The loader is not reopened: its next read must pick up the other handle's commit by itself,
    // with both the new row and a higher generation.
    auto after = KRCopyArrayOfPreferredNamePeopleAtOffset(loader.ptr(), 0, 100, 1, &generation);
    EXPECT_GT(generation, offsets->generation);
    EXPECT_EQ(KRRecordCopyValueUnfiltered(after.front().ptr(), kKRPersonLastNameProperty).stringOr(""), "Aaaa");
    // The former first row now stands at index 1, so a page cut with the old offsets would be off
    // by one.
    EXPECT_EQ(ids(after).at(1), ids(before).at(0));
    auto newOffsets = KRCopyArrayOfSectionListOffsets(loader.ptr(), 1);
    // Offsets read again match the generation of the last page, and the two can be used together
    // once more.
    EXPECT_EQ(newOffsets->generation, generation);
}

// The cost of a page is counted in SQLite virtual-machine steps, which do not
// depend on the machine: a page near the end must cost what the first page
// costs, not the rows before it.
TEST_F(KRPersonListTests, APageCostsTheSameAtEveryOffset) {
    constexpr int kPeople = 2000;
    constexpr int64_t kPage = 75;
    auto writer = open();
    seed(writer.ptr(), kPeople);
    auto loader = open();
    // Inside the loop the offsets are read before any counting starts, so the walk over the whole
    // list is not charged to the first measured page. It is done per ordering, since each has its
    // own list.
    for (int ordering : {0, 1}) {
        SCOPED_TRACE(ordering);
        // The generation's one walk of the list.
        ASSERT_TRUE(KRCopyArrayOfSectionListOffsets(loader.ptr(), ordering));
        std::vector<int64_t> steps;
        // The offsets are 0, 1037 and 1925. The last is the final full page, as 1925 + 75 = 2000,
        // and the 37 keeps the middle one from falling exactly halfway.
        for (int64_t offset : {int64_t(0), int64_t(kPeople / 2 + 37), int64_t(kPeople) - kPage}) {
            int64_t counted = 0;
            // The counter writes into a local of this loop pass, so it is switched off with
            // nullptr right after the page call, before `counted` goes out of scope.
            KRTestCountStorageSteps(loader.ptr(), &counted);
            auto page = KRCopyArrayOfPreferredNamePeopleAtOffset(loader.ptr(), offset, kPage, ordering);
            KRTestCountStorageSteps(loader.ptr(), nullptr);
            // The costs can be compared only if each page returns the same 75 rows' worth of work.
            EXPECT_EQ(page.size(), size_t(kPage)) << offset;
            steps.push_back(counted);
        }
        auto [cheapest, dearest] = std::minmax_element(steps.begin(), steps.end());
        // Zero would mean that no steps were counted, and the ratio below would then say nothing
        // about pages.
        EXPECT_GT(*cheapest, 0);
        // A page may start up to one kept-key spacing before its offset; a
        // page that walked the rows before it would cost over ten times more.
        EXPECT_LT(*dearest, 3 * *cheapest) << steps[0] << " " << steps[1] << " " << steps[2];
    }
}

TEST_F(KRPersonListTests, PeopleReadForPagesAndRowsAnswerTheirValues) {
    {
        // The inner scope closes the writer before anything is read, so the handles below get
        // these people from the database and not from records it still holds.
        auto writer = open();
        for (const char* first : {"Ada", "Bea", "Cyd"}) {
            auto person = addPerson(writer.ptr(), Saving::Pending, first, "Lund");
            // Each phone number is the person's own first name, so a value answered for the wrong
            // person shows up in the check below.
            ASSERT_TRUE(
                KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty, asValue(multiString({{first, "_$!<Home>!$_"}}))));
        }
        ASSERT_TRUE(KRKinrollSave(writer.ptr()));
    }
    auto collatorOwner = open();
    // All three people are called Lund, so by last name every row belongs to this one section.
    std::string lSection = KRCreateSortKey("L", *KRKinrollGetCollator(collatorOwner.ptr()));

    // A page's people are read with their names first; every other value is
    // still there when asked for.
    auto loader = open();
    std::vector<base::Ref<KRRecord>> page = KRCopyArrayOfPreferredNamePeopleAtOffset(loader.ptr(), 0, 3, 1);
    ASSERT_EQ(page.size(), 3u);
    for (const auto& person : page) {
        std::string first = firstName(person.ptr());
        SCOPED_TRACE(first);
        // Looking the ID up gives the very object from the page: people read for a page are
        // registered with their handle, unlike the row snapshots further down.
        EXPECT_EQ(KRKinrollGetPersonWithRecordID(loader.ptr(), KRRecordGetRecordID(person.ptr())), person.ptr());
        auto phones = KRRecordCopyValueUnfiltered(person.ptr(), kKRPersonPhoneProperty).asObjectOf<KRMultiValue>();
        ASSERT_TRUE(phones);
        EXPECT_EQ(KRMultiValueCopyValueAtIndex(phones.get(), 0).stringOr(""), first);
        // These people were never linked, and -1 is the answer for that; a value that had merely
        // not been read must not come out as 0.
        EXPECT_EQ(KRRecordGetIntValue(person.ptr(), kKRPersonLinkProperty), -1);
    }

    // Rows: a person the handle holds comes with its pending name; the others
    // are snapshots the handle does not keep.
    auto lister = open();
    // The page's objects belong to the loader, so the person is fetched anew through the lister.
    // The new name is set but not saved, which makes it visible through this handle alone.
    KRRecordRef held = KRKinrollGetPersonWithRecordID(lister.ptr(), KRRecordGetRecordID(page[1].ptr()));
    ASSERT_TRUE(KRRecordSetValue(held, kKRPersonFirstNameProperty, string("Bee")));
    std::vector<base::Ref<KRRecord>> rows = KRCCopyArrayOfPreferredNamePeopleForRowsAtOffset(lister.ptr(), 0, 3, 1);
    ASSERT_EQ(rows.size(), 3u);
    // Row 1 must be the held object itself and not a copy, or the unsaved "Bee" would be missing
    // from the list.
    EXPECT_EQ(rows[1].ptr(), held);
    EXPECT_EQ(firstName(rows[1].ptr()), "Bee");
    for (size_t i : {size_t(0), size_t(2)}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(firstName(rows[i].ptr()), firstName(page[i].ptr()));
        EXPECT_EQ(KRRecordGetRecordID(rows[i].ptr()), KRRecordGetRecordID(page[i].ptr()));
        // A snapshot has no handle to load from, so the section key has to come along with the
        // row.
        base::Value section = KRRecordCopyValue(rows[i].ptr(), kKRPersonLastSortSectionProperty);
        ASSERT_TRUE(section.asData());
        EXPECT_EQ(std::string(section.asData()->begin(), section.asData()->end()), lSection);
        EXPECT_FALSE(KRRecordGetKinroll(rows[i].ptr()));
        KRRecordRef stored = KRKinrollGetPersonWithRecordID(lister.ptr(), KRRecordGetRecordID(rows[i].ptr()));
        ASSERT_TRUE(stored);
        // Asking the handle for the same ID yields a separate object, the one that can also answer
        // values such as the phone number. Code that needs more than a row's names goes through
        // this lookup.
        EXPECT_NE(stored, rows[i].ptr());
        EXPECT_TRUE(KRRecordCopyValueUnfiltered(stored, kKRPersonPhoneProperty).asObjectOf<KRMultiValue>());
    }
}

// Sort data is made for one collation locale and says which. Under another
// locale the list reads it in its own order, by its own collator, until it is
// made again; a handle open meanwhile follows the rebuild. Traditional Chinese
// indexes Han names by stroke count, not by their Pinyin reading.
TEST_F(KRPersonListTests, SortDataOfAnotherLocaleIsReadAsMadeUntilItIsRebuilt) {
    // Each case makes the sort data under one locale, switches to another and names the section
    // the person belongs to before and after the rebuild. 王 is read "wang", hence W under zh_CN,
    // and has four strokes, hence 4劃 under zh_TW and zh_HK.
    struct Case {
        const char* madeFor;
        const char* now;
        const char* first;
        const char* last;
        const char* before;  // the section's header, last name first
        const char* after;
    } cases[] = {
        {"zh_CN", "zh_TW", "", "王", "W", "4劃"},
        {"zh_CN", "zh_HK", "", "王", "W", "4劃"},
        {"en_US", "sv_SE", "Zoe", "Ärger", "A", "Ä"},  // Swedish sorts Ä after Z, in a section of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        // Every case needs a database without sort data. With the files of the previous case still
        // there, its stored locale would hold and the first collator check would fail.
        std::filesystem::remove_all(directory());
        base::Locale::setCurrentIdentifier("en_US");
        auto kinroll = open();
        EXPECT_EQ(KRKinrollGetCollator(kinroll.ptr())->localeIdentifier(), "en_US");
        // Until it holds sort data, a database follows the current locale.
        base::Locale::setCurrentIdentifier(c.madeFor);
        addPerson(kinroll.ptr(), Saving::Pending, c.first, c.last);
        // This first save stores sort data and thereby ties the database to c.madeFor, although
        // the handle was opened under en_US.
        ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
        EXPECT_FALSE(KRKinrollSortDataIsOutdated(kinroll.ptr()));

        base::Locale::setCurrentIdentifier(c.now);
        // Nothing was written since the last check; the data counts as outdated merely because the
        // current locale now differs from the one it was made for.
        EXPECT_TRUE(KRKinrollSortDataIsOutdated(kinroll.ptr()));
        // Returns the key of the one section expected by last name. It uses EXPECT and falls back
        // to an empty string because ASSERT cannot be used in a function that returns a value.
        auto sectionKey = [&] {
            auto offsets = KRCopyArrayOfSectionListOffsets(kinroll.ptr(), 1);
            EXPECT_TRUE(offsets && offsets->sectionSortKeys.size() == 1u);
            return offsets && !offsets->sectionSortKeys.empty()
                       ? std::string(offsets->sectionSortKeys[0].begin(), offsets->sectionSortKeys[0].end())
                       : std::string();
        };
        EXPECT_EQ(KRKinrollGetCollator(kinroll.ptr())->localeIdentifier(), c.madeFor);
        EXPECT_EQ(sectionKey(), KRCreateSortKey(c.before, *KRKinrollGetCollator(kinroll.ptr())));
        auto reopened = open();
        EXPECT_EQ(KRKinrollGetCollator(reopened.ptr())->localeIdentifier(), c.madeFor) << "the stored locale holds";

        // The rebuild takes the directory and not a handle, while `kinroll` stays open across it.
        // The checks after it go through that same handle, which must drop its old collator and
        // offsets.
        ASSERT_TRUE(KRKinrollRebuildSortData(directory()));
        EXPECT_FALSE(KRKinrollSortDataIsOutdated(kinroll.ptr()));
        EXPECT_EQ(KRKinrollGetCollator(kinroll.ptr())->localeIdentifier(), c.now);
        EXPECT_EQ(sectionKey(), KRCreateSortKey(c.after, *KRKinrollGetCollator(kinroll.ptr())));

        // What a handle writes next is made for the locale the data is made for.
        addPerson(kinroll.ptr(), Saving::Pending, c.first, c.last);
        ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
        auto offsets = KRCopyArrayOfSectionListOffsets(kinroll.ptr(), 1);
        ASSERT_TRUE(offsets);
        // The second person has the same name as the first. Had it been keyed for the old locale,
        // it would stand in a section of its own and the counts would be {1, 1}.
        EXPECT_EQ(offsets->rowCounts, (std::vector<int64_t>{2}));
    }
}

TEST_F(KRPersonListTests, FilterRowsOfGroupsAndSourcesInListOrder) {
    auto kinroll = open();
    auto group = KRGroupCreate();
    ASSERT_TRUE(KRKinrollAddRecord(kinroll.ptr(), group.ptr()));
    // Zed is added, and made a member, before Amy, so the result below can be right only if it
    // follows the list's order and not that of insertion or membership.
    auto zed = addPerson(kinroll.ptr(), Saving::Pending, "Zed", "");
    auto amy = addPerson(kinroll.ptr(), Saving::Pending, "Amy", "");
    addPerson(kinroll.ptr(), Saving::Pending, "Bob", "");
    ASSERT_TRUE(KRGroupAddMember(group.ptr(), zed.ptr()));
    ASSERT_TRUE(KRGroupAddMember(group.ptr(), amy.ptr()));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));

    // With neither groups nor sources there is no result at all, which callers must tell apart
    // from a filter that matched nobody.
    EXPECT_FALSE(KRKinrollCopyArrayOfPreferredNamePeopleForGroupsAndSourcesWithSortOrdering(kinroll.ptr(), {}, {}, 0));
    auto rows =
        KRKinrollCopyArrayOfPreferredNamePeopleForGroupsAndSourcesWithSortOrdering(kinroll.ptr(), {group.ptr()}, {}, 0);
    ASSERT_TRUE(rows);
    EXPECT_EQ(ids(*rows), (std::vector<KRRecordID>{KRRecordGetRecordID(amy.ptr()), KRRecordGetRecordID(zed.ptr())}));
    base::Ref<KRRecord> local = KRKinrollCopyLocalSource(kinroll.ptr()).releaseNonNull();
    rows = KRKinrollCopyArrayOfPreferredNamePeopleForGroupsAndSourcesWithSortOrdering(kinroll.ptr(), {group.ptr()},
                                                                                      {local.ptr()}, 0);
    // Group and source are joined, not intersected: Bob comes in through the local source, and Amy
    // and Zed, who match both ways, are counted once each. That makes 3 rows, not 5.
    EXPECT_EQ(rows->size(), 3u);
}

TEST_F(KRPersonListTests, PeopleOfADirectorySourceAreNotListed) {
    auto kinroll = open();
    KRTestSourceSeed seed;
    seed.name = "Directory";
    seed.type = kKRSourceTypeExchangeGAL;
    KRRecordRef directorySource = KRTestSeedSource(kinroll.ptr(), seed);
    ASSERT_TRUE(directorySource);
    // The source is fixed when the person is created, so the record already belongs to the
    // directory when it is added and saved.
    base::Ref<KRRecord> remote = KRPersonCreateInSource(directorySource);
    ASSERT_TRUE(KRRecordSetValue(remote.ptr(), kKRPersonFirstNameProperty, base::Value("Remote")));
    ASSERT_TRUE(KRKinrollAddRecord(kinroll.ptr(), remote.ptr()));
    addPerson(kinroll.ptr(), Saving::Pending, "Local");
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    auto offsets = KRCopyArrayOfSectionListOffsets(kinroll.ptr(), 0);
    // "Remote" is saved like any other person but gets no row. If it were listed, its own section
    // would turn the counts into {1, 1}.
    EXPECT_EQ(offsets->rowCounts, (std::vector<int64_t>{1}));
}

}  // namespace

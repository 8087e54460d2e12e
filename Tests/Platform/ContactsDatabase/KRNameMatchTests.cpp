// The synchronous name match a received card is merged by.
#include "Base/Format.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "ContactsDatabase/KRSearchOperation.h"
#include "ContactsDatabase/KRPersonList.h"
#include "Testing/DatabaseTest.h"

#include <sqlite3.h>

#include <filesystem>

namespace {

// Runs names and typed text through KRCCopyPeopleAndIdentifiersMatchingName. The tests save first,
// since the match works on the name tokens stored with each person, and then compare composite
// names in the order returned.
class KRNameMatchTests : public testing_support::DatabaseTest {
protected:
    // Keeps the order of the matches, so the expected lists check the sorting too. A person
    // without a name shows as an empty string and is not dropped.
    static std::vector<std::string> names(const KRNameMatches& matches) {
        std::vector<std::string> out;
        for (const auto& person : matches.people) out.push_back(KRPersonCopyCompositeName(person.ptr()).value_or(""));
        return out;
    }
};

// Each typed word must begin some word of the name, whatever its case or accents. The people are
// chosen so that one word alone matches too many: "ada" also begins "Adam", and "lov" begins both
// "Lovelace" and "Lovell".
TEST_F(KRNameMatchTests, MatchesEveryWordInListOrderOncePerLinkSetWithoutDirectories) {
    auto kinroll = open();
    addPerson(kinroll.ptr(), Saving::Pending, "Ada", "Lovelace");
    addPerson(kinroll.ptr(), Saving::Pending, "Adam", "Lovell");
    addPerson(kinroll.ptr(), Saving::Pending, "José", "Álvarez");
    addPerson(kinroll.ptr(), Saving::Pending, "Ada", "Byron");
    // "%" and "_" are wildcards in an SQL LIKE pattern. With them in a real name, a search for "%"
    // must still find nobody, not even this person.
    addPerson(kinroll.ptr(), Saving::Pending, "100%", "Lo_ve");
    auto linkedA = addPerson(kinroll.ptr(), Saving::Pending, "Grace", "Hopper");
    auto linkedB = addPerson(kinroll.ptr(), Saving::Pending, "Grace", "Hopper");
    ASSERT_TRUE(KRPersonLinkPerson(linkedA.ptr(), linkedB.ptr()));
    KRTestSourceSeed directorySeed;
    directorySeed.name = "Directory";
    // Marks the source as a directory. The "Ada" added to it is saved like the others but must be
    // missing from each result for "Ada".
    directorySeed.type = kKRSourceTypeExchangeGAL;
    KRRecordRef directory = KRTestSeedSource(kinroll.ptr(), directorySeed);
    base::Ref<KRRecord> remote = KRPersonCreateInSource(directory);
    ASSERT_TRUE(KRRecordSetValue(remote.ptr(), kKRPersonFirstNameProperty, string("Ada")));
    ASSERT_TRUE(KRKinrollAddRecord(kinroll.ptr(), remote.ptr()));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));

    // For "ada lov", Ada Byron drops out because no word of hers begins with "lov". For "Ada
    // Lovelace", Adam Lovell drops out because "lovelace" is longer than what his name offers.
    // Text without a usable word, such as two spaces, gives no match rather than everybody.
    struct Case {
        const char* name;
        int ordering;
        std::vector<std::string> expected;
    } cases[] = {
        {"Ada Lovelace", kKRPersonSortByLastName, {"Ada Lovelace"}},
        {"ada lov", kKRPersonSortByLastName, {"Ada Lovelace", "Adam Lovell"}},
        {"ada lov", kKRPersonSortByFirstName, {"Ada Lovelace", "Adam Lovell"}},
        {"Ada", kKRPersonSortByLastName, {"Ada Byron", "Ada Lovelace", "Adam Lovell"}},
        {"Ada", kKRPersonSortByFirstName, {"Ada Byron", "Ada Lovelace", "Adam Lovell"}},
        {"jose alvarez", kKRPersonSortByLastName, {"José Álvarez"}},
        {"Grace Hopper", kKRPersonSortByLastName, {"Grace Hopper"}},  // the link set once
        {"%", kKRPersonSortByLastName, {}},                           // wildcards are text
        {"_ovelace", kKRPersonSortByLastName, {}},                    // not "any letter, then ovelace"
        {"'; DROP TABLE persons; --", kKRPersonSortByLastName, {}},
        {"  ", kKRPersonSortByLastName, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(base::format("%@ (%@)", c.name, c.ordering));
        KRNameMatches matches = KRCCopyPeopleAndIdentifiersMatchingName(kinroll.ptr(), c.name, c.ordering);
        EXPECT_EQ(names(matches), c.expected);
        // The two lists run in parallel. The sizes are asserted first, because the loop would
        // otherwise read past the end of the shorter one.
        ASSERT_EQ(matches.identifiers.size(), matches.people.size());
        for (size_t i = 0; i < matches.people.size(); ++i)
            EXPECT_EQ(matches.identifiers[i], KRRecordGetRecordID(matches.people[i].ptr()));
    }
    // Five single people, two linked ones and the directory entry make 8. The number also shows
    // that the text with DROP TABLE was treated as a plain search.
    EXPECT_EQ(KRKinrollGetPersonCount(kinroll.ptr()), 8);
}

// Emoji are words of their own, a family (a joined sequence), a flag or a
// keycap whole; letters with a stroke fold to their base letter, in names
// and in typed text alike.
TEST_F(KRNameMatchTests, EmojiAndLettersWithStrokesAreMatched) {
    const std::string party = "\U0001F389";
    // Three emoji held together by zero-width joiners (U+200D), which must be kept as one word.
    // The first of them is the same code point as the man below.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::string man = "\U0001F468";
    // A heart followed by the variation selector U+FE0F, which asks for the emoji form. The search
    // has to find it with and without the selector.
    const std::string heart = "\u2764\uFE0F";
    auto kinroll = open();
    // There is no space between the letters and the emoji, so the emoji has to be split off as its
    // own word to be found.
    addPerson(kinroll.ptr(), Saving::Pending, "Party" + party, "Planner");
    addPerson(kinroll.ptr(), Saving::Pending, "The " + family, "Household");
    addPerson(kinroll.ptr(), Saving::Pending, man, "Single");
    addPerson(kinroll.ptr(), Saving::Pending, "Mum " + heart, "");
    addPerson(kinroll.ptr(), Saving::Pending, "Søren", "Østergaard");
    addPerson(kinroll.ptr(), Saving::Pending, "Łukasz", "Kowalski");
    addPerson(kinroll.ptr(), Saving::Pending, "Đorđe", "Ħamrun");
    // One letter may fold to two: "Æ" to "ae" and "ß" to "ss", so "aesa strasse" finds this
    // person.
    addPerson(kinroll.ptr(), Saving::Pending, "Æsa", "Straße");
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    // The order of the typed words does not matter, as "ostergaard soren" shows. A single "o"
    // finds only Søren Østergaard: the letter must begin a word, so the one inside "Household"
    // does not count.
    struct Case {
        std::string text;
        std::vector<std::string> expected;
    } cases[] = {
        {party, {"Party" + party + " Planner"}},
        {family, {"The " + family + " Household"}},
        {man, {"The " + family + " Household", man + " Single"}},  // the family begins with a man
        {"\u2764", {"Mum " + heart}},                              // with or without the emoji selector
        {heart + " mum", {"Mum " + heart}},
        {"o", {"Søren Østergaard"}},
        {"ostergaard soren", {"Søren Østergaard"}},
        {"ØSTER", {"Søren Østergaard"}},
        {"l", {"Łukasz Kowalski"}},
        {"lukasz", {"Łukasz Kowalski"}},
        {"dorde hamrun", {"Đorđe Ħamrun"}},
        {"aesa strasse", {"Æsa Straße"}},
        {"\U0001F680", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(names(KRCCopyPeopleAndIdentifiersMatchingName(kinroll.ptr(), c.text, kKRPersonSortByLastName)),
                  c.expected);
    }
}

// A file whose name tokens were made by an earlier version (no version mark)
// is outdated, and its rebuild makes the tokens the search needs.
TEST_F(KRNameMatchTests, NameTokensOfAnEarlierVersionAreMadeAgain) {
    {
        // The inner block lets go of this handle before the file is changed directly through
        // SQLite.
        auto kinroll = open();
        addPerson(kinroll.ptr(), Saving::Pending, "Party \U0001F389", "Østergaard");
        ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    }
    // What an earlier version stored: letters folded without their strokes, no emoji, no mark.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((std::filesystem::path(directory()) / "Kinroll.sqlitedb").c_str(), &raw), SQLITE_OK);
    // The order of the statements matters. Once the deletion has left only the 'party' row, the
    // INSERT copies its person_id, so the one person ends up with the tokens 'party' and
    // 'østergaard'.
    ASSERT_EQ(sqlite3_exec(raw,
                           "DELETE FROM settings WHERE key = 'derived_version';"
                           "DELETE FROM name_tokens WHERE token NOT IN ('party');"
                           "INSERT INTO name_tokens (person_id, token) SELECT person_id, 'østergaard' FROM name_tokens;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the database is opened again, so the new handle starts from the finished
    // changes.
    sqlite3_close(raw);

    auto kinroll = open();
    EXPECT_TRUE(KRKinrollSortDataIsOutdated(kinroll.ptr()));
    // An outdated file can still be searched, it just misses people: there is no token for the
    // emoji, and "oster" does not begin the stored 'østergaard'.
    EXPECT_TRUE(KRCCopyPeopleAndIdentifiersMatchingName(kinroll.ptr(), "\U0001F389", 0).people.empty());
    EXPECT_TRUE(KRCCopyPeopleAndIdentifiersMatchingName(kinroll.ptr(), "oster", 0).people.empty());
    // Takes the directory, not the handle, yet the handle opened before must see the new tokens
    // without being opened again.
    ASSERT_TRUE(KRKinrollRebuildSortData(directory()));
    EXPECT_FALSE(KRKinrollSortDataIsOutdated(kinroll.ptr()));
    EXPECT_EQ(KRCCopyPeopleAndIdentifiersMatchingName(kinroll.ptr(), "\U0001F389", 0).people.size(), 1u);
    EXPECT_EQ(KRCCopyPeopleAndIdentifiersMatchingName(kinroll.ptr(), "oster party", 0).people.size(), 1u);
}

// A long pasted text asks once per distinct word it needs; repeated words
// and words that begin other words of the text add nothing.
TEST_F(KRNameMatchTests, ALongTextOfRepeatedWordsMatchesLikeItsDistinctWords) {
    auto kinroll = open();
    addPerson(kinroll.ptr(), Saving::Pending, "Ada", "Lovelace");
    addPerson(kinroll.ptr(), Saving::Pending, "Adam", "Lovell");
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    std::string text;
    // Makes 30000 words out of three: "a", "ada" and "lov". As "a" begins "ada", a name that
    // matches "ada" matches it too, so only two words need to be looked up.
    for (int i = 0; i < 20000; ++i) text += i % 2 ? "lov " : "a ada ";
    EXPECT_EQ(names(KRCCopyPeopleAndIdentifiersMatchingName(kinroll.ptr(), text, kKRPersonSortByLastName)),
              (std::vector<std::string>{"Ada Lovelace", "Adam Lovell"}));
    // "lovel" now covers "lov" and still fits both last names. One letter more, "lovela", leaves
    // only Lovelace.
    EXPECT_EQ(names(KRCCopyPeopleAndIdentifiersMatchingName(kinroll.ptr(), text + " lovel", kKRPersonSortByLastName)),
              (std::vector<std::string>{"Ada Lovelace", "Adam Lovell"}));
    EXPECT_EQ(names(KRCCopyPeopleAndIdentifiersMatchingName(kinroll.ptr(), text + " lovela", kKRPersonSortByLastName)),
              (std::vector<std::string>{"Ada Lovelace"}));
}

// Until the save, the person's tokens are still in the database, so the match has to leave out the
// records its own handle has marked as removed. A revert must bring them back.
TEST_F(KRNameMatchTests, PeopleRemovedButNotYetSavedAreNotMatched) {
    auto kinroll = open();
    auto ada = addPerson(kinroll.ptr(), Saving::Pending, "Ada", "Lovelace");
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    ASSERT_TRUE(KRKinrollRemoveRecord(kinroll.ptr(), ada.ptr()));
    EXPECT_TRUE(KRCCopyPeopleAndIdentifiersMatchingName(kinroll.ptr(), "Ada", kKRPersonSortByLastName).people.empty());
    KRKinrollRevert(kinroll.ptr());
    EXPECT_EQ(KRCCopyPeopleAndIdentifiersMatchingName(kinroll.ptr(), "Ada", kKRPersonSortByLastName).people.size(), 1u);
}

}  // namespace

/*
 * Checks how a person's display name is put together, how it is split into pieces for sorting, and
 * how text is classed by script and emoji. The people are bare records that belong to no database
 * handle; their properties are set, and the naming functions then work from those together with
 * the name format and sort ordering in force. The order of the names and the delimiter between
 * them can be overridden by the script of the name itself, so each result depends on both the
 * settings and the text.
 */
#include "Testing/DatabaseTest.h"

#include "ContactsDatabase/KRPersonNames.h"

using base::Ref;
using base::Value;

namespace {

class KRPersonNamesTest : public testing_support::DatabaseTest {
protected:
    // Returns a value, so a property that cannot be set is reported with EXPECT; ASSERT would need
    // a void function.
    Ref<KRRecord> person(std::initializer_list<std::pair<KRPropertyID, Value>> values) {
        Ref<KRRecord> p = KRPersonCreate();
        for (const auto& [property, value] : values) EXPECT_TRUE(KRRecordSetValue(p.ptr(), property, value));
        return p;
    }
};

TEST_F(KRPersonNamesTest, CompositeNames) {
    struct Case {
        const char* name;
        std::vector<std::pair<KRPropertyID, Value>> values;
        int format;
        // nullopt means the person has no name to show, which is different from an empty string.
        std::optional<std::string> composite;
        // The result with both organisation and nickname left out. An organisation that also has a
        // first name falls back to "Ada"; a person with nothing but those two ends up with
        // nullopt.
        std::optional<std::string> withoutOrganizationAndNickname;
    };
    // The format asks for an order, but it does not move everything: the prefix stays in front
    // even with the last name first, as in "Dr. King Ada K. Jr.". Names wholly in CJK or Hangul
    // ignore it, so 小明 and 王 give 王小明 under first name first.
    const Case cases[] = {
        {"first name first",
         {{kKRPersonFirstNameProperty, Value("Ada")}, {kKRPersonLastNameProperty, Value("Lovelace")}},
         kKRPersonCompositeNameFormatFirstNameFirst,
         "Ada Lovelace",
         "Ada Lovelace"},
        {"last name first with prefix and suffix",
         {{kKRPersonPrefixProperty, Value("Dr.")},
          {kKRPersonFirstNameProperty, Value("Ada")},
          {kKRPersonMiddleNameProperty, Value("K.")},
          {kKRPersonLastNameProperty, Value("King")},
          {kKRPersonSuffixProperty, Value("Jr.")}},
         kKRPersonCompositeNameFormatLastNameFirst,
         "Dr. King Ada K. Jr.",
         "Dr. King Ada K. Jr."},
        {"CJK is family name first without a space",
         {{kKRPersonFirstNameProperty, Value("小明")}, {kKRPersonLastNameProperty, Value("王")}},
         kKRPersonCompositeNameFormatFirstNameFirst,
         "王小明",
         "王小明"},
        {"Korean likewise",
         {{kKRPersonFirstNameProperty, Value("민수")}, {kKRPersonLastNameProperty, Value("김")}},
         kKRPersonCompositeNameFormatFirstNameFirst,
         "김민수",
         "김민수"},
        {"mixed scripts keep the user order and a space",
         {{kKRPersonFirstNameProperty, Value("Ming")}, {kKRPersonLastNameProperty, Value("王")}},
         kKRPersonCompositeNameFormatFirstNameFirst,
         "Ming 王",
         "Ming 王"},
        {"organisation kind shows the organisation",
         {{kKRPersonFirstNameProperty, Value("Ada")},
          {kKRPersonOrganizationProperty, Value("Analytical Ltd")},
          {kKRPersonKindProperty, Value(kKRPersonKindOrganization)}},
         kKRPersonCompositeNameFormatFirstNameFirst,
         "Analytical Ltd",
         "Ada"},
        {"no name falls back to nickname, then organisation",
         {{kKRPersonNicknameProperty, Value("Addy")}, {kKRPersonOrganizationProperty, Value("Analytical Ltd")}},
         kKRPersonCompositeNameFormatFirstNameFirst,
         "Addy",
         std::nullopt},
        {"nothing at all",
         {{kKRPersonNoteProperty, Value("note only")}},
         kKRPersonCompositeNameFormatFirstNameFirst,
         std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The format is a setting shared by all records and not a property of one, so it is set
        // anew for every case.
        KRTestSetNameFormatAndSortOrdering(c.format, kKRPersonSortByLastName);
        Ref<KRRecord> p = KRPersonCreate();
        for (const auto& [property, value] : c.values) ASSERT_TRUE(KRRecordSetValue(p.ptr(), property, value));
        EXPECT_EQ(KRPersonCopyCompositeName(p.ptr()), c.composite);
        // The general record function must agree with the person function when it is given a
        // person.
        EXPECT_EQ(KRRecordCopyCompositeName(p.ptr()), c.composite);
        EXPECT_EQ(KRPersonCopyCompositeNameIgnoringOrganizationAndNickname(p.ptr(), true, true),
                  c.withoutOrganizationAndNickname);
    }
}

TEST_F(KRPersonNamesTest, FormatDelimiterPiecesAndSortPiece) {
    Ref<KRRecord> latin =
        person({{kKRPersonFirstNameProperty, Value("Ada")}, {kKRPersonLastNameProperty, Value("Lovelace")}});
    Ref<KRRecord> cjk = person({{kKRPersonFirstNameProperty, Value("太郎")}, {kKRPersonLastNameProperty, Value("山田")}});
    Ref<KRRecord> onlyFirst = person({{kKRPersonFirstNameProperty, Value("Cher")}});
    Ref<KRRecord> company = person({{kKRPersonOrganizationProperty, Value("Acme")}});
    Ref<KRRecord> empty = person({});

    std::string delimiter;
    // The test sets neither format nor ordering, so this and the ordering check below rest on the
    // values in force when it starts.
    EXPECT_EQ(KRPersonGetCompositeNameFormatAndDelimiterForRecord(latin.ptr(), &delimiter), 0);
    EXPECT_EQ(delimiter, " ");
    // The record's script turns the format to 1, last name first, and empties the delimiter,
    // overwriting the " " left by the call above.
    EXPECT_EQ(KRPersonGetCompositeNameFormatAndDelimiterForRecord(cjk.ptr(), &delimiter), 1);
    EXPECT_EQ(delimiter, "");
    // A null record is allowed and gets the general format.
    EXPECT_EQ(KRPersonGetCompositeNameFormatForRecord(nullptr), 0);
    EXPECT_EQ(KRPersonGetSortOrdering(), kKRPersonSortByLastName);

    struct Case {
        KRRecord* record;
        int ordering;
        std::vector<std::string> pieces;
        // Index into `pieces` of the one the person sorts by, or -1 if there are none. It follows
        // the display order: sorting by last name gives 1 for "Ada", "Lovelace" but 0 for 山田, 太郎.
        // With just one name, that piece serves either ordering.
        int sortPiece;
    };
    const Case cases[] = {
        {latin.ptr(), kKRPersonSortByLastName, {"Ada", "Lovelace"}, 1},
        {latin.ptr(), kKRPersonSortByFirstName, {"Ada", "Lovelace"}, 0},
        {cjk.ptr(), kKRPersonSortByLastName, {"山田", "太郎"}, 0},
        {onlyFirst.ptr(), kKRPersonSortByLastName, {"Cher"}, 0},
        {company.ptr(), kKRPersonSortByFirstName, {"Acme"}, 0},
        {empty.ptr(), kKRPersonSortByFirstName, {}, -1},
    };
    for (const Case& c : cases) {
        // No case expects 99, so a call that leaves the index untouched fails, also for the empty
        // person.
        int sortPiece = 99;
        EXPECT_EQ(KRCPersonCopyNamePieces(c.record, c.ordering, &sortPiece), c.pieces);
        EXPECT_EQ(sortPiece, c.sortPiece);
    }

    Ref<KRRecord> phonetic = person(
        {{kKRPersonFirstNamePhoneticProperty, Value("タロウ")}, {kKRPersonLastNamePhoneticProperty, Value("ヤマダ")}});
    // Phonetic names follow the same script rule, last name first with no space. Without phonetic
    // names the result is nullopt and does not fall back to the written name.
    EXPECT_EQ(KRPersonCopyCompositePhoneticName(phonetic.ptr()), "ヤマダタロウ");
    EXPECT_EQ(KRPersonCopyCompositePhoneticName(latin.ptr()), std::nullopt);
}

TEST_F(KRPersonNamesTest, ScriptAndEmojiTests) {
    struct Case {
        const char* text;
        bool nonLatin;
        bool emoji;
    };
    // Accented letters such as ë still count as Latin. Digits, "#" and "*" carry Unicode's Emoji
    // property, yet must not count as emoji here, and an emoji alone does not make a text
    // non-Latin.
    const Case cases[] = {
        {"Zoë O'Neil-Smith 42", false, false},
        {"Алексей", true, false},
        {"王", true, false},
        {"Ana 🙂", false, true},
        {"#1 *", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_KRStringContainsNonLatinCharacters(c.text), c.nonLatin) << c.text;
        EXPECT_EQ(_KRStringContainsEmojiCharacters(c.text), c.emoji) << c.text;
    }
}

}  // namespace

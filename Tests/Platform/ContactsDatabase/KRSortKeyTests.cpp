/*
 * Checks how name fields become a sort string, a sort key and a section, and whether those give
 * the row order a locale expects. Each test creates a KRCollator for a locale, hands it with the
 * fields to KRComputePersonSortData, and looks up the returned sectionIndex in that collator's
 * sectionHeaders(). The index means nothing without the collator it came from, so both stay
 * together in each case. For people, ordering 0 files by first name and 1 by last name.
 */
#include "ContactsDatabase/KRSortKey.h"

#include "Testing/TestEnvironment.h"

#include <algorithm>

namespace {

class KRSortKeyTests : public testing_support::KRTest {};

// Leaves the phonetic, organization and kind fields as KRSortNameFields sets them; tests that need
// those fill them in afterwards.
KRSortNameFields person(std::string first, std::string last) {
    KRSortNameFields f;
    f.firstName = std::move(first);
    f.lastName = std::move(last);
    return f;
}

TEST_F(KRSortKeyTests, SectionKeyIsTheHeadersSortKey) {
    base::Ref<KRCollator> collator = KRCollator::create("en_US");
    // Must stay an ASSERT: back() on an empty vector is undefined, so the test has to end here if
    // there are no headers.
    ASSERT_FALSE(collator->sectionHeaders().empty());
    EXPECT_EQ(collator->sectionHeaders().back(), "#");
    KRSortNameFields organisation;
    organisation.kind = 1;
    organisation.firstName = "Zed";
    organisation.organization = "Acme";
    // A missing name part falls back to the other one: a blank first name with "Berg " lands under
    // "B" even at ordering 0. The organisation goes under the "A" of Acme, not the "Z" of its
    // first name.
    struct Case {
        KRSortNameFields name;
        int ordering;
        const char* header;
    } cases[] = {
        {person("Anna", "Berg"), 0, "A"},
        {person("Anna", "Berg"), 1, "B"},
        {person("émile", ""), 0, "E"},
        {person("", "Østergaard"), 1, "O"},
        {person("123", ""), 0, "#"},
        {person("Иван", ""), 0, "#"},
        {person("", ""), 0, "#"},
        {organisation, 1, "A"},
        // Blanks around a name part neither section nor sort it.
        {person("  Anna", ""), 0, "A"},
        {person(" \n", "Berg "), 0, "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.firstName + "|" + c.name.lastName);
        KRPersonSortData data = KRComputePersonSortData(c.name, c.ordering, *collator);
        // Ends the test before the index is used below, since operator[] does no bounds check.
        ASSERT_LT(data.sectionIndex, collator->sectionHeaders().size());
        EXPECT_EQ(collator->sectionHeaders()[data.sectionIndex], c.header);
        // The section key is the key of the header text, not of the name: "Berg" at ordering 1
        // carries the key of "B".
        EXPECT_EQ(data.sectionKey, KRCreateSortKey(c.header, *collator));
        EXPECT_EQ(data.sortKey, KRCreateSortKey(data.sortString, *collator));
    }
}

// Ordering rows by (section, key) gives the locale's order, "#" last.
TEST_F(KRSortKeyTests, KeysOrderRowsTheLocalesWay) {
    struct Case {
        const char* locale;
        // Serves as both input and expected result, so a new locale needs just one list, written
        // in the right order.
        std::vector<const char*> firstNames;  // expected order
    } cases[] = {
        {"en_US", {"adam", "Åsa", "Bob", "bobby", "Zoë", "42", "Иван"}},
        {"sv_SE", {"Adam", "Bob", "Zoë", "Åsa", "Ärla", "Östen"}},
        {"fi_FI", {"Vesa", "Wilhelm", "Zoë", "Åke", "Äijä", "Öhman"}},
        // Danish files "Aa" as "Å".
        {"da_DK", {"Anders", "Zoë", "Ærø", "Øster", "Aage", "Åse"}},
        {"de_DE", {"Adam", "Ärzte", "Azur", "Östen", "Zoë"}},
        {"es_ES", {"Nuria", "Nyman", "Ñuñez", "Olga"}},
        {"ru_RU", {"Анна", "Борис", "Елена", "Ёлкин", "Жанна", "Яков", "Adam"}},
        {"ja_JP", {"Adam", "あおき", "いとう", "かとう", "がもう", "さとう", "わだ"}},
        {"ko_KR", {"강민", "김민수", "까치", "나영", "이서연", "한지", "Adam"}},
        {"ar_SA", {"أحمد", "باسم", "محمد", "يوسف", "Adam"}},
        {"he_IL", {"אברהם", "דוד", "שרה", "Adam"}},
        // Stroke counts: 一 (1), 王 (4), 張 (11), then Latin names.
        {"zh_TW", {"一", "王", "張", "Adam"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        base::Ref<KRCollator> collator = KRCollator::create(c.locale);
        std::vector<std::pair<KRPersonSortData, std::string>> rows;
        // Rows go in back to front, so the expected order has to come from the sort and not from
        // the order of insertion.
        for (auto it = c.firstNames.rbegin(); it != c.firstNames.rend(); ++it)
            rows.push_back({KRComputePersonSortData(person(*it, ""), 0, *collator), *it});
        // The section decides first and the sort key settles ties within it. That is how "Adam"
        // can follow "Яков" in Russian: its section comes later, whatever the two keys are.
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return std::tie(a.first.sectionIndex, a.first.sortKey) < std::tie(b.first.sectionIndex, b.first.sortKey);
        });
        std::vector<std::string> order;
        for (const auto& row : rows) order.push_back(row.second);
        EXPECT_EQ(order, std::vector<std::string>(c.firstNames.begin(), c.firstNames.end()));
    }
}

TEST_F(KRSortKeyTests, PhoneticAndTransliteratedNamesSortByTheirReading) {
    base::Ref<KRCollator> japanese = KRCollator::create("ja_JP");
    KRSortNameFields yamada = person("太郎", "山田");
    yamada.lastNamePhonetic = "やまだ";
    yamada.firstNamePhonetic = "たろう";
    KRPersonSortData data = KRComputePersonSortData(yamada, 1, *japanese);
    // At ordering 1 the reading of the last name comes first, then a space, then that of the first
    // name; the Han characters are left out.
    EXPECT_EQ(data.sortString, "やまだ たろう");
    EXPECT_EQ(japanese->sectionHeaders()[data.sectionIndex], "や");

    base::Ref<KRCollator> chinese = KRCollator::create("zh_CN");
    // No phonetic field is set here, so the "Z" has to come from transliterating 张 itself.
    data = KRComputePersonSortData(person("伟", "张"), 1, *chinese);
    EXPECT_EQ(chinese->sectionHeaders()[data.sectionIndex], "Z") << data.sortString;
    // sectionHeaderSortKeys() runs parallel to sectionHeaders(): one index serves both.
    EXPECT_EQ(data.sectionKey, chinese->sectionHeaderSortKeys()[data.sectionIndex]);
}

// A Han name is read in Pinyin under a Chinese index of Pinyin initials, and
// never under a Japanese index, which has no Latin letters of its own.
TEST_F(KRSortKeyTests, HanNamesAreReadInPinyinOnlyUnderAChineseIndex) {
    struct Case {
        const char* locale;
        const char* sortString;
        const char* header;
    } cases[] = {
        {"zh_CN", "wáng xiǎo míng", "W"},
        {"ja_JP", "王 小明", "#"},
        // An index of stroke counts: the characters themselves, by strokes.
        {"zh_TW", "王 小明", "4劃"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        base::Ref<KRCollator> collator = KRCollator::create(c.locale);
        // Ordering 1 puts 王 before 小明. In Pinyin each character becomes a syllable of its own, so
        // the two-character first name reads "xiǎo míng".
        KRPersonSortData data = KRComputePersonSortData(person("小明", "王"), 1, *collator);
        EXPECT_EQ(data.sortString, c.sortString);
        EXPECT_EQ(collator->sectionHeaders()[data.sectionIndex], c.header);
    }
}

}  // namespace

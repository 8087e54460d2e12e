#include "Categories/String+KRAdditions.h"

#include "Base/JapaneseTokenizer.h"
#include "Base/Locale.h"
#include "Base/StringUtilities.h"
#include "Base/TextServices.h"
#include "ContactsDatabase/KRSortKey.h"
#include "Testing/TestEnvironment.h"

namespace {

using namespace KRAdditions;

class KRAdditionsTest : public testing_support::KRTest {
protected:
    void SetUp() override {
        KRTest::SetUp();
        base::Locale::setPreferredLanguages({"en"});
    }
    // The contact list's index is the database's for the current locale.
    static void useIndexOfLocale(const std::string& locale) { base::Locale::setCurrentIdentifier(locale); }
    std::string phonetic(std::string_view name, bool family = false) {
        return KR_stringByTransliteratingToPhoneticCharactersAsFamilyName(name, family);
    }
};

TEST_F(KRAdditionsTest, FirstUTF32Character) {
    EXPECT_EQ(KR_firstUTF32Character("a"), U'a');
    EXPECT_EQ(KR_firstUTF32Character("\xF0\x9F\x98\x80x"), U'\U0001F600');
    EXPECT_EQ(KR_firstUTF32Character(""), 0u);
    EXPECT_EQ(KR_firstUTF32Character("Ж"), U'Ж');
}

TEST_F(KRAdditionsTest, LatinIndexTransliteratesOtherScriptsToTitleCaseDecomposed) {
    useIndexOfLocale("en_US");
    EXPECT_TRUE(KR_shouldTransliterateToLatin("Иван"));
    EXPECT_EQ(phonetic("Иван"), "Ivan");
    EXPECT_TRUE(KR_shouldTransliterateToLatin("Ελένη"));
    EXPECT_EQ(phonetic("Ελένη"), base::decomposedNFD("Elénē"));

    EXPECT_FALSE(KR_shouldTransliterateToLatin("Anna"));
    EXPECT_EQ(phonetic("Anna"), "Anna");
}

TEST_F(KRAdditionsTest, ACyrillicIndexTransliteratesNothingAndTheIndexIsReadOnce) {
    // The Russian index's own letters are Cyrillic; the Latin letters it also
    // shows do not make it a Latin index, so no script is transliterated.
    useIndexOfLocale("ru_RU");
    EXPECT_FALSE(KR_shouldTransliterateToLatin("Иван"));
    EXPECT_EQ(phonetic("Иван"), "Иван");
    EXPECT_FALSE(KR_shouldTransliterateToLatin("Anna"));
    EXPECT_FALSE(KR_shouldTransliterateToLatin("Ελένη"));
    EXPECT_EQ(phonetic("Ελένη"), "Ελένη");

    // A later change of locale is not seen: the index scripts are kept.
    useIndexOfLocale("en_US");
    EXPECT_FALSE(KR_shouldTransliterateToLatin("Иван"));
}

// Each case is a test of its own: the index scripts are read once per process state.
struct IndexCase {
    const char* locale;
    const char* name;
    bool transliterated;
};
void PrintTo(const IndexCase& c, std::ostream* out) { *out << c.locale << " " << c.name; }
class KRAdditionsIndexTest : public KRAdditionsTest, public testing::WithParamInterface<IndexCase> {};

TEST_P(KRAdditionsIndexTest, NamesOfAScriptOutsideTheIndexAreTransliterated) {
    useIndexOfLocale(GetParam().locale);
    EXPECT_EQ(KR_shouldTransliterateToLatin(GetParam().name), GetParam().transliterated);
}

// Only an index whose own letters are Latin transliterates: every index also
// shows A-Z, which must not make a kana, Hangul, Greek or Cyrillic index Latin.
// Simplified Chinese is indexed by Pinyin initials, traditional by strokes.
INSTANTIATE_TEST_SUITE_P(LatinIndexes, KRAdditionsIndexTest,
                         testing::Values(IndexCase{"en_US", "김민준", true}, IndexCase{"en_US", "山田", true},
                                         IndexCase{"en_US", "Zoë", false}, IndexCase{"fr_FR", "Иван", true},
                                         IndexCase{"de_DE", "Ελένη", true}, IndexCase{"tr_TR", "さくら", true},
                                         IndexCase{"zh_CN", "Иван", true}));
INSTANTIATE_TEST_SUITE_P(OtherIndexes, KRAdditionsIndexTest,
                         testing::Values(IndexCase{"ja_JP", "さくら", false}, IndexCase{"ja_JP", "Иван", false},
                                         IndexCase{"ja_JP", "山田", false}, IndexCase{"ko_KR", "김민준", false},
                                         IndexCase{"ko_KR", "さくら", false}, IndexCase{"el_GR", "Ελένη", false},
                                         IndexCase{"el_GR", "Иван", false}, IndexCase{"ru_RU", "김민준", false},
                                         IndexCase{"uk_UA", "Anna", false}, IndexCase{"ar_EG", "Иван", false},
                                         IndexCase{"he_IL", "Ελένη", false}, IndexCase{"zh_TW", "Иван", false}));

// Kana comes from the user's language, not from the index: under a Japanese
// index a user who reads English first keeps kanji as written (the index is
// not Latin), and a Zhuyin keyboard gives Zhuyin whatever the index.
TEST_F(KRAdditionsTest, KanaIsForJapaneseUsersNotForAKanaIndex) {
    struct Case {
        const char* what;
        std::vector<std::string> languages;
        std::vector<std::string> keyboards;
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        {"English user, no keyboards", {"en"}, {}, "山田", "山田"},
        {"English user, Pinyin keyboard", {"en"}, {"Pinyin"}, "山田", "山田"},
        {"English user, only a Zhuyin keyboard", {"en"}, {"Zhuyin"}, "王", "ㄨㄤˊ"},
        {"English user, kana name", {"en"}, {}, "さくら", "さくら"},
    };
    useIndexOfLocale("ja_JP");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        base::Locale::setPreferredLanguages(c.languages);
        base::KeyboardInputModes::setActiveVariants(c.keyboards);
        EXPECT_EQ(phonetic(c.name, true), c.expected);
    }
}

// A Japanese user's kanji name is read in kana, never in Pinyin, and a Zhuyin
// keyboard does not change that; the reading places it in its kana section.
TEST_F(KRAdditionsTest, KanjiOfAJapaneseUserIsReadInKana) {
    if (!base::JapaneseTokenizer::shared().isAvailable()) GTEST_SKIP() << "no Japanese dictionary installed";
    useIndexOfLocale("ja_JP");
    base::Locale::setPreferredLanguages({"ja"});
    base::KeyboardInputModes::setActiveVariants({"Zhuyin"});
    const std::string family = phonetic("山田", true), given = phonetic("太郎");
    EXPECT_EQ(family, "ヤマダ");
    EXPECT_EQ(given, "タロウ");

    base::Ref<KRCollator> japanese = KRCollator::create("ja_JP");
    KRSortNameFields name;
    name.firstName = "太郎";
    name.lastName = "山田";
    name.firstNamePhonetic = given;
    name.lastNamePhonetic = family;
    KRPersonSortData data = KRComputePersonSortData(name, 1, *japanese);
    EXPECT_EQ(japanese->sectionHeaders()[data.sectionIndex], "や") << data.sortString;
}

TEST_F(KRAdditionsTest, JapaneseUsersGetKanaForEveryName) {
    if (!base::JapaneseTokenizer::shared().isAvailable()) GTEST_SKIP() << "no Japanese dictionary installed";
    useIndexOfLocale("en_US");
    base::Locale::setPreferredLanguages({"ja", "en"});
    EXPECT_EQ(phonetic("山田太郎"), "ヤマダタロウ");
    // A Latin name goes through the tokenizer too, and Latin words have no reading.
    EXPECT_EQ(phonetic("Anna"), "");
    EXPECT_EQ(KR_stringByTransliteratingToKana(""), "");
}

TEST_F(KRAdditionsTest, IdeographNamesFollowTheKeyboards) {
    struct Case {
        const char* what;
        std::string current;
        std::vector<std::string> active;
        std::string expected;
    };
    const std::string pinyin = base::TextServices::pinyin("单王", true);
    const std::string zhuyin = base::TextServices::zhuyin("单王", true);
    const Case cases[] = {
        {"Pinyin current, both active", "Pinyin", {"Pinyin", "Zhuyin"}, pinyin},
        {"only a Zhuyin keyboard", "", {"Zhuyin"}, zhuyin},
        {"current Zhuyin though Pinyin is active", "Zhuyin", {"Pinyin", "Zhuyin"}, zhuyin},
        {"Zhuyin and Pinyin active", "", {"Zhuyin", "Pinyin"}, pinyin},
        {"no keyboards", "", {}, pinyin},
    };
    useIndexOfLocale("zh_CN");  // a Latin index
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        base::KeyboardInputModes::setCurrentVariant(c.current);
        base::KeyboardInputModes::setActiveVariants(c.active);
        EXPECT_EQ(phonetic("单王", true), c.expected);
    }
    EXPECT_NE(pinyin, base::TextServices::pinyin("单王", false));  // the family-name reading was asked for
}

TEST_F(KRAdditionsTest, NonLatinAndEmojiTests) {
    struct Case {
        const char* text;
        bool nonLatin;
        bool emoji;
    };
    const Case cases[] = {
        {"Anna-Marie O'Neil 2", false, false},  {"Zoë", false, false}, {"Иван", true, false}, {"Anna 山田", true, false},
        {"Anna \xF0\x9F\x98\x80", false, true}, {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KR_containsNonLatinCharacters(c.text), c.nonLatin);
        EXPECT_EQ(KR_containsEmojiCharacters(c.text), c.emoji);
    }
}

}  // namespace

#include "Categories/String+KRAdditions.h"

#include "Base/JapaneseTokenizer.h"
#include "Base/Locale.h"
#include "Base/StringUtilities.h"
#include "Base/TextServices.h"
#include "Testing/TestEnvironment.h"

namespace {

using namespace KRAdditions;

class KRAdditionsTest : public testing_support::KRTest {
protected:
    void SetUp() override {
        KRTest::SetUp();
        base::Locale::setPreferredLanguages({"en"});
    }
    static void useIndex(std::vector<std::string> titles) {
        setDatabaseTextHooks({[titles] { return titles; }, nullptr, nullptr});
    }
    static std::vector<std::string> latinIndex() { return {"A", "B", "C", "Z", "#"}; }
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
    useIndex(latinIndex());
    EXPECT_TRUE(KR_shouldTransliterateToLatin("Иван"));
    EXPECT_EQ(phonetic("Иван"), "Ivan");
    EXPECT_TRUE(KR_shouldTransliterateToLatin("Ελένη"));
    EXPECT_EQ(phonetic("Ελένη"), base::decomposedNFD("Elénē"));

    EXPECT_FALSE(KR_shouldTransliterateToLatin("Anna"));
    EXPECT_EQ(phonetic("Anna"), "Anna");
}

TEST_F(KRAdditionsTest, IndexScriptsComeFromLetterTitlesOnlyAndAreComputedOnce) {
    // A Cyrillic index with "#" and a digit title: Latin is not among its scripts.
    int asked = 0;
    setDatabaseTextHooks({[&asked] {
                              ++asked;
                              return std::vector<std::string>{"А", "Б", "#", "1"};
                          },
                          nullptr, nullptr});
    EXPECT_FALSE(KR_shouldTransliterateToLatin("Иван"));
    EXPECT_FALSE(KR_shouldTransliterateToLatin("Anna"));
    EXPECT_EQ(phonetic("Иван"), "Иван");
    EXPECT_EQ(asked, 1);

    // Mixed Latin and Cyrillic index: neither script is transliterated, Greek is.
    useIndex({"A", "B", "А", "Б"});
    EXPECT_FALSE(KR_shouldTransliterateToLatin("Иван"));
    EXPECT_TRUE(KR_shouldTransliterateToLatin("Ελένη"));
}

TEST_F(KRAdditionsTest, JapaneseUsersGetKanaForEveryName) {
    if (!base::JapaneseTokenizer::shared().isAvailable()) GTEST_SKIP() << "no Japanese dictionary installed";
    useIndex(latinIndex());
    base::Locale::setPreferredLanguages({"ja", "en"});
    EXPECT_EQ(phonetic("山田太郎"), "ヤマダタロウ");
    // A Latin name goes through the tokenizer too, and Latin words have no reading.
    EXPECT_EQ(phonetic("Anna"), "");
    EXPECT_EQ(KR_stringByTransliteratingToKana(""), "");
}

TEST_F(KRAdditionsTest, IdeographNamesFollowTheKeyboards) {
    struct Case {
        const char* what;
        std::vector<std::string> index;
        std::string current;
        std::vector<std::string> active;
        std::string expected;
    };
    const std::string pinyin = base::TextServices::pinyin("单王", true);
    const std::string zhuyin = base::TextServices::zhuyin("单王", true);
    const Case cases[] = {
        {"Pinyin current, both active, Latin index", latinIndex(), "Pinyin", {"Pinyin", "Zhuyin"}, pinyin},
        {"only a Zhuyin keyboard, Latin index", latinIndex(), "", {"Zhuyin"}, zhuyin},
        {"only a Zhuyin keyboard, non-Latin index", {"あ", "か"}, "", {"Zhuyin"}, zhuyin},
        {"current Zhuyin though Pinyin is active", {"あ"}, "Zhuyin", {"Pinyin", "Zhuyin"}, zhuyin},
        {"Zhuyin and Pinyin active, Latin index", latinIndex(), "", {"Zhuyin", "Pinyin"}, pinyin},
        {"no Zhuyin keyboard, non-Latin index", {"あ", "か"}, "", {}, "单王"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useIndex(c.index);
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
        {"Anna-Marie O'Neil 2", false, false},
        {"Zoë", false, false},
        {"Иван", true, false},
        {"Anna 山田", true, false},
        {"Anna \xF0\x9F\x98\x80", false, true},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KR_containsNonLatinCharacters(c.text), c.nonLatin);
        EXPECT_EQ(KR_containsEmojiCharacters(c.text), c.emoji);
    }
}

}  // namespace

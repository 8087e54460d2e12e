#include "Base/IndexedCollation.h"

#include "Testing/TestEnvironment.h"

#include <algorithm>
#include <set>

#include <unicode/uscript.h>

namespace {

using base::IndexedCollation;

class IndexedCollationOwnLettersTests : public testing_support::KRTest {};

// Every index shows A-Z beside its own letters; whether it is Latin is decided
// by its own letters alone.
TEST_F(IndexedCollationOwnLettersTests, LatinOnlyWhenTheLocalesOwnLettersAre) {
    struct Case {
        const char* locale;
        bool latin;
        std::set<int> scripts;  // ICU script codes
    } cases[] = {
        {"en_US", true, {USCRIPT_LATIN}},     {"fr_FR", true, {USCRIPT_LATIN}},
        {"de_DE", true, {USCRIPT_LATIN}},     {"tr_TR", true, {USCRIPT_LATIN}},
        {"zh_CN", true, {USCRIPT_LATIN}},  // Pinyin initials
        {"ja_JP", false, {USCRIPT_HIRAGANA}}, {"ko_KR", false, {USCRIPT_HANGUL}},
        {"el_GR", false, {USCRIPT_GREEK}},    {"ru_RU", false, {USCRIPT_CYRILLIC}},
        {"uk_UA", false, {USCRIPT_CYRILLIC}}, {"ar_EG", false, {USCRIPT_ARABIC}},
        {"he_IL", false, {USCRIPT_HEBREW}},   {"th_TH", false, {USCRIPT_THAI}},
        {"zh_TW", false, {USCRIPT_HAN}},  // stroke counts: "1劃", "2劃", ...
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        auto collation = IndexedCollation::collationForLocale(c.locale);
        EXPECT_EQ(collation->isLatin(), c.latin);
        EXPECT_EQ(collation->ownLetterScripts(), c.scripts);
        // The sections still carry the Latin letters.
        const auto& titles = collation->sectionTitles();
        EXPECT_NE(std::find(titles.begin(), titles.end(), "S"), titles.end());
        EXPECT_EQ(titles[collation->sectionForString("Smith")], "S");
    }
}

class IndexedCollationSectionsTests : public testing_support::KRTest {};

// The letters of each locale's index, in the locale's order: letters a language
// sorts after "z" come after it, Cyrillic indexes lead with their own letters,
// kana and hangul indexes have one section per row of the syllabary and per
// initial consonant. "#" is always last.
TEST_F(IndexedCollationSectionsTests, EachLocaleHasItsOwnLettersInItsOrder) {
    struct Case {
        const char* locale;
        std::vector<std::string> run;  // consecutive section titles
    } cases[] = {
        {"sv_SE", {"Y", "Z", "Å", "Ä", "Ö", "#"}},
        {"fi_FI", {"Z", "Å", "Ä", "Ö", "#"}},
        {"da_DK", {"Z", "Æ", "Ø", "Å", "#"}},
        {"nb_NO", {"Z", "Æ", "Ø", "Å", "#"}},
        {"es_ES", {"M", "N", "Ñ", "O"}},
        {"de_DE", {"Y", "Z", "#"}},
        {"pl_PL", {"L", "Ł", "M"}},
        {"cs_CZ", {"H", "CH", "I"}},
        {"tr_TR", {"I", "İ", "J"}},
        {"ru_RU", {"А", "Б", "В"}},
        {"ru_RU", {"Э", "Ю", "Я", "A", "B"}},
        {"ja_JP", {"あ", "か", "さ", "た", "な", "は", "ま", "や", "ら", "わ", "#"}},
        {"ko_KR", {"ㄱ", "ㄴ", "ㄷ", "ㄹ", "ㅁ", "ㅂ", "ㅅ", "ㅇ", "ㅈ", "ㅊ", "ㅋ", "ㅌ", "ㅍ", "ㅎ"}},
        {"zh_CN", {"A", "B", "C"}},
        {"zh_TW", {"1劃", "2劃", "3劃"}},
        {"ar_SA", {"ا", "ب", "ت"}},
        {"he_IL", {"א", "ב", "ג"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        auto collation = IndexedCollation::collationForLocale(c.locale);
        const std::vector<std::string>& titles = collation->sectionTitles();
        EXPECT_EQ(titles.back(), "#");
        auto at = std::search(titles.begin(), titles.end(), c.run.begin(), c.run.end());
        EXPECT_NE(at, titles.end()) << testing::PrintToString(titles);
    }
    auto collation = IndexedCollation::collationForLocale("de_DE");
    const std::vector<std::string>& german = collation->sectionTitles();
    EXPECT_EQ(std::count(german.begin(), german.end(), "#"), 1);
    EXPECT_EQ(std::find(german.begin(), german.end(), "Ä"), german.end());
}

// The section a name goes to under each locale's rules.
TEST_F(IndexedCollationSectionsTests, NamesGoUnderTheLetterTheLocaleFilesThemBy) {
    struct Case {
        const char* locale;
        const char* name;
        const char* section;
    } cases[] = {
        // Accented capitals go under their base letter where the language
        // has no letter of their own.
        {"en_US", "Ångström", "A"},
        {"en_US", "Łukasz", "L"},
        {"fr_FR", "Éloïse", "E"},
        {"de_DE", "Ärzte", "A"},
        {"de_DE", "Özil", "O"},
        {"de_DE", "Über", "U"},
        // ... and under a letter of their own where it has one.
        {"sv_SE", "Åsa", "Å"},
        {"sv_SE", "Ärla", "Ä"},
        {"sv_SE", "Östen", "Ö"},
        {"da_DK", "Ærø", "Æ"},
        {"da_DK", "Øster", "Ø"},
        {"es_ES", "Ñuñez", "Ñ"},
        {"es_ES", "Nuria", "N"},
        {"pl_PL", "Łukasz", "Ł"},
        {"cs_CZ", "Chrudim", "CH"},
        {"tr_TR", "İsmail", "İ"},
        {"tr_TR", "Ismail", "I"},
        // Other scripts under their own letters, Latin names under A-Z.
        {"ru_RU", "Борис", "Б"},
        {"ru_RU", "Ёлкин", "Е"},
        {"ru_RU", "Smith", "S"},
        {"el_GR", "Άννα", "Α"},
        {"ar_SA", "محمد", "م"},
        {"ar_SA", "أحمد", "ا"},
        {"he_IL", "שרה", "ש"},
        // Kana by the row of their first syllable, voiced or not, hiragana,
        // katakana or half-width; hangul by the initial consonant, a doubled
        // one under its single.
        {"ja_JP", "やまだ", "や"},
        {"ja_JP", "ヤマダ", "や"},
        {"ja_JP", "がっこう", "か"},
        {"ja_JP", "ぱん", "は"},
        {"ja_JP", "ｶﾀｵｶ", "か"},
        {"ja_JP", "Smith", "S"},
        {"ko_KR", "김민수", "ㄱ"},
        {"ko_KR", "까치", "ㄱ"},
        {"ko_KR", "이서연", "ㅇ"},
        // Han names by Pinyin initial, or by stroke count.
        {"zh_CN", "张伟", "Z"},
        {"zh_CN", "王芳", "W"},
        {"zh_TW", "王", "4劃"},
        {"zh_TW", "張偉", "11劃"},
        {"zh_TW", "Smith", "S"},
        // Digits, symbols, emoji and letters the index does not have go to "#".
        {"en_US", "@home", "#"},
        {"en_US", "😀", "#"},
        {"en_US", "Борис", "#"},
        {"en_US", "山田", "#"},
        {"ja_JP", "山田", "#"},
    };
    for (const Case& c : cases) {
        auto collation = IndexedCollation::collationForLocale(c.locale);
        EXPECT_EQ(collation->sectionTitles()[collation->sectionForString(c.name)], c.section)
            << c.locale << " " << c.name;
    }
}

}  // namespace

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

}  // namespace

/*
 * Checks the list of country codes, country names in a given or current locale, and the sorting of
 * strings into index sections by locale rules. Country names are asked for repeatedly while the
 * current locale changes, and from several threads at once, because results kept from an earlier
 * call must not leak into a later one. The collation tests get a collation for a locale, then use
 * its section titles, string comparison and sorting together.
 */
#include "Base/Countries.h"
#include "Base/IndexedCollation.h"

#include "Base/Locale.h"
#include "Testing/TestEnvironment.h"

#include <algorithm>
#include <thread>

namespace {

using base::Countries;
using base::IndexedCollation;

class CountriesTests : public testing_support::KRTest {};

TEST_F(CountriesTests, ISOCodesAreUpperCaseTwoLetterCodes) {
    auto codes = Countries::isoCountryCodes();
    EXPECT_GT(codes.size(), 200u);
    for (const char* expected : {"US", "DE", "JP", "CN", "FR"})
        EXPECT_NE(std::find(codes.begin(), codes.end(), expected), codes.end()) << expected;
    for (const auto& code : codes) {
        // The next check reads code[0] and code[1], so a wrong length must stop the test first.
        ASSERT_EQ(code.size(), 2u);
        // isupper is undefined for negative values, which a plain char can hold, hence the casts.
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(code[0])) &&
                    std::isupper(static_cast<unsigned char>(code[1])));
    }
}

TEST_F(CountriesTests, DisplayNamesInALocale) {
    EXPECT_EQ(Countries::displayName("de", "en_US"), "Germany");
    // The code's letter case does not matter, and the language of the name comes from the locale:
    // "DE" in de_DE is "Deutschland".
    EXPECT_EQ(Countries::displayName("DE", "de_DE"), "Deutschland");
    EXPECT_EQ(Countries::displayName("jp", "ja_JP"), "日本");
    base::Locale::setCurrentIdentifier("fr_FR");
    EXPECT_EQ(Countries::displayName("de"), "Allemagne");
    // Names asked for again follow the current locale, not the one they were
    // first made in.
    base::Locale::setCurrentIdentifier("de_DE");
    EXPECT_EQ(Countries::displayName("de"), "Deutschland");
    // A locale passed in wins over the current one, which is de_DE at this point.
    EXPECT_EQ(Countries::displayName("DE", "en_US"), "Germany");
    base::Locale::setCurrentIdentifier("fr_FR");
    EXPECT_EQ(Countries::displayName("De"), "Allemagne");
    // Not a country code: no name (ICU would echo the code back).
    EXPECT_EQ(Countries::displayName("zz", "en_US"), "");
    EXPECT_EQ(Countries::displayName("usa", "en_US"), "");
    EXPECT_EQ(Countries::displayName("", "en_US"), "");
}

class CountriesThreadedTests : public testing_support::KRTest {};

TEST_F(CountriesThreadedTests, TheFirstUseFromSeveralThreadsAnswersAlike) {
    // The process reset before each test empties the list of codes, so these
    // threads race to make it.
    std::vector<std::string> names(8);
    std::vector<size_t> counts(8);
    std::vector<std::thread> threads;
    // Both vectors have their full size before any thread starts, so each thread writes its own
    // element without a lock. The index is captured by value because the loop goes on changing it
    // while threads run.
    for (size_t t = 0; t < names.size(); ++t)
        threads.emplace_back([&, t] {
            // Odd and even threads spell the code differently, so both spellings are looked up at
            // the same time and must give one name.
            names[t] = Countries::displayName(t % 2 ? "de" : "DE", std::string("en_US"));
            counts[t] = Countries::isoCountryCodes().size();
        });
    // All threads must have finished before their results are read, and a std::thread destroyed
    // while still joinable would end the process.
    for (auto& thread : threads) thread.join();
    for (size_t t = 0; t < names.size(); ++t) {
        EXPECT_EQ(names[t], "Germany") << t;
        EXPECT_EQ(counts[t], Countries::isoCountryCodes().size()) << t;
    }
}

class IndexedCollationTests : public testing_support::KRTest {};

TEST_F(IndexedCollationTests, EnglishSectionsAreLettersThenOthers) {
    auto collation = IndexedCollation::collationForLocale("en_US");
    const auto& titles = collation->sectionTitles();
    // Twenty-six letters and "#" make 27 titles, so index 25 is Z and 26 is the section for
    // everything else.
    ASSERT_EQ(titles.size(), 27u);
    EXPECT_EQ(titles.front(), "A");
    EXPECT_EQ(titles[25], "Z");
    EXPECT_EQ(titles.back(), "#");
    EXPECT_EQ(collation->sectionIndexTitles(), titles);
    EXPECT_EQ(collation->sectionForSectionIndexTitleAtIndex(4), 4u);

    struct Case {
        const char* text;
        const char* section;
    } cases[] = {
        {"Émile", "E"},       {"émile", "E"}, {"zoë", "Z"},       {"Österreich", "O"},
        {"42nd Street", "#"}, {"Ωmega", "#"}, {"(Unknown)", "#"}, {"", "#"},
    };
    // Accents and case are ignored when choosing a section, so "Émile" and "émile" both go to E.
    // Digits, Greek letters, punctuation and the empty string have no English section and land in
    // "#".
    for (const auto& c : cases) EXPECT_EQ(titles[collation->sectionForString(c.text)], c.section) << c.text;
}

TEST_F(IndexedCollationTests, LocaleRulesDecideSectionsAndOrder) {
    auto swedish = IndexedCollation::collationForLocale("sv_SE");
    const auto& titles = swedish->sectionTitles();
    // Swedish treats Ö as a letter of its own after Z, so it has a section and sorts last. German
    // sorts it with O, which puts "Österreich" between "Albanien" and "Zypern".
    EXPECT_EQ(titles[swedish->sectionForString("Österreich")], "Ö");
    EXPECT_EQ(swedish->sortedStrings({"Österreich", "Zypern", "Albanien"}),
              (std::vector<std::string>{"Albanien", "Zypern", "Österreich"}));
    auto german = IndexedCollation::collationForLocale("de_DE");
    EXPECT_EQ(german->sortedStrings({"Österreich", "Zypern", "Albanien"}),
              (std::vector<std::string>{"Albanien", "Österreich", "Zypern"}));

    auto japanese = IndexedCollation::collationForLocale("ja_JP");
    const auto& ja = japanese->sectionTitles();
    EXPECT_EQ(ja[japanese->sectionForString("かとう")], "か");
    // Latin names keep their own letter sections in the Japanese index instead of falling into the
    // last one.
    EXPECT_EQ(ja[japanese->sectionForString("Smith")], "S");
}

TEST_F(IndexedCollationTests, SortingBreaksTiesStably) {
    auto collation = IndexedCollation::collationForLocale("en_US");
    // Strings the locale ranks equal still have one order; identical keys keep
    // the order they came in.
    EXPECT_NE(collation->compare("a", "A"), 0);
    EXPECT_EQ(collation->compare("a", "A"), -collation->compare("A", "a"));
    struct Item {
        std::string key;
        int id;
    };
    std::vector<Item> items{{"b", 1}, {"a", 2}, {"b", 3}, {"a", 4}, {"B", 5}};
    // The keys sort as a, a, b, b, B, because lower case comes first on a tie. Items 2 and 4 share
    // "a" and stay in input order, as do 1 and 3, giving 2, 4, 1, 3, 5.
    auto sorted = collation->sortedArray<Item>(items, [](const Item& i) { return i.key; });
    std::vector<int> ids;
    for (const auto& i : sorted) ids.push_back(i.id);
    EXPECT_EQ(ids, (std::vector<int>{2, 4, 1, 3, 5}));
}

}  // namespace

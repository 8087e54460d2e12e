/*
 * Checks the words, kana readings and ranges the Japanese tokenizer gives, and its behaviour
 * without a dictionary. The tokenizer is one shared object that holds the current string and
 * position, so the helper sets a string and then draws tokens until none is left.
 */
#include "Base/JapaneseTokenizer.h"

#include "Testing/TestEnvironment.h"

namespace {

using base::JapaneseTokenizer;

class JapaneseTokenizerTests : public testing_support::KRTest {
protected:
    std::vector<base::WordToken> tokens(std::string_view text) {
        auto& tokenizer = JapaneseTokenizer::shared();
        tokenizer.setString(text);
        std::vector<base::WordToken> out;
        while (auto token = tokenizer.nextToken()) out.push_back(*token);
        return out;
    }
};

TEST_F(JapaneseTokenizerTests, WordsCarryTheirKanaReadings) {
    if (!JapaneseTokenizer::shared().isAvailable()) GTEST_SKIP() << "no Japanese dictionary installed";
    auto words = tokens("山田太郎");
    // Readings are joined because the dictionary decides whether the name is one word or two.
    std::string reading;
    for (const auto& w : words) reading += w.reading;
    EXPECT_EQ(reading, "ヤマダタロウ");
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.front().range.location, 0u);

    // Latin letters have no reading; positions are UTF-16 units of the string.
    auto mixed = tokens("Tanaka 田中");
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[0].reading, "");
    EXPECT_EQ(mixed[1].text, "田中");
    EXPECT_EQ(mixed[1].reading, "タナカ");
    // "Tanaka " takes 7 units, so the second word starts at 7 and is 2 long; the space yields no
    // token.
    EXPECT_EQ(mixed[1].range, (base::Range{7, 2}));

    EXPECT_TRUE(tokens("").empty());
}

TEST_F(JapaneseTokenizerTests, AMissingDictionaryGivesNoWordsAndSaysSo) {
    JapaneseTokenizer::setDictionaryDirectoryForTesting(tempDir().string() + "/no-dictionary");
    EXPECT_FALSE(JapaneseTokenizer::shared().isAvailable());
    EXPECT_TRUE(tokens("山田太郎").empty());
    EXPECT_TRUE(tokens("田中").empty());
    // Several calls met the missing dictionary, yet it is logged once.
    auto messages = logs().messages();
    EXPECT_EQ(
        std::count(messages.begin(), messages.end(), "The Japanese dictionary is not available; no readings are given"),
        1);
}

}  // namespace

/*
 * Covers script lookup, ideograph and emoji detection, transliteration to Latin, pinyin or zhuyin,
 * and the settable keyboard input modes. The text queries depend only on their arguments, so one
 * test repeats them from several threads and expects the single-threaded answers. The input modes
 * are process-wide state, which lasts until resetProcessStateForTesting.
 */
#include "Base/TextServices.h"

#include "Base/StringUtilities.h"
#include "Testing/TestEnvironment.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

using base::KeyboardInputModes;
using base::TextServices;

class TextServicesTests : public testing_support::KRTest {};

TEST_F(TextServicesTests, ScriptOfACharacter) {
    EXPECT_EQ(TextServices::scriptOfCharacter(U'a'), TextServices::kScriptLatin);
    EXPECT_EQ(TextServices::scriptOfCharacter(U'Ж'), 8);    // Cyrillic
    EXPECT_EQ(TextServices::scriptOfCharacter(U'あ'), 20);  // Hiragana
    EXPECT_EQ(TextServices::scriptOfCharacter(0xD83D), TextServices::kScriptUnknown);
    // The first character of a string that starts with a lone surrogate.
    const char16_t lone[] = {0xDC00, u'a', 0};
    EXPECT_EQ(TextServices::scriptOfCharacter(base::firstUTF32Character(lone)), TextServices::kScriptUnknown);
    // A surrogate is still a code point and answers "unknown", but 0x110000 lies past the last
    // one, U+10FFFF, and gets no answer at all.
    EXPECT_EQ(TextServices::scriptOfCharacter(0x110000), std::nullopt);
}

TEST_F(TextServicesTests, IdeographAndEmojiTests) {
    EXPECT_TRUE(TextServices::isIdeographsOnly("王小明"));
    // One space is enough to fail. Kana are not ideographs either, and empty text fails too, so
    // true means that at least one ideograph is present.
    EXPECT_FALSE(TextServices::isIdeographsOnly("王 小明"));
    EXPECT_FALSE(TextServices::isIdeographsOnly("かとう"));
    EXPECT_FALSE(TextServices::isIdeographsOnly(""));

    struct Case {
        const char* text;
        bool emoji;
    } cases[] = {
        {"Anna 😀", true}, {"🇩🇪", true},    {"❤️", true},  {"☺", true},
        {"Anna", false},  {"#1 *", false}, {"王小明", false}, {"", false},
    };
    // "#1 *" must be false even though Unicode lists digits, # and * among the characters with the
    // Emoji property, so that property alone cannot decide. "☺" counts without a variation
    // selector.
    for (const auto& c : cases) EXPECT_EQ(TextServices::containsEmoji(c.text), c.emoji) << c.text;
}

// Threads transliterating at once, with the same transforms and with others
// in between, each get every answer right.
class TextServicesThreadedTests : public testing_support::KRTest {};

TEST_F(TextServicesThreadedTests, ConcurrentTransliterationsAnswerAsOnOneThread) {
    struct Case {
        const char* text;
        // Asks for the reading as a family name, which turns 单 from dān into shàn.
        bool family;
        const char* pinyin;
    } cases[] = {{"单", false, "dān"}, {"单", true, "shàn"}, {"王小明", false, "wáng xiǎo míng"}};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                // Shifting by the thread number mixes the requests: in round 0, threads 0 to 3
                // take cases 0, 1, 2 and 0, and each thread moves on to another case in the next
                // round.
                const Case& c = cases[size_t(round + t) % std::size(cases)];
                if (TextServices::pinyin(c.text, c.family) != c.pinyin) ++wrong;
                if (TextServices::transliterate("иван", "Any-Latin") != "ivan") ++wrong;
            }
        });
    }
    // The threads hold references to cases and wrong, so they must end before this frame does, and
    // before the count is read.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(TextServicesTests, Transliteration) {
    EXPECT_EQ(TextServices::transliterate("иван петров", "Any-Latin; Any-Title; NFD"), "Ivan Petrov");
    // The steps run from left to right and NFD comes last, so the accents arrive as separate
    // combining marks and the expected text has to be decomposed as well.
    EXPECT_EQ(TextServices::transliterate("Ελένη", "Any-Latin; Any-Title; NFD"), base::decomposedNFD("Elénē"));
    EXPECT_EQ(TextServices::transliterate("abc", "No-Such-Transform"), std::nullopt);
    EXPECT_EQ(TextServices::transliterate("abc", "No-Such-Transform"), std::nullopt) << "also when asked again";

    EXPECT_EQ(TextServices::pinyin("单", false), "dān");
    EXPECT_EQ(TextServices::pinyin("单", true), "shàn");
    EXPECT_EQ(TextServices::zhuyin("单", true), "ㄕㄢˋ");
    EXPECT_EQ(TextServices::zhuyin("王小明", false), "ㄨㄤˊ ㄒㄧㄠˇ ㄇㄧㄥˊ");
}

TEST_F(TextServicesTests, InputModesAreSettableAndReset) {
    EXPECT_EQ(KeyboardInputModes::currentVariant(), "");
    EXPECT_TRUE(KeyboardInputModes::activeVariants().empty());
    KeyboardInputModes::setCurrentVariant("Zhuyin");
    KeyboardInputModes::setActiveVariants({"Pinyin", "Zhuyin"});
    EXPECT_EQ(KeyboardInputModes::currentVariant(), "Zhuyin");
    EXPECT_EQ(KeyboardInputModes::activeVariants(), (std::vector<std::string>{"Pinyin", "Zhuyin"}));
    // Clears both values together, back to the empty state the test started from.
    base::resetProcessStateForTesting();
    EXPECT_EQ(KeyboardInputModes::currentVariant(), "");
    EXPECT_TRUE(KeyboardInputModes::activeVariants().empty());
}

}  // namespace

#include "Base/TextServices.h"

#include "Base/StringUtilities.h"
#include "Testing/TestEnvironment.h"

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
    EXPECT_EQ(TextServices::scriptOfCharacter(0x110000), std::nullopt);
}

TEST_F(TextServicesTests, IdeographAndEmojiTests) {
    EXPECT_TRUE(TextServices::isIdeographsOnly("王小明"));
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
    for (const auto& c : cases) EXPECT_EQ(TextServices::containsEmoji(c.text), c.emoji) << c.text;
}

TEST_F(TextServicesTests, Transliteration) {
    EXPECT_EQ(TextServices::transliterate("иван петров", "Any-Latin; Any-Title; NFD"), "Ivan Petrov");
    EXPECT_EQ(TextServices::transliterate("Ελένη", "Any-Latin; Any-Title; NFD"), base::decomposedNFD("Elénē"));
    EXPECT_EQ(TextServices::transliterate("abc", "No-Such-Transform"), std::nullopt);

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
    base::resetProcessStateForTesting();
    EXPECT_EQ(KeyboardInputModes::currentVariant(), "");
    EXPECT_TRUE(KeyboardInputModes::activeVariants().empty());
}

}  // namespace

/*
 * Exercises the parser for tables of quoted "key" = "value"; entries with comments and escapes. A
 * good text yields a table that keeps its keys in order; a bad one yields nothing and fills the
 * error string with a reason, in several cases with the line. Repeated keys and bytes that are not
 * UTF-8 count as errors, not as something to repair.
 */
#include "Base/StringsFile.h"

#include "Testing/TestEnvironment.h"

#include <string>

using base::Value;

namespace {

using StringsFileTest = testing_support::KRTest;

TEST_F(StringsFileTest, StringTableFormat) {
    std::string error;
    // The text opens with a UTF-8 byte order mark, which must be passed over before the first
    // comment is recognised.
    auto table = base::parseStringTable("\xEF\xBB\xBF/* header */\n"
                                        "\"PLAIN\" = \"text\";\n"
                                        "// a line comment\n"
                                        "\"ESCAPES\"=\"q\\\" b\\\\ n\\n t\\t\";\n"
                                        "\"UNICODE\" = \"\\u00e9 \\U2019 \\ud83d\\ude00\";\n"
                                        "\"FORMAT\" = \"%@ of %d\"; \"EMPTY\" = \"\";\n",
                                        &error);
    ASSERT_TRUE(table) << error;
    EXPECT_EQ(table->get("PLAIN"), Value("text"));
    EXPECT_EQ(table->get("ESCAPES"), Value("q\" b\\ n\n t\t"));
    EXPECT_EQ(table->get("UNICODE"), Value("é ’ 😀"));
    EXPECT_EQ(table->get("FORMAT"), Value("%@ of %d"));
    EXPECT_EQ(table->get("EMPTY"), Value(""));

    struct Case {
        const char* text;
        // Looked for as a part of the message, so an entry may leave out the line number.
        const char* reason;
    };
    const Case bad[] = {
        {"\"A\" = \"x\"", "line 1: expected ';'"},
        {"\"A\" \"x\";", "line 1: expected '='"},
        {"\n\nA = \"x\";", "line 3: expected a quoted string"},
        {"\"A\" = \"x;", "a string is not closed"},
        {"/* open", "a comment is not closed"},
        {"\"A\" = \"\\q\";", "an unknown escape"},
        {"\"A\" = \"\\u12\";", "four hex digits"},
        {"\"A\" = \"\\ud83d\";", "a lone surrogate"},
        {"\"A\" = \"1\";\n\"A\" = \"2\";", "line 2: a key is repeated"},
        // Bytes that are not UTF-8, wherever they stand: a Latin-1 letter, a
        // lone continuation byte, an overlong form, an encoded surrogate, past
        // U+10FFFF, a sequence cut short by the end.
        {"\"A\" = \"caf\xE9\";", "line 1: the text is not UTF-8"},
        {"\"A\" = \"1\";\n\"\x80\" = \"2\";", "line 2: the text is not UTF-8"},
        {"/* \xC0\xAF */ \"A\" = \"1\";", "the text is not UTF-8"},
        {"\"A\" = \"\xED\xA0\x80\";", "the text is not UTF-8"},
        {"\"A\" = \"\xF4\x90\x80\x80\";", "the text is not UTF-8"},
        {"\"A\" = \"1\"; // \xE2\x82", "the text is not UTF-8"},
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(base::parseStringTable(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST_F(StringsFileTest, ManyKeysKeepTheirOrderAndARepeatIsFound) {
    std::string text;
    // Every entry ends its own line, so entry i stands on line i + 1.
    for (int i = 0; i < 1000; ++i) text += "\"K" + std::to_string(i) + "\" = \"" + std::to_string(i) + "\";\n";
    std::string error;
    auto table = base::parseStringTable(text, &error);
    ASSERT_TRUE(table) << error;
    ASSERT_EQ(table->size(), 1000u);
    EXPECT_EQ(table->keys().front(), "K0");
    EXPECT_EQ(table->keys().back(), "K999");
    EXPECT_EQ(table->get("K500"), Value("500"));
    for (const char* repeated : {"K0", "K999"}) {
        EXPECT_FALSE(base::parseStringTable(text + "\"" + repeated + "\" = \"again\";", &error)) << repeated;
        EXPECT_EQ(error, "line 1001: a key is repeated") << repeated;
    }
}

}  // namespace

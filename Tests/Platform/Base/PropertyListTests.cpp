/*
 * Exercises base::PropertyList from both sides: values are written as XML text and read back, and
 * XML text is parsed and compared with expected values or expected refusals. Parsing and
 * serializing answer an optional result and put the reason for a refusal into a caller's string,
 * so the refusal tables check a fragment of that reason as well as the empty result. Dates get
 * extra attention because they pass through a double counted in seconds from the start of 2001.
 * The file functions are tested last, on a temporary folder.
 */
#include "Base/PropertyList.h"

#include "Testing/TestEnvironment.h"

#include <fstream>
#include <iomanip>
#include <limits>

using base::Array;
using base::Data;
using base::Date;
using base::Dictionary;
using base::PropertyList;
using base::Value;

namespace {

class PropertyListTest : public testing_support::KRTest {};

// The body goes in unescaped, so callers pass finished markup. It need not be a single element:
// the malformed cases use it to make a list with no value or with two.
std::string wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

// A dictionary of `count` keys k0, k1, ... followed by `last` again.
std::string manyKeys(int count, const std::string& last) {
    std::string body = "<dict>";
    // The keys run from k0 to k(count - 1). With a count of 1000, a `last` of "k0" repeats the
    // oldest key and "k999" the newest, while "last" makes 1001 different keys.
    for (int i = 0; i < count; ++i) body += "<key>k" + std::to_string(i) + "</key><integer>1</integer>";
    return wrap(body + "<key>" + last + "</key><true/></dict>");
}

TEST_F(PropertyListTest, EveryKindRoundTrips) {
    // Values that a careless writer loses: XML readers turn a bare CR LF into LF, so the carriage
    // return must be written escaped, and 0.1 needs enough digits to give the same double again.
    // The smallest integer is spelled as a subtraction because 9223372036854775808 does not fit a
    // signed 64-bit literal before the minus applies.
    Value value = Dictionary{
        {"string", "Straße & <Co> \"q\"\r\nend"},
        {"empty", ""},
        {"integer", int64_t(-9223372036854775807LL - 1)},
        {"big", int64_t(9223372036854775807LL)},
        {"real", 0.1},
        {"huge", 1e300},
        {"yes", true},
        {"no", false},
        {"data", Data{0, 1, 2, 253, 254, 255, 'a'}},
        {"date", Date{-12345678.5}},
        {"nested", Array{Value(1), Value(Array{}), Value(Dictionary{}), Value(Dictionary{{"k", Array{"v"}}})}},
    };
    std::string error;
    auto text = PropertyList::serialize(value, &error);
    ASSERT_TRUE(text) << error;
    auto back = PropertyList::parse(*text, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, value);
    // Key order is kept.
    EXPECT_EQ(back->asDictionary()->keys(), value.asDictionary()->keys());
}

TEST_F(PropertyListTest, ManyKeysKeepTheirOrder) {
    auto value = PropertyList::parse(manyKeys(1000, "last"));
    ASSERT_TRUE(value);
    const Dictionary& d = *value->asDictionary();
    // An assertion that stops the test, since the lines below index up to key 1000.
    ASSERT_EQ(d.size(), 1001u);
    EXPECT_EQ(d.keys()[0], "k0");
    EXPECT_EQ(d.keys()[999], "k999");
    EXPECT_EQ(d.keys()[1000], "last");
    EXPECT_EQ(d.get("k500"), Value(1));
}

TEST_F(PropertyListTest, ReadsTheClassicLayout) {
    // Line breaks and indentation between elements must not count as stray text, nor the spaces
    // around 42 as part of the number. The base64 is split over two lines: AAEC gives the bytes 0,
    // 1, 2 and /w== gives 255.
    auto v = PropertyList::parse(wrap(R"(
        <!-- a comment -->
        <dict>
            <key>Name</key><string>Card</string>
            <key>Count</key><integer> 42 </integer>
            <key>Ratio</key><real>-2.5e3</real>
            <key>Blob</key><data>
                AAEC
                /w==
            </data>
            <key>When</key><date>2001-01-01T00:01:00Z</date>
            <key>Text</key><string><![CDATA[a<b]]> &amp; &#233;</string>
            <key>List</key><array><true/><false/></array>
        </dict>)"));
    ASSERT_TRUE(v);
    const Dictionary& d = *v->asDictionary();
    EXPECT_EQ(d.get("Name"), Value("Card"));
    EXPECT_EQ(d.get("Count"), Value(42));
    EXPECT_EQ(d.get("Ratio"), Value(-2500.0));
    EXPECT_EQ(d.get("Blob"), Value(Data{0, 1, 2, 255}));
    EXPECT_EQ(d.get("When"), Value(Date{60}));
    // One string assembled from three kinds of content: a CDATA section whose "<" is literal, a
    // named entity and a numeric character reference.
    EXPECT_EQ(d.get("Text"), Value("a<b & é"));
    EXPECT_EQ(d.get("List"), Value(Array{true, false}));
}

TEST_F(PropertyListTest, DatesInISO8601) {
    struct Case {
        const char* text;
        double seconds;
    };
    // Seconds count from 2001-01-01T00:00:00Z. The leap day of 2024, for example, starts 8459 days
    // later, and 8459 * 86400 + 86399 = 730943999.
    const Case cases[] = {
        {"2001-01-01T00:00:00Z", 0},
        {"1970-01-01T00:00:00Z", -978307200},
        {"1604-03-01T12:00:00Z", -12522945600},  // before the Unix epoch, leap century
        {"2024-02-29T23:59:59Z", 730943999},
        {"2001-01-01T00:00:00.25Z", 0.25},
        {"0000-01-01T00:00:00Z", -63145526400},  // the first and last second a list can carry
        {"9999-12-31T23:59:59Z", 252423993599},
    };
    for (const auto& c : cases) {
        auto date = PropertyList::parseISO8601(c.text);
        ASSERT_TRUE(date) << c.text;
        EXPECT_DOUBLE_EQ(date->secondsSinceReferenceDate, c.seconds) << c.text;
        // The text is compared in this direction too, so a case must be spelled as the writer
        // does: no fraction for a whole second, and .25 without trailing zeros.
        EXPECT_EQ(PropertyList::iso8601Text(*date), c.text);
    }
    // A fraction of the last second of 9999 can round up to the year 10000 in
    // a double; what the reader answers, the writer still writes.
    for (const char* last : {"9999-12-31T23:59:59.9999999Z", "9999-12-31T23:59:59.99999999999999999999Z"}) {
        std::string error;
        // Doubles near 2.5e11 lie about 0.00003 apart, so .9999999 would round to 252423993600,
        // the first second of year 10000. The writer refuses that very value in a later test, so
        // the parser has to answer an earlier date.
        auto value = PropertyList::parse(wrap(std::string("<date>") + last + "</date>"), &error);
        ASSERT_TRUE(value) << error;
        auto text = PropertyList::serialize(*value, &error);
        ASSERT_TRUE(text) << last << ": " << error;
        EXPECT_NE(text->find("<date>9999-12-31T23:59:59.99"), std::string::npos) << *text;
    }
    // Only the extended form in UTC is read: a "T" between date and time, a closing "Z", digits
    // after any decimal point, and a day and hour that exist.
    for (const char* bad :
         {"2023-02-29T00:00:00Z", "2001-13-01T00:00:00Z", "2001-01-01T24:00:00Z", "2001-01-01 00:00:00Z",
          "2001-01-01T00:00:00", "2001-01-01T00:00:00.Z", "2001-01-01T00:00:00+01:00", "20010101T000000Z", ""})
        EXPECT_FALSE(PropertyList::parseISO8601(bad)) << bad;
}

// Dates from the database or a record come with any fraction: what the writer
// makes of one reads back as a date it writes the same way, however far from
// the reference date (a double holds whole microseconds only near it).
TEST_F(PropertyListTest, AWrittenDateReadsBackAsTheSameText) {
    // The edges of the range are included. Doubles near -6.3e10 are about 0.0000076 apart, so
    // -63145526399.999999 is stored as -63145526400, the first second of year 0.
    for (double seconds : {-8898232448.502028, -8898232448.5020285, 1e10 + 0.123456789, -63145526399.999999,
                           252423993599.99997, 123.4567891, -0.000001, -0.0000004, -5.25}) {
        std::string error;
        const std::optional<std::string> text = PropertyList::serialize(Value(Date{seconds}), &error);
        ASSERT_TRUE(text) << seconds << ": " << error;
        const std::optional<Value> back = PropertyList::parse(*text, &error);
        ASSERT_TRUE(back) << *text << ": " << error;
        // Texts are compared, not seconds: the parsed double may differ slightly from the
        // original, but writing it again must change nothing. Seventeen digits identify a double
        // exactly in the failure message.
        EXPECT_EQ(PropertyList::serialize(*back), text) << std::setprecision(17) << seconds;
    }
    // Before the reference date the fraction still counts forwards from the
    // whole second before it.
    EXPECT_EQ(PropertyList::parseISO8601("2000-12-31T23:59:54.75Z"), Date{-5.25});
    // -5.25 is six whole seconds before the reference date plus 0.75, hence 54.75. Cutting towards
    // zero would give second 55 and a negative fraction.
    EXPECT_EQ(PropertyList::iso8601Text(Date{-5.25}), "2000-12-31T23:59:54.75Z");
}

TEST_F(PropertyListTest, RefusesMalformedInputWithAReason) {
    struct Case {
        std::string text;
        std::string reason;
    };
    // Each reason is a fragment searched for in the full message. The integer out of range is one
    // above the 64-bit maximum, and AAE is malformed because base64 comes in groups of four
    // characters.
    const Case cases[] = {
        {"", "not well-formed"},
        {"<plist><string>open</plist>", "not well-formed"},
        {"<dict></dict>", "not a property list"},
        {wrap("<string>a</string><string>b</string>"), "exactly one value"},
        {wrap(""), "exactly one value"},
        {wrap("<dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer></dict>"), "repeats a key"},
        {manyKeys(1000, "k0"), "repeats a key"},
        {manyKeys(1000, "k999"), "repeats a key"},
        {wrap("<dict><key>a</key></dict>"), "key without a value"},
        {wrap("<dict><string>a</string><string>b</string></dict>"), "does not start with <key>"},
        {wrap("<array>text<true/></array>"), "stray text"},
        {wrap("<integer>12x</integer>"), "malformed <integer>"},
        {wrap("<integer>9223372036854775808</integer>"), "out of range"},
        {wrap("<integer></integer>"), "empty <integer>"},
        {wrap("<real>1.5.2</real>"), "malformed <real>"},
        {wrap("<data>AAE</data>"), "malformed base64"},
        {wrap("<data>A*==</data>"), "malformed base64"},
        {wrap("<date>yesterday</date>"), "malformed date"},
        {wrap("<true>x</true>"), "stray text inside <true>"},
        {wrap("<false><true/></false>"), "must be empty"},
        {wrap("<string><b/></string>"), "may hold only text"},
        {wrap("<key>a</key>"), "outside a dictionary"},
        {wrap("<set/>"), "unknown element"},
        // An entity from the document's own DTD is never expanded.
        {"<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e \"boo\">]><plist><string>&e;</string></plist>",
         "may hold only text"},
        // Nor is an external one fetched.
        {"<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
         "<plist><string>&e;</string></plist>",
         "may hold only text"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a message from an earlier one cannot satisfy the search.
        std::string error;
        EXPECT_FALSE(PropertyList::parse(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST_F(PropertyListTest, BoundsDepthAndSize) {
    std::string deep;
    for (int i = 0; i < 40; ++i) deep += "<array>";
    for (int i = 0; i < 40; ++i) deep += "</array>";
    std::string error;
    // The limits are size first, then depth. Forty nested arrays pass at depth 40 and fail at 39,
    // so the bound is inclusive and the plist element itself is not counted.
    EXPECT_TRUE(PropertyList::parse(wrap(deep), &error, {1 << 20, 40})) << error;
    EXPECT_FALSE(PropertyList::parse(wrap(deep), &error, {1 << 20, 39}));
    EXPECT_EQ(error, "the property list is nested too deeply");

    // Far deeper than any limit: refused, not a stack overflow.
    std::string abyss;
    // These arrays are never closed and the default limits apply. More than one reason for refusal
    // is possible, so the message is not checked.
    for (int i = 0; i < 100000; ++i) abyss += "<array>";
    EXPECT_FALSE(PropertyList::parse(wrap(abyss), &error));

    // The whole text is 185 characters against a limit of 64, while its depth is well within 8, so
    // only the size can be the reason.
    EXPECT_FALSE(PropertyList::parse(wrap("<string>" + std::string(100, 'x') + "</string>"), &error, {64, 8}));
    EXPECT_EQ(error, "the property list is too large");
}

TEST_F(PropertyListTest, WriterRefusesWhatAListCannotCarry) {
    struct Case {
        Value value;
        std::string reason;
    };
    // An empty Value and a null one have separate reasons. Among the dates, 9.2233720368547758e18
    // is 2^63, where converting a double to a 64-bit integer is undefined, so the range must be
    // checked before any conversion. NaN compares false with every bound, so a test for "too small
    // or too large" alone would let it through.
    const Case cases[] = {
        {Value(), "empty value"},
        {Array{Value::null()}, "null value"},
        {Dictionary{{"k", std::string("bell\x07")}}, "text that XML cannot carry"},
        {Dictionary{{std::string("\xff\xfe"), 1}}, "text that XML cannot carry"},
        {Date{1e15}, "outside the years"},
        // Dates records and stored values take, far outside any calendar.
        {Date{1e300}, "outside the years"},
        {Date{-1e300}, "outside the years"},
        {Date{9.2233720368547758e18}, "outside the years"},
        {Date{-9.2233720368547758e18}, "outside the years"},
        {Date{std::numeric_limits<double>::quiet_NaN()}, "outside the years"},
        {Date{std::numeric_limits<double>::infinity()}, "outside the years"},
        {Date{-std::numeric_limits<double>::infinity()}, "outside the years"},
        {Array{Date::fromUnixTime(-62167219200.0 - 0.5)}, "outside the years"},  // half a second before year 0
        {Array{Date::fromUnixTime(253402300800.0)}, "outside the years"},        // year 10000
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(PropertyList::serialize(c.value, &error)) << c.value.debugText();
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST_F(PropertyListTest, FilesAreReplacedWhole) {
    // A folder of its own, so that the count of entries below sees nothing but what writeFile
    // made.
    auto folder = tempDir().path() / "lists";
    std::filesystem::create_directories(folder);
    auto path = folder / "List.plist";
    std::string error;
    ASSERT_TRUE(PropertyList::writeFile(path, Dictionary{{"a", 1}}, &error)) << error;
    ASSERT_TRUE(PropertyList::writeFile(path, Dictionary{{"b", 2}}, &error)) << error;
    auto back = PropertyList::readFile(path, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, Value(Dictionary{{"b", 2}}));
    // No temporary file is left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 1);

    // The parent folder is not created on demand: the write already fails at its temporary file.
    EXPECT_FALSE(PropertyList::writeFile(tempDir().path() / "missing" / "x.plist", Value(1), &error));
    EXPECT_NE(error.find("cannot create a temporary file"), std::string::npos);
    EXPECT_FALSE(PropertyList::readFile(tempDir().path() / "absent.plist", &error));
}

}  // namespace

/*
 * Pins down how Value, a type that can hold one of several kinds of data, is read and compared,
 * and how Dictionary stores such values by string key. Reads convert between integers and reals
 * and from a boolean to an integer, but not between numbers and strings. Dictionary order shows in
 * keys() but not in equality. The large test drives a dictionary and a plain vector through the
 * same steps, so a step added to one must be made on the other too.
 */
#include "Base/Value.h"
#include "Testing/TestEnvironment.h"

#include <limits>

namespace {

using namespace base;
using ValueTest = testing_support::KRTest;

TEST_F(ValueTest, NothingAndNullAreDistinctButBothAbsent) {
    EXPECT_TRUE(Value().isNone());
    EXPECT_TRUE(Value::null().isNull());
    EXPECT_FALSE(Value() == Value::null());
    EXPECT_TRUE(Value().isAbsent());
    EXPECT_TRUE(Value::null().isAbsent());
    // An empty string is a value of its own, not an absent one.
    EXPECT_FALSE(Value("").isAbsent());
}

TEST_F(ValueTest, TypedReadsRefuseOtherTypes) {
    Value s("12");
    // Text that looks like a number is not parsed by a typed read.
    EXPECT_FALSE(s.asInteger());
    EXPECT_FALSE(s.asBoolean());
    EXPECT_EQ(*s.asString(), "12");
    EXPECT_EQ(Value(int64_t(7)).asReal(), 7.0);
    EXPECT_EQ(Value(true).asInteger(), 1);
    EXPECT_FALSE(Value(1.0).asString());
}

TEST_F(ValueTest, RealsReadAsIntegersOnlyWithinRange) {
    struct Case {
        double real;
        std::optional<int64_t> integer;
    };
    const Case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {-9223372036854775808.0, INT64_MIN},    // -2^63 itself fits
        {9223372036854775808.0, std::nullopt},  // 2^63 does not
        {1e300, std::nullopt},
        {-1e300, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt},
    };
    // Fractions are cut toward zero, so -2.9 gives -2 rather than -3. The range is lopsided:
    // INT64_MAX is 2^63 - 1, so 2^63 is one too large while -2^63 still fits.
    for (const Case& c : cases) EXPECT_EQ(Value(c.real).asInteger(), c.integer) << c.real;
    EXPECT_EQ(Value(1e300).intOr(7), 7);
}

TEST_F(ValueTest, NumbersCompareByValueAndHashAlike) {
    EXPECT_EQ(Value(3), Value(3.0));
    // Values that compare equal must hash equal, or a hashed container would miss 3 when asked for
    // 3.0.
    EXPECT_EQ(Value(3).hash(), Value(3.0).hash());
    EXPECT_NE(Value(3), Value("3"));
}

TEST_F(ValueTest, DictionariesKeepInsertionOrderAndCompareWithoutIt) {
    Dictionary a{{"b", 1}, {"a", 2}};
    a.set("c", 3);
    a.set("b", 4);  // replaces in place
    // The key b keeps its first place although its value went from 1 to 4.
    EXPECT_EQ(a.keys(), (std::vector<std::string>{"b", "a", "c"}));
    Dictionary b{{"c", 3}, {"a", 2}, {"b", 4}};
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a.remove("a"));
    EXPECT_FALSE(a.remove("a"));
    EXPECT_TRUE(a.get("a").isNone());
    Value nested(Dictionary{{"list", Array{1, "two", Value::null()}}});
    EXPECT_EQ(nested.debugText(), "{list = (1, \"two\", <null>)}");
}

TEST_F(ValueTest, LargeDictionariesKeepOrderReplacementAndRemovalRules) {
    // Enough keys to pass any size where a dictionary changes how it finds
    // them, checked against a plain list after every step.
    Dictionary d;
    std::vector<std::pair<std::string, int>> expected;
    // A failed ASSERT leaves only this lambda, so the test goes on to its later steps; the step
    // name tells which check failed.
    auto check = [&](const Dictionary& dict, const char* step) {
        ASSERT_EQ(dict.size(), expected.size()) << step;
        std::vector<std::string> keys;
        for (const auto& [k, v] : expected) {
            keys.push_back(k);
            ASSERT_TRUE(dict.find(k)) << step << " " << k;
            EXPECT_EQ(dict.get(k), Value(v)) << step << " " << k;
        }
        EXPECT_EQ(dict.keys(), keys) << step;
        EXPECT_FALSE(dict.contains("absent")) << step;
    };
    for (int i = 0; i < 100; ++i) {
        d.set("k" + std::to_string(i), i);
        expected.emplace_back("k" + std::to_string(i), i);
    }
    check(d, "filled");
    // Setting a present key replaces its value in place.
    d.set("k3", -3);
    d.set("k70", -70);
    expected[3].second = -3;
    expected[70].second = -70;
    check(d, "replaced");
    // Removing moves the later keys down; they are still found, and a key
    // set again goes to the end.
    for (int i : {0, 50, 99, 51, 17}) EXPECT_TRUE(d.remove("k" + std::to_string(i))) << i;
    EXPECT_FALSE(d.remove("k50"));
    // The vector drops the same five keys; erase_if keeps the rest in order, as the dictionary
    // must.
    std::erase_if(expected, [](const auto& e) {
        return e.first == "k0" || e.first == "k50" || e.first == "k99" || e.first == "k51" || e.first == "k17";
    });
    d.set("k50", 500);
    expected.emplace_back("k50", 500);
    check(d, "removed");

    // Copies are independent of each other.
    Dictionary copy = d;
    copy.set("k1", 1000);
    copy.remove("k2");
    check(d, "after changing a copy");
    Dictionary assigned;
    assigned = copy;
    EXPECT_EQ(assigned, copy);
    EXPECT_NE(assigned, d);
    EXPECT_EQ(assigned.get("k1"), Value(1000));
    EXPECT_FALSE(assigned.contains("k2"));
    Dictionary moved = std::move(copy);
    EXPECT_EQ(moved, assigned);

    // Shrinking back to a few keys keeps every rule.
    for (size_t i = expected.size(); i > 3; --i) {
        // Removes from the front until three entries remain: k97, k98 and k50, which was set again
        // last. That is why back() below is the entry for k50.
        EXPECT_TRUE(d.remove(expected.front().first));
        expected.erase(expected.begin());
    }
    check(d, "shrunk");
    d.set("k50", 5);
    expected.back().second = 5;
    check(d, "shrunk and replaced");
    EXPECT_EQ(Dictionary(d), d);
}

}  // namespace

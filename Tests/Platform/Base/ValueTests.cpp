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
    EXPECT_FALSE(Value("").isAbsent());
}

TEST_F(ValueTest, TypedReadsRefuseOtherTypes) {
    Value s("12");
    EXPECT_FALSE(s.asInteger());
    EXPECT_FALSE(s.asBoolean());
    EXPECT_EQ(*s.asString(), "12");
    EXPECT_EQ(Value(int64_t(7)).asReal(), 7.0);
    EXPECT_EQ(Value(true).asInteger(), 1);
    EXPECT_FALSE(Value(1.0).asString());
}

TEST_F(ValueTest, RealsReadAsIntegersOnlyWithinRange) {
    struct Case { double real; std::optional<int64_t> integer; };
    const Case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {-9223372036854775808.0, INT64_MIN},  // -2^63 itself fits
        {9223372036854775808.0, std::nullopt},  // 2^63 does not
        {1e300, std::nullopt},
        {-1e300, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Value(c.real).asInteger(), c.integer) << c.real;
    EXPECT_EQ(Value(1e300).intOr(7), 7);
}

TEST_F(ValueTest, NumbersCompareByValueAndHashAlike) {
    EXPECT_EQ(Value(3), Value(3.0));
    EXPECT_EQ(Value(3).hash(), Value(3.0).hash());
    EXPECT_NE(Value(3), Value("3"));
}

TEST_F(ValueTest, DictionariesKeepInsertionOrderAndCompareWithoutIt) {
    Dictionary a{{"b", 1}, {"a", 2}};
    a.set("c", 3);
    a.set("b", 4);  // replaces in place
    EXPECT_EQ(a.keys(), (std::vector<std::string>{"b", "a", "c"}));
    Dictionary b{{"c", 3}, {"a", 2}, {"b", 4}};
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a.remove("a"));
    EXPECT_FALSE(a.remove("a"));
    EXPECT_TRUE(a.get("a").isNone());
    Value nested(Dictionary{{"list", Array{1, "two", Value::null()}}});
    EXPECT_EQ(nested.debugText(), "{list = (1, \"two\", <null>)}");
}

}  // namespace

// Ordering strings and dictionaries: counts first, then the receiver's keys
// in its own order.

#include "Categories/Value+KRCompare.h"

#include <gtest/gtest.h>

namespace {

using base::Dictionary;
using base::Value;

TEST(KRCompareTests, StringsAndDictionariesOrderByTheirRules) {
    struct Case {
        const char* what;
        Value receiver, other;
        // Compared for equality, so the result has to be exactly -1, 0 or 1; the right sign alone
        // is not enough.
        int expected;
    };
    // Three rows separate rules that are easily confused. "b" against "B" gives 1 because the byte
    // 0x62 is above 0x42. In "receiver's key order" the receiver's first key is b, and "a" before
    // "z" gives -1; starting from key a would compare "z" with "a" and give 1. The numbers 10 and
    // 2.5 give 1, while as text "10" would sort first.
    const Case cases[] = {
        {"strings", Value("x"), Value("y"), -1},
        {"equal strings", Value("x"), Value("x"), 0},
        {"strings by bytes", Value("b"), Value("B"), 1},
        {"one value differs", Value(Dictionary{{"a", "x"}}), Value(Dictionary{{"a", "y"}}), -1},
        {"fewer entries", Value(Dictionary{{"a", "x"}}), Value(Dictionary{{"a", "x"}, {"b", "y"}}), -1},
        {"more entries", Value(Dictionary{{"a", "x"}, {"b", "y"}}), Value(Dictionary{{"a", "x"}}), 1},
        {"empty dictionaries", Value(Dictionary{}), Value(Dictionary{}), 0},
        {"equal dictionaries in another order", Value(Dictionary{{"a", "x"}, {"b", "y"}}),
         Value(Dictionary{{"b", "y"}, {"a", "x"}}), 0},
        // The receiver's first key decides before its second.
        {"receiver's key order", Value(Dictionary{{"b", "a"}, {"a", "z"}}), Value(Dictionary{{"a", "a"}, {"b", "z"}}),
         -1},
        {"key missing in the other", Value(Dictionary{{"a", "x"}}), Value(Dictionary{{"b", "x"}}), 1},
        {"nested", Value(Dictionary{{"a", Dictionary{{"k", "1"}}}}), Value(Dictionary{{"a", Dictionary{{"k", "2"}}}}),
         -1},
        {"numbers by value", Value(int64_t(10)), Value(2.5), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(KRCompare::krCompare(c.receiver, c.other), c.expected) << c.what;
}

}  // namespace

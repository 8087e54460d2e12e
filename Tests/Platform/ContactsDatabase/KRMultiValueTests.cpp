/*
 * Checks the ordered list of labelled values behind properties such as phones, above all its entry
 * identifiers. An identifier stays with its entry when the value or label is replaced, is unique
 * within the list, and is not reused after a removal, even in a copy. Each test builds a mutable
 * list through make() and works on it or on copies of it. Bad types and positions are turned down
 * without effect, while a write to an immutable copy is an assertion failure.
 */
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"

#include "Testing/TestEnvironment.h"

#include <algorithm>
#include <climits>
#include <cstdint>

using base::Ref;
using base::Value;

namespace {

class KRMultiValueTest : public testing_support::KRTest {
protected:
    // The list holds strings, which is why an integer value is refused further down.
    Ref<KRMultiValue> make() { return KRMultiValueCreateMutable(kKRMultiStringPropertyType); }
};

TEST_F(KRMultiValueTest, InsertKeepsCallerIdentifiersAndRenumbersOnlyNewOnesAndCollisions) {
    struct Case {
        const char* name;
        std::vector<KRMultiValueIdentifier> wanted;
        std::vector<KRMultiValueIdentifier> expected;
    };
    // In the wanted column -1 asks for a new identifier and any other number is the caller's own.
    // For {5, -1}, 5 is kept and the new one is 6; for {-1, -1, 0}, the first two get 0 and 1, so
    // the wanted 0 is taken and becomes 2. With INT32_MAX in use, counting up would overflow, so
    // the search starts again from the bottom: 0, 1, then 2 for the repeated INT32_MAX.
    const Case cases[] = {
        {"all new", {-1, -1, -1}, {0, 1, 2}},
        {"caller identifiers kept", {7, 3, 12}, {7, 3, 12}},
        {"new after kept takes the next free", {5, -1}, {5, 6}},
        {"collision gets a new identifier", {4, 4}, {4, 5}},
        {"collision after new entries", {-1, -1, 0}, {0, 1, 2}},
        // Nothing lies above the largest identifier: new ones take the lowest free.
        {"kept identifiers at the top of the range",
         {INT32_MAX, INT32_MAX - 1, -1, -1, INT32_MAX},
         {INT32_MAX, INT32_MAX - 1, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<KRMultiValue> mv = make();
        std::vector<KRMultiValueIdentifier> got;
        for (size_t i = 0; i < c.wanted.size(); ++i) {
            // Works in both directions: it carries the wanted identifier in and the one really
            // given out, so it has to be a fresh variable for each entry.
            KRMultiValueIdentifier id = c.wanted[i];
            ASSERT_TRUE(KRMultiValueInsertAndCreateIdentifier(mv.ptr(), Value("v"), kKRHomeLabel, KRIndex(i), &id));
            got.push_back(id);
        }
        EXPECT_EQ(got, c.expected);
        // Looks again after the last insertion, because a later collision must renumber the new
        // entry and leave the earlier ones alone.
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(KRMultiValueGetIdentifierAtIndex(mv.ptr(), KRIndex(i)), got[i]);
        // A copy hands out identifiers none of the entries has.
        Ref<KRMultiValue> copy = KRMultiValueCreateMutableCopy(mv.ptr());
        // Starts below the valid range, so the check that follows also fails if no identifier was
        // written.
        KRMultiValueIdentifier added = -1;
        ASSERT_TRUE(KRMultiValueAddValueAndLabel(copy.ptr(), Value("w"), std::nullopt, &added));
        EXPECT_GE(added, 0);
        EXPECT_EQ(std::count(got.begin(), got.end(), added), 0) << added;
    }
}

// The removed entry has the highest identifier: a is 0 and b is 1. Taking the largest remaining
// number plus one would give 1 again, so the list must remember what it has handed out, and both
// the immutable and the mutable copy must carry that along.
TEST_F(KRMultiValueTest, IdentifierOfARemovedEntryIsNotHandedOutAgainEvenThroughCopies) {
    Ref<KRMultiValue> mv = make();
    KRMultiValueIdentifier a, b;
    KRMultiValueAddValueAndLabel(mv.ptr(), Value("a"), std::nullopt, &a);
    KRMultiValueAddValueAndLabel(mv.ptr(), Value("b"), std::nullopt, &b);
    ASSERT_TRUE(KRMultiValueRemoveValueAndLabelAtIndex(mv.ptr(), 1));
    Ref<KRMultiValue> frozen = KRMultiValueCreateCopy(mv.ptr());
    Ref<KRMultiValue> again = KRMultiValueCreateMutableCopy(frozen.ptr());
    KRMultiValueIdentifier c;
    KRMultiValueAddValueAndLabel(again.ptr(), Value("c"), std::nullopt, &c);
    EXPECT_NE(c, b);
    EXPECT_EQ(KRMultiValueGetIdentifierAtIndex(again.ptr(), 0), a);
}

TEST_F(KRMultiValueTest, ReadsWritesAndNoLabel) {
    Ref<KRMultiValue> mv = make();
    KRMultiValueIdentifier id;
    ASSERT_TRUE(KRMultiValueAddValueAndLabel(mv.ptr(), Value("555"), std::nullopt, &id));
    // The identifier pointer may be null when the caller does not need the number.
    ASSERT_TRUE(KRMultiValueAddValueAndLabel(mv.ptr(), Value("777"), kKRWorkLabel, nullptr));
    EXPECT_EQ(KRMultiValueGetCount(mv.ptr()), 2);
    EXPECT_EQ(KRMultiValueCopyLabelAtIndex(mv.ptr(), 0), std::nullopt);
    EXPECT_EQ(KRMultiValueCopyLabelAtIndex(mv.ptr(), 1), std::string(kKRWorkLabel));
    EXPECT_EQ(KRMultiValueGetIndexForIdentifier(mv.ptr(), id), 0);
    // -1 means not found, which cannot be mistaken for a position.
    EXPECT_EQ(KRMultiValueGetIndexForIdentifier(mv.ptr(), 99), -1);

    ASSERT_TRUE(KRMultiValueReplaceValueAtIndex(mv.ptr(), Value("556"), 0));
    ASSERT_TRUE(KRMultiValueReplaceLabelAtIndex(mv.ptr(), kKRHomeLabel, 0));
    EXPECT_EQ(KRMultiValueCopyValueAtIndex(mv.ptr(), 0), Value("556"));
    EXPECT_EQ(KRMultiValueGetIdentifierAtIndex(mv.ptr(), 0), id) << "replacing keeps the identifier";

    // Wrong types and indices change nothing.
    EXPECT_FALSE(KRMultiValueAddValueAndLabel(mv.ptr(), Value(int64_t(5)), std::nullopt, nullptr));
    // With two entries, positions 0 to 2 are valid for an insertion, 2 being the end; for a
    // replacement only 0 and 1 are, so 2 fails on the next line.
    EXPECT_FALSE(KRMultiValueInsertValueAndLabelAtIndex(mv.ptr(), Value("x"), std::nullopt, 3, nullptr));
    EXPECT_FALSE(KRMultiValueReplaceValueAtIndex(mv.ptr(), Value("x"), 2));
    EXPECT_FALSE(KRMultiValueRemoveValueAndLabelAtIndex(mv.ptr(), -1));
    EXPECT_EQ(KRMultiValueGetCount(mv.ptr()), 2);
    // A read past the end gives an empty value instead of failing, so callers can test for it with
    // isNone.
    EXPECT_TRUE(KRMultiValueCopyValueAtIndex(mv.ptr(), 5).isNone());
}

TEST_F(KRMultiValueTest, ImmutableCopyIsItselfAndRefusesWrites) {
    Ref<KRMultiValue> mv = make();
    KRMultiValueAddValueAndLabel(mv.ptr(), Value("a"), std::nullopt, nullptr);
    Ref<KRMultiValue> frozen = KRMultiValueCreateCopy(mv.ptr());
    Ref<KRMultiValue> same = KRMultiValueCreateCopy(frozen.ptr());
    // Nothing can change an immutable list, so copying it may simply return the same object.
    EXPECT_EQ(frozen.ptr(), same.ptr());
    EXPECT_ASSERTION(KRMultiValueAddValueAndLabel(frozen.ptr(), Value("b"), std::nullopt, nullptr),
                     "mutating an immutable multi-value");
    // Changes the source only after the copy was made, which would show up in the count if the two
    // shared their entries.
    KRMultiValueAddValueAndLabel(mv.ptr(), Value("b"), std::nullopt, nullptr);
    EXPECT_EQ(KRMultiValueGetCount(frozen.ptr()), 1) << "the copy does not follow the original";
}

}  // namespace

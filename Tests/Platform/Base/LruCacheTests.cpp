/*
 * Checks the order in which a small cache drops entries and that missing values are made on
 * demand. Both lookups and insertions move an entry to the recent end.
 */
#include "Base/LruCache.h"

#include "Testing/TestEnvironment.h"

#include <string>

namespace {

using Kept = base::LruCache<std::string, int>;

class LruCacheTests : public testing_support::KRTest {};

TEST_F(LruCacheTests, TheLeastRecentlyUsedEntryGoesFirst) {
    Kept kept(3);
    kept.insert("a", 1);
    kept.insert("b", 2);
    kept.insert("c", 3);
    EXPECT_EQ(kept.find("a"), 1);  // "b" is now the oldest
    kept.insert("d", 4);
    EXPECT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept.find("b"), std::nullopt);
    EXPECT_EQ(kept.find("c"), 3);
    // From oldest to newest the order is now a, d, c; this insertion makes it d, c, a, so "e"
    // pushes out "d".
    kept.insert("a", 10);  // a new value for a kept key replaces it and counts as a use
    kept.insert("e", 5);
    EXPECT_EQ(kept.find("d"), std::nullopt);
    EXPECT_EQ(kept.find("a"), 10);
    EXPECT_EQ(kept.find("c"), 3);
    EXPECT_EQ(kept.find("e"), 5);
    kept.clear();
    EXPECT_EQ(kept.size(), 0u);
    EXPECT_EQ(kept.find("a"), std::nullopt);
}

TEST_F(LruCacheTests, AValueIsMadeOnlyWhenItIsNotKept) {
    Kept kept(2);
    int made = 0;
    auto length = [&](const std::string& key) {
        return kept.valueForKey(key, [&] {
            ++made;
            return int(key.size());
        });
    };
    EXPECT_EQ(length("one"), 3);
    EXPECT_EQ(length("three"), 5);
    EXPECT_EQ(length("one"), 3);
    EXPECT_EQ(made, 2);
    // "one" was used last, so "three" goes. Making "three" again is the fourth call, after one,
    // three and sixteen.
    EXPECT_EQ(length("sixteen"), 7);  // pushes "three" out
    EXPECT_EQ(length("three"), 5);
    EXPECT_EQ(made, 4);
}

}  // namespace

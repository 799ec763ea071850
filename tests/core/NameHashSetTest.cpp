#include "db/NameHashSet.h"

#include <gtest/gtest.h>

// The set grows past its first room, keeps the hash 0 (its empty mark) apart from the others
// only as far as a "maybe" allows, and forgets everything on Clear.
TEST(NameHashSet, GrowsAndAnswersForEveryHash) {
    NameHashSet set;
    EXPECT_FALSE(set.Contains(0));
    for (std::uint64_t hash = 0; hash < 5000; ++hash) {
        set.Insert(hash * 0x9E3779B97F4A7C15ull);
    }
    for (std::uint64_t hash = 0; hash < 5000; ++hash) {
        ASSERT_TRUE(set.Contains(hash * 0x9E3779B97F4A7C15ull)) << hash;
    }
    EXPECT_FALSE(set.Contains(5001 * 0x9E3779B97F4A7C15ull));
    set.Clear();
    EXPECT_FALSE(set.Contains(0x9E3779B97F4A7C15ull));
    set.Insert(7);
    EXPECT_TRUE(set.Contains(7));
}

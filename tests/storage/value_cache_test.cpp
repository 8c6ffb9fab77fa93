// The memory cache's cost accounting and eviction.

#include <gtest/gtest.h>

#include "storage/value_cache.h"

namespace zol::storage {
namespace {

// Fills caches with small limits and checks the cost and the survivors after each step. Cost
// counts UTF-16 units rather than bytes, and a successful get counts as use.
TEST(ValueCacheTest, CostsUtf16UnitsAndEvictsLeastRecentlyUsedPastTheLimit) {
  ValueCache cache(10);
  cache.put("a", "aaaa");
  cache.put("b", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80");  // two emoji: four units
  EXPECT_EQ(cache.totalCost(), 8u);

  ASSERT_TRUE(cache.get("a"));  // "b" is now the least recently used
  // 4 + 4 + 3 = 11 passes the limit of 10, so "b" goes and 4 + 3 = 7 remain.
  cache.put("c", "ccc");
  EXPECT_FALSE(cache.get("b"));
  EXPECT_EQ(cache.get("a"), "aaaa");
  EXPECT_EQ(cache.get("c"), "ccc");
  EXPECT_EQ(cache.totalCost(), 7u);
}

TEST(ValueCacheTest, ReplacingAndRemovingKeepTheCostRight) {
  ValueCache cache(100);
  cache.put("a", "12345");
  // The old cost of 5 is taken off before the new 2 is added.
  cache.put("a", "12");
  EXPECT_EQ(cache.totalCost(), 2u);
  cache.remove("a");
  cache.remove("never");
  EXPECT_EQ(cache.totalCost(), 0u);
  EXPECT_EQ(cache.count(), 0u);
}

TEST(ValueCacheTest, AValueOverTheWholeLimitIsNotKeptAndEvictsNothing) {
  ValueCache cache(4);
  cache.put("small", "ab");
  cache.put("huge", "abcde");
  EXPECT_FALSE(cache.get("huge"));
  EXPECT_EQ(cache.get("small"), "ab");
}

TEST(ValueCacheTest, DefaultLimitIsTwoMebiUnits) {
  ValueCache cache;
  cache.put("exact", std::string(ValueCache::kDefaultCostLimit, 'x'));
  EXPECT_EQ(cache.totalCost(), 2'097'152u);
  // The cache is exactly full, so a single unit more evicts the big entry.
  cache.put("one more", "y");
  EXPECT_FALSE(cache.get("exact"));
}

}  // namespace
}  // namespace zol::storage

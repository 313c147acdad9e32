/*
 * Checks that a result holds either a value or an error message, and that checked indexing throws
 * instead of reading past a vector's end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "typeset/result.h"
#include "typeset/version.h"

using namespace typeset;

TEST(Result, CarriesValueOrMessage) {
    Result<int> good = 7;
    Result<int> bad = Error{"document: expected value at line 1 column 1"};
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 7);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "document: expected value at line 1 column 1");
    EXPECT_FALSE(engine_version().empty());
}

TEST(Result, CheckedIndexingThrowsInvariantError) {
    std::vector<int> v{1, 2};
    EXPECT_EQ(checked_at(v, 1, "lines"), 2);
    // Index 2 equals the size, so it is the first one out of range.
    EXPECT_THROW(checked_at(v, 2, "lines"), InvariantError);
}

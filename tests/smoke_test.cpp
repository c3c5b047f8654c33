/*
 * Checks that asking for the entry table fills one slot and leaves a reserved one null.
 */
#include <gtest/gtest.h>

#include "vswpg/vswpg.h"

TEST(Smoke, EntryTableFills) {
    VwRtns table{};
    VwGetRtns(&table, 19);
    EXPECT_NE(table.StreamOpen, nullptr);
    EXPECT_EQ(table.reserved15, nullptr);
}

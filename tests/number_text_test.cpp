// Numbers as the SVG and PDF writers write them: at most two decimals, no trailing zeros, the
// short ways for whole numbers and halves giving the same digits as the long one.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "convert/pixels/number_text.h"

namespace {

TEST(NumberText, ShortAndLongWaysWriteTheSameDigits) {
    struct Case {
        double value;
        const char *text;
    };
    const Case cases[] = {
        {0, "0"},       {-0.0, "0"},        {2, "2"},          {-7, "-7"},        {0.5, "0.5"},
        {-0.5, "-0.5"}, {-1.5, "-1.5"},     {8.5, "8.5"},      {1.25, "1.25"},    {-0.004, "0"},
        {0.105, "0.11"}, {19.2, "19.2"},    {1e9, "1000000000"}, {-2.5e9, "-2500000000"},
        // Where the digits come from the table of pairs, and where they stop to.
        {9.5, "9.5"},   {10, "10"},         {99.5, "99.5"},    {100, "100"},      {-1009, "-1009"},
        {9999.5, "9999.5"}, {10000, "10000"}, {-10000.5, "-10000.5"}, {1234.56, "1234.56"},
        {999999999.5, "999999999.5"},
        {std::numeric_limits<double>::quiet_NaN(), "0"}, {INFINITY, "0"},
    };
    for (const Case &c : cases) EXPECT_EQ(vswpgconv::NumberText(c.value), c.text) << c.value;
    std::string factor;
    vswpgconv::AppendFactor(factor, 0.0213333333);
    EXPECT_EQ(factor, "0.021333");
}

}  // namespace

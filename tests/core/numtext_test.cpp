#include "core/numtext.h"

#include <gtest/gtest.h>

using namespace tez;

TEST(NumText, RoundEvenSmoke) {
    EXPECT_EQ(RoundEven(2.5), 2);
    EXPECT_EQ(RoundEven(3.5), 4);
    EXPECT_EQ(FormatNumber(1.005, "##0.00"), "1.01");
}

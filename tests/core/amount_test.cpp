// Amount's range test, its text forms, and the value of an operand's number text.
#include "core/amount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

namespace tallimo {
namespace {

// Checks, mostly with tables of counts and wanted results, how an Amount is written as text and
// judged whole or in range, and how an operand's text becomes a double. An Amount holds
// ten-thousandths in a 64-bit count, so 10000 is 1 and 125000 is 12.50. The tables lean on the
// edges: halves, small negatives, and the ends of the range and of the integer type.
constexpr Amount Counts(std::int64_t n) { return Amount{n}; }
constexpr std::int64_t kTrillion = 1'000'000'000'000LL;

// A whole amount ends in three blanks where others have the point and two decimals, so the digits
// line up. Other counts are rounded to hundredths: 23450 is 2.345 and gives 2.35, 23449 gives
// 2.34. 120001 is not whole, so it shows "12.00" rather than blanks, and -40 (-0.004) rounds to
// nothing and loses its sign.
TEST(FormatAmount, WholeAndFractionalPatterns) {
    struct {
        std::int64_t count;
        const char* want;
    } cases[] = {
        {0, "0   "},
        {12340000, "1234   "},
        {-50000, "-5   "},
        {-70000, "-7   "},
        {1000000, "100   "},
        {125000, "12.50"},
        {5000, "0.50"},
        {500, "0.05"},
        {-2500, "-0.25"},
        {12345678900, "1234567.89"},
        {(kTrillion - 1) * 10000, "999999999999   "},
        {-(kTrillion - 1) * 10000, "-999999999999   "},
        {kTrillion * 10000 - 100, "999999999999.99"},
        {-(kTrillion * 10000 - 100), "-999999999999.99"},
        // Third and fourth decimals from an edited data file: halves away from zero.
        {120001, "12.00"},
        {23450, "2.35"},
        {-23450, "-2.35"},
        {23449, "2.34"},
        {-23449, "-2.34"},
        {9950, "1.00"},
        {-9950, "-1.00"},
        {-40, "0.00"},
        {-50, "-0.01"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.count);
        EXPECT_EQ(FormatAmount(Counts(tc.count)), tc.want);
    }
}

// The longest text is a sign, twelve digits, the point and two decimals: 1 + 12 + 1 + 2 = 16, the
// width of BlankAns. The fixed seed makes a failure repeatable.
TEST(FormatAmount, NoHundredthsAmountInRangeExceedsSixteenCharacters) {
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::int64_t> hundredths(-(kTrillion * 100 - 1),
                                                           kTrillion * 100 - 1);
    for (int n = 0; n < 20000; ++n) {
        Amount x = Counts(hundredths(rng) * 100);
        SCOPED_TRACE(x.Count);
        ASSERT_LE(FormatAmount(x).size(), 16u);
    }
}

// Nothing is rounded here: up to four decimals are kept and trailing zeros dropped, so 100010
// gives 10.001. The smallest 64-bit count is listed because its magnitude does not fit the type,
// so code that simply negates it would overflow.
TEST(AmountText, ShortestDecimalText) {
    struct {
        std::int64_t count;
        const char* want;
    } cases[] = {
        {0, "0"},
        {120000, "12"},
        {-30000, "-3"},
        {125000, "12.5"},
        {123000, "12.3"},
        {2500, "0.25"},
        {-500, "-0.05"},
        {-1000, "-0.1"},
        {1000000, "100"},
        {1, "0.0001"},
        {100010, "10.001"},
        {12345678901, "1234567.8901"},
        {-(kTrillion * 10000 - 1), "-999999999999.9999"},
        {std::numeric_limits<std::int64_t>::min(), "-922337203685477.5808"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.count);
        EXPECT_EQ(AmountText(Counts(tc.count)), tc.want);
    }
}

TEST(IsWhole, OnlyMultiplesOfTenThousand) {
    struct {
        std::int64_t count;
        bool want;
    } cases[] = {
        {0, true},   {-30000, true}, {10000 * kTrillion, true}, {125000, false}, {120001, false},
        {-1, false}, {-9999, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.count);
        EXPECT_EQ(IsWhole(Counts(tc.count)), tc.want);
    }
}

// Both ends are excluded: a count of 10000 * kTrillion is out, one less in magnitude is in.
TEST(InRange, StrictlyBelowOneTrillionInMagnitude) {
    struct {
        std::int64_t count;
        bool want;
    } cases[] = {
        {0, true},
        {kTrillion * 10000 - 100, true},
        {-(kTrillion * 10000 - 1), true},
        {kTrillion * 10000, false},
        {-kTrillion * 10000, false},
        {std::numeric_limits<std::int64_t>::max(), false},
        {std::numeric_limits<std::int64_t>::min(), false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.count);
        EXPECT_EQ(InRange(Counts(tc.count)), tc.want);
    }
}

constexpr Amount Hundredths(std::int64_t cents) { return Amount{cents * 100}; }

// Unlike FormatAmount, a whole amount keeps its ".00". Rounding may carry into a thirteenth digit:
// 999999999999.9999 is in range, yet its text is 1000000000000.00.
TEST(TwoDecimals, WholeAndFractionalAmounts) {
    struct {
        Amount X;
        const char* Want;
    } cases[] = {
        {Hundredths(1250), "12.50"},
        {Hundredths(1500), "15.00"},
        {Hundredths(-5), "-0.05"},
        {Hundredths(-300), "-3.00"},
        {Amount{}, "0.00"},
        {Amount{-40}, "0.00"},  // -0.004: no sign on what rounds to nothing
        {Amount{125}, "0.01"},  // 0.0125: halves away from zero
        {Amount{-125}, "-0.01"},
        {Amount{123456}, "12.35"},  // 12.3456
        {Hundredths(99999999999999), "999999999999.99"},
        {Amount{9999999999999999}, "1000000000000.00"},  // 999999999999.9999
        {Amount{-1000000000000LL * 10000 + 10000}, "-999999999999.00"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Want);
        EXPECT_EQ(TwoDecimals(k.X), k.Want);
    }
}

TEST(BlankAns, SixteenBlanks) { EXPECT_EQ(BlankAns(), std::string(16, ' ')); }

// Leading zeros cost no precision, and a point may stand first or last. Above 2^53 =
// 9007199254740992 doubles are 2 apart, so a number ending in 993 lies halfway between 992 and 994
// and goes to 992, while 995 goes up to 996.
TEST(OperandValue, CorrectlyRoundedDecimal) {
    struct {
        const char* text;
        double want;
    } cases[] = {
        {"007", 7},
        {"5.", 5},
        {".5", 0.5},
        {"0", 0},
        {"1.005", 1.005},
        {"0.125", 0.125},
        {"000000000000000000.1", 0.1},
        {".0000000000000000001", 1e-19},
        {"12345678901234567890", 12345678901234567890.0},
        {"99999999999999999999", 1e20},
        // Halfway between two doubles: to even.
        {"9007199254740993", 9007199254740992.0},
        {"9007199254740995", 9007199254740996.0},
        {"9007199254740993.", 9007199254740992.0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.text);
        std::optional<double> v = OperandValue(tc.text);
        // Reading an empty optional below would be undefined, so this one has to stop the test.
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v, tc.want);
    }
}

// A point without digits yields no value rather than 0.
TEST(OperandValue, PointAloneHasNoValue) { EXPECT_FALSE(OperandValue(".").has_value()); }

}  // namespace
}  // namespace tallimo

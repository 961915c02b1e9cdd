// Amount, the calculator's exact money type, with its range limit and its text forms.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallimo {

// A signed count of ten-thousandths: 12.5 is held as 125000. Sums of up to a hundred
// in-range amounts stay far inside the 64-bit range, so addition never overflows.
struct Amount {
    std::int64_t Count = 0;

    friend constexpr Amount operator+(Amount a, Amount b) { return Amount{a.Count + b.Count}; }
    friend constexpr Amount operator-(Amount a, Amount b) { return Amount{a.Count - b.Count}; }
    friend constexpr bool operator==(Amount, Amount) = default;
    friend constexpr auto operator<=>(Amount, Amount) = default;
};

inline constexpr std::int64_t kAmountScale = 10000;  // counts per unit
// Every amount the calculator keeps has magnitude strictly below 10^12.
inline constexpr Amount kAmountLimit{1'000'000'000'000LL * kAmountScale};

// True when -10^12 < x < 10^12.
bool InRange(Amount x);

// True when x has no fractional part (its count is a multiple of 10000).
bool IsWhole(Amount x);

// The caption form of the right-aligned answer column: "1234   " for whole amounts,
// "12.50" otherwise (rounded to two decimals, halves away from zero).
std::string FormatAmount(Amount x);

// The shortest decimal text: "12.5", "-3", "0", "1234567.8901".
std::string AmountText(Amount x);

// Every amount with exactly two decimals, as it is printed and spoken: "12.50", "-3.00",
// "0.00"; rounded as FormatAmount rounds.
std::string TwoDecimals(Amount x);

// Sixteen blanks: the caption of an answer label that shows no amount.
std::string BlankAns();

// The double that a number text of the edited line denotes, correctly rounded; no value
// when the text holds no digit (the point alone).
std::optional<double> OperandValue(std::string_view text);

}  // namespace tallimo

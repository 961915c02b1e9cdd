// Amount's range test, its text forms, and the value of an operand's number text.
#include "core/amount.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstdint>

#include "core/alphabet.h"

namespace tallimo {

namespace {

// The magnitude of a count as unsigned, so that even the type's most negative value is safe.
std::uint64_t Magnitude(std::int64_t count) {
    return count < 0 ? ~static_cast<std::uint64_t>(count) + 1 : static_cast<std::uint64_t>(count);
}

// Appends the decimal digits of v (at least one) to out.
void AppendDigits(std::string& out, std::uint64_t v) {
    std::array<char, 24> buf;
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    out.append(buf.data(), res.ptr);
}

}  // namespace

bool InRange(Amount x) { return -kAmountLimit.Count < x.Count && x.Count < kAmountLimit.Count; }

bool IsWhole(Amount x) { return x.Count % kAmountScale == 0; }

std::string FormatAmount(Amount x) {
    std::string out;
    std::uint64_t m = Magnitude(x.Count);
    if (IsWhole(x)) {
        if (x.Count < 0) out += '-';
        AppendDigits(out, m / kAmountScale);
        out += "   ";
        return out;
    }
    // Halves of a hundredth go away from zero; a magnitude that rounds to nothing shows
    // without a sign, as 0.00.
    std::uint64_t hundredths = (m + 50) / 100;
    if (x.Count < 0 && hundredths != 0) out += '-';
    AppendDigits(out, hundredths / 100);
    out += '.';
    out += static_cast<char>('0' + hundredths % 100 / 10);
    out += static_cast<char>('0' + hundredths % 10);
    return out;
}

std::string AmountText(Amount x) {
    std::string out;
    std::uint64_t m = Magnitude(x.Count);
    if (x.Count < 0) out += '-';
    AppendDigits(out, m / kAmountScale);
    std::uint64_t frac = m % kAmountScale;
    if (frac != 0) {
        out += '.';
        for (std::uint64_t unit = kAmountScale / 10; frac != 0; unit /= 10) {
            out += static_cast<char>('0' + frac / unit);
            frac %= unit;
        }
    }
    return out;
}

std::string TwoDecimals(Amount x) { return IsWhole(x) ? AmountText(x) + ".00" : FormatAmount(x); }

std::string BlankAns() { return std::string(16, ' '); }

std::optional<double> OperandValue(std::string_view text) {
    // The text is digits with at most one point. The converter takes the decimal forms of
    // strtod, where a point may stand at either end (".5", "5."), and refuses a text without a
    // digit, so the text is read as it stands, with nothing copied.
    assert(std::all_of(text.begin(), text.end(), [](char ch) { return IsDigit(ch) || ch == '.'; }));
    const char* last = text.data() + text.size();
    double value = 0;
    const auto res = std::from_chars(text.data(), last, value, std::chars_format::fixed);
    if (res.ec != std::errc{} || res.ptr != last) return std::nullopt;
    return value;
}

}  // namespace tallimo

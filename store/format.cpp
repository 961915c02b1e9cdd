// The data file's text: reading its lines into a loaded tape exactly, in ten-thousandths and
// single-precision rates, and writing a tape back in the same form.
#include "store/format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "core/alphabet.h"
#include "core/text.h"

namespace tallimo {

namespace {

constexpr const char* kLineEnd = "\r\n";
// Rates are held to the calculator's amount limit; it also keeps every conversion finite.
constexpr float kPercentLimit = 1e12f;

// ---- Lines and numbers ----------------------------------------------------------------------

// A plain decimal number: an optional "-", digits with at most one point anywhere among them,
// at least one digit. No plus sign, no exponent, no grouping.
struct Decimal {
    bool Negative = false;
    std::string_view Whole;     // digits before the point
    std::string_view Fraction;  // digits after it
};

bool AllDigits(std::string_view text) {
    for (char ch : text) {
        if (!IsDigit(ch)) return false;
    }
    return true;
}

std::optional<Decimal> ParseDecimal(std::string_view text) {
    Decimal d;
    if (!text.empty() && text.front() == '-') {
        d.Negative = true;
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    d.Whole = text.substr(0, point);
    if (point != std::string_view::npos) d.Fraction = text.substr(point + 1);
    if (!AllDigits(d.Whole) || !AllDigits(d.Fraction)) return std::nullopt;
    if (d.Whole.empty() && d.Fraction.empty()) return std::nullopt;
    return d;
}

std::string_view StripLeadingZeros(std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : digits.substr(first);
}

// The row count line: a whole number with blanks around it. Counts of more than four digits
// come back as 10000 or -10000, which are out of range all the same.
std::optional<int> ParseCount(std::string_view line) {
    const std::string_view text = TrimBlanks(line);
    if (text.find('.') != std::string_view::npos) return std::nullopt;  // not a whole number
    const auto d = ParseDecimal(text);
    if (!d) return std::nullopt;
    const std::string_view digits = StripLeadingZeros(d->Whole);
    int value = 10000;
    if (digits.size() <= 4) {
        value = 0;
        for (char ch : digits) value = value * 10 + (ch - '0');
    }
    return d->Negative ? -value : value;
}

// An amount line, read exactly in ten-thousandths with integer arithmetic. A fifth or later
// decimal that is not zero would be lost in the tape, and an amount of 10^12 or more breaks
// the tape's range: either makes the line unreadable rather than silently changed.
std::optional<Amount> ParseAmount(std::string_view line) {
    const auto d = ParseDecimal(TrimBlanks(line));
    if (!d) return std::nullopt;
    const std::string_view whole = StripLeadingZeros(d->Whole);
    if (whole.size() > 12) return std::nullopt;
    std::string_view fraction = d->Fraction;
    if (fraction.size() > 4) {
        if (fraction.find_first_not_of('0', 4) != std::string_view::npos) return std::nullopt;
        fraction = fraction.substr(0, 4);
    }
    std::int64_t count = 0;
    for (char ch : whole) count = count * 10 + (ch - '0');
    for (std::size_t i = 0; i < 4; ++i) {
        count = count * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    }
    const Amount amount{d->Negative ? -count : count};
    if (!InRange(amount)) return std::nullopt;
    return amount;
}

// A number text rounded to single precision; no value when it is not a plain decimal number
// or lies beyond what a float holds.
std::optional<float> ParseSingle(std::string_view text) {
    text = TrimBlanks(text);
    if (!ParseDecimal(text)) return std::nullopt;
    float value = 0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// ---- The rate -------------------------------------------------------------------------------

// The shortest decimal text that gives back the float, cut to seven significant digits when
// it needs more: trailing zeros dropped, "0" before the point below 1, never an exponent
// (a tiny rate is written out with all its zeros, which every reader of number texts takes).
std::string SingleText(float value) {
    if (value == 0) return "0";  // also -0
    std::array<char, 64> buf{};
    auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    std::string sci(buf.data(), res.ptr);
    const auto significant = [](const std::string& s) {
        const std::size_t e = s.find('e');
        std::size_t n = 0;
        for (std::size_t i = 0; i < e; ++i) n += IsDigit(s[i]);
        return n;
    };
    if (significant(sci) > 7) {
        res = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                            std::chars_format::scientific, 6);
        sci.assign(buf.data(), res.ptr);
    }
    // sci is "[-]d[.ddd]e[+-]xx"
    const bool negative = sci.front() == '-';
    const std::size_t e = sci.find('e');
    std::string digits;
    for (std::size_t i = negative; i < e; ++i) {
        if (sci[i] != '.') digits += sci[i];
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exponent = std::stoi(sci.substr(e + 1));  // of the first digit

    std::string text = negative ? "-" : "";
    if (exponent < 0) {
        text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const auto units = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= units) {
            text += digits + std::string(units - digits.size(), '0');
        } else {
            text += digits.substr(0, units) + "." + digits.substr(units);
        }
    }
    return text;
}

// Line 1 (percent) to the fraction text the tax row appends: 5 -> ".05", -5 -> "-0.05".
std::string RateFromPercent(float percent) {
    const float rate = percent / 100.0f;
    std::string text = SingleText(rate);
    if (rate > 0 && rate < 1) text.erase(0, 1);
    return text;
}

// The float as a plain decimal text with as many digits as it takes to read back exactly
// (up to nine significant ones).
std::string ExactText(float value) {
    std::array<char, 64> buf{};
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
    return std::string(buf.data(), res.ptr);
}

std::optional<float> ParsePercent(std::string_view line) {
    const auto percent = ParseSingle(line);
    if (!percent || std::fabs(*percent) >= kPercentLimit) return std::nullopt;
    return percent;
}

// ---- Rows -----------------------------------------------------------------------------------

bool IsEquationLine(std::string_view line) {
    if (line.empty() || line.size() > static_cast<std::size_t>(kLineCells)) return false;
    for (char ch : line) {
        if (!IsLineChar(ch)) return false;
    }
    return true;
}

std::string NumberForm(std::string_view text) {
    std::string line = text.front() == '-' ? "" : " ";
    line += text;
    line += ' ';
    return line;
}

// Reads the rows and the total after a count of 0..99; false when any of them is damaged.
// The rows read before the damage stay in the tape.
bool ReadRows(LineReader& lines, int count, LoadedTape& t) {
    for (int i = 0; i <= count; ++i) {
        const auto eqa = lines.Next();
        const auto ans_line = lines.Next();
        const auto ans = ans_line ? ParseAmount(*ans_line) : std::nullopt;
        if (!eqa || !IsEquationLine(*eqa) || !ans) return false;
        // "0" marks an empty row, whose answer is 0 in every tape the calculator keeps: the
        // window shows it so, and another answer would count unseen in the total.
        if (*eqa == "0" && *ans != Amount{}) return false;
        t.RowEqa[i] = std::string(*eqa);
        t.RowAns[i] = *ans;
        t.LastRow = static_cast<std::int16_t>(i);
    }
    const auto total_line = lines.Next();
    const auto total = total_line ? ParseAmount(*total_line) : std::nullopt;
    if (!total) return false;
    t.TotalAmt = *total;
    return true;
}

// After damage the stored total cannot be trusted: the total becomes the rows' sum, and the
// rows end where that sum would leave the range.
void TrustOnlyTheSum(LoadedTape& t) {
    Amount sum;
    int trusted = 0;
    while (trusted <= t.LastRow && InRange(sum + t.RowAns[trusted])) {
        sum = sum + t.RowAns[trusted++];
    }
    for (int i = trusted; i <= t.LastRow; ++i) {
        t.RowEqa[i].clear();
        t.RowAns[i] = Amount{};
    }
    t.LastRow = static_cast<std::int16_t>(trusted - 1);
    t.TotalAmt = sum;
}

}  // namespace

// The fraction text back to line 1: ".125" -> "12.5". The product, rounded to single
// precision, is written when it reads back as the same rate. Rounding twice can move it off
// (".914" gives 91.39999, which would read back as ".9139999"); then the nearest float that
// does read back as the rate is written, in seven digits where they suffice and in all the
// digits it needs where they do not (a rate of millions of percent), so that saving never
// changes the rate.
std::optional<std::string> RatePercentText(const std::string& rate_text) {
    const auto rate = ParseSingle(rate_text);
    if (!rate) return std::nullopt;
    const float percent = *rate * 100.0f;
    if (!std::isfinite(percent)) return std::nullopt;
    const auto reads_back = [&](const std::string& text) {
        const auto again = ParsePercent(text);
        return again && RateFromPercent(*again) == rate_text;
    };
    for (const auto text_of : {SingleText, ExactText}) {
        float up = percent;
        float down = percent;
        for (int step = 0; step < 8; ++step) {
            for (const float candidate : {up, down}) {
                std::string text = text_of(candidate);
                if (reads_back(text)) return text;
            }
            up = std::nextafter(up, std::numeric_limits<float>::infinity());
            down = std::nextafter(down, -std::numeric_limits<float>::infinity());
        }
    }
    return SingleText(percent);
}

std::optional<std::string> RateOfPercentLine(std::string_view line) {
    const auto percent = ParsePercent(line);
    if (!percent) return std::nullopt;
    return RateFromPercent(*percent);
}

LoadedTape ParseTape(std::string_view bytes) {
    LoadedTape t;
    if (bytes.size() > kMaxTapeBytes) {
        t.Whole = false;
        bytes = bytes.substr(0, kMaxTapeBytes);
    }
    LineReader lines(bytes);

    const auto rate_line = lines.Next();
    const auto percent = rate_line ? ParsePercent(*rate_line) : std::nullopt;
    if (percent) {
        t.TaxRate = RateFromPercent(*percent);
    } else {
        t.Whole = false;
    }

    const auto count_line = lines.Next();
    const auto count = count_line ? ParseCount(*count_line) : std::nullopt;
    if (!count || *count < -1 || *count >= kTapeRows) {
        t.Whole = false;  // no rows; a count of -1 is the ordinary empty tape
        return t;
    }
    if (*count >= 0 && !ReadRows(lines, *count, t)) t.Whole = false;
    if (!lines.AtEnd()) t.Whole = false;
    if (!t.Whole) TrustOnlyTheSum(t);
    return t;
}

std::optional<std::string> TapeBytes(const State& s) {
    if (s.LastRow < -1 || s.LastRow >= kTapeRows || !InRange(s.TotalAmt)) return std::nullopt;
    const auto percent = RatePercentText(s.TaxRate);
    if (!percent || !ParsePercent(*percent)) return std::nullopt;
    std::string text = *percent + kLineEnd;
    text += NumberForm(std::to_string(s.LastRow)) + kLineEnd;
    if (s.LastRow < 0) return text;
    for (int i = 0; i <= s.LastRow; ++i) {
        if (!IsEquationLine(s.RowEqa[i]) || !InRange(s.RowAns[i])) return std::nullopt;
        text += s.RowEqa[i] + kLineEnd;
        text += NumberForm(AmountText(s.RowAns[i])) + kLineEnd;
    }
    text += NumberForm(AmountText(s.TotalAmt)) + kLineEnd;
    return text;
}

}  // namespace tallimo

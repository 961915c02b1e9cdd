// The data file's text: its bytes read into a loaded tape with a verdict, and a tape written
// back as bytes. Pure; the file system is someone else's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/amount.h"
#include "core/state.h"

namespace tallimo {

// A whole tape takes a few kilobytes. The loader looks at no more than this many bytes; a
// file that is longer never reads whole, so nothing huge is held in memory or trusted.
inline constexpr std::size_t kMaxTapeBytes = std::size_t{1} << 20;

// What a data file holds, as far as it can be trusted, with the notes on its rows. The
// defaults are the tape of a calculator without a file: empty, at 5 %.
struct LoadedTape {
    std::string TaxRate = ".05";  // the fraction text the tax row appends
    std::int16_t LastRow = -1;
    std::array<std::string, kTapeRows> RowEqa;  // rows past LastRow stay empty
    std::array<Amount, kTapeRows> RowAns{};
    Amount TotalAmt;
    // The notes on the rows, from the notes file beside the data file (ReadTapeFile); the
    // data file itself holds none, so ParseTape leaves them empty.
    std::array<std::string, kTapeRows> RowNote;
    // False when the data file holds anything that the tape above lacks: a line that cannot be
    // read, lines missing, lines after the tape's last one, a row count the calculator never
    // writes, or more than kMaxTapeBytes. Then TotalAmt is the sum of the trusted rows.
    bool Whole = true;

    friend bool operator==(const LoadedTape&, const LoadedTape&) = default;
};

// Reads the lines in order: rate, row count, the rows, the total. LF ends a line, with or
// without a CR before it; the last line may lack its line end. Rows are trusted up to the
// first one that cannot be read; after any damage the total is their answers' sum, taken
// only while it stays in range. A count outside 0..99 gives an empty tape with the rate.
LoadedTape ParseTape(std::string_view bytes);

// The whole file for the tape in the record, every line ending in CR LF. No value when the
// record holds something that would not read back as the same tape (a rate that is not a
// number, a row count, equation or amount out of range): then nothing may be written.
std::optional<std::string> TapeBytes(const State& s);

// The rate in percent as line 1 of the file holds it: ".05" gives "5". No value when the
// rate text is not a number.
std::optional<std::string> RatePercentText(const std::string& rate_text);

// The fraction text a rate line in percent gives, as loading reads line 1: "5" gives ".05",
// "12.5" gives ".125". No value for a line the loader would not take as a rate.
std::optional<std::string> RateOfPercentLine(std::string_view line);

}  // namespace tallimo

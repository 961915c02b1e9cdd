// Writing a tape as a paper-tape listing and as CSV.
#include "listing/listing.h"

namespace tallimo {

namespace {

// The window's columns: an equation label of 21 character cells (a blank, then up to 20
// characters) and an answer label whose text ends at its right edge 17 cells on.
constexpr std::size_t kEqaColumns = 21;
constexpr std::size_t kAnsColumns = 17;

std::string ListingLine(const std::string& left, const std::string& answer) {
    std::string line = left;
    if (line.size() < kEqaColumns) line.resize(kEqaColumns, ' ');
    if (answer.size() < kAnsColumns) line.append(kAnsColumns - answer.size(), ' ');
    line += answer;
    // The blanks that stand for the decimals of a whole amount keep the columns aligned; the
    // end of the line needs none beyond them.
    return line + "\n";
}

// A field quoted when it holds a comma, a quote or a line end; quotes inside are doubled.
// Every equation is quoted, so that a spreadsheet told to keep quoted fields as text shows
// " 7" and "1/2" as written instead of a number and a date; a quote inside is doubled.
std::string CsvText(const std::string& text) {
    std::string quoted = "\"";
    for (char ch : text) {
        if (ch == '"') quoted += '"';
        quoted += ch;
    }
    return quoted + "\"";
}

}  // namespace

std::string TwoDecimals(Amount x) { return IsWhole(x) ? AmountText(x) + ".00" : FormatAmount(x); }

std::string TapeListing(const TapeView& tape) {
    std::string out;
    for (const TapeView::Row& row : tape.Rows)
        out += ListingLine(" " + row.Eqa, FormatAmount(row.Ans));
    out += ListingLine("", std::string(kAnsColumns - 1, '-'));
    out += ListingLine(" Total", FormatAmount(tape.Total));
    out += " Tax rate " + tape.RatePercent + " %\n";
    return out;
}

std::string TapeCsv(const TapeView& tape) {
    std::string out = "row,equation,answer,running total\r\n";
    Amount running;
    int number = 0;
    for (const TapeView::Row& row : tape.Rows) {
        running = running + row.Ans;
        out += std::to_string(++number) + "," + CsvText(row.Eqa) + "," + TwoDecimals(row.Ans) +
               "," + TwoDecimals(running) + "\r\n";
    }
    return out;
}

}  // namespace tallimo

// The saved tape as a person reads it: a paper-tape listing for the terminal or a PDF page,
// and CSV for a spreadsheet.
#pragma once

#include <string>
#include <vector>

#include "core/amount.h"

namespace tallimo {

// A tape as the data file holds it.
struct TapeView {
    struct Row {
        std::string Eqa;
        Amount Ans;
    };
    std::vector<Row> Rows;
    Amount Total;
    std::string RatePercent;  // the rate line of the file: "5" for five percent
};

// One line a row: the equation on the left, the answer right-aligned as the window shows it,
// then a rule, the total and the tax rate. Lines end in "\n".
std::string TapeListing(const TapeView& tape);

// RFC 4180: a header, then row (from 1), equation, answer and running total; every equation
// quoted, the amounts plain numbers with two decimals and "." as the point, no grouping;
// lines end in CR LF.
std::string TapeCsv(const TapeView& tape);

// An amount with exactly two decimals: "12.50", "-3.00", "0.00".
std::string TwoDecimals(Amount x);

}  // namespace tallimo

// Pasted text as lines the calculator can type: amounts as people copy them from a bank
// statement or a spreadsheet ("1,234.50", "€ 12,99", "3.20-", "1 234,50 EUR") written as the
// line's own characters ("1234.50", "12.99", "-3.20", "1234.50"), and equations as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/outcome.h"

namespace tallimo {

// A line of pasted text as the line to type, or why it is none.
struct PastedLine {
    std::string Line;                 // what is typed; empty when the line is refused
    Refusal Problem = Refusal::None;  // NotAnAmount: neither an amount nor an equation
};

// Reads one pasted line. Blanks and tabs around it go; of a spreadsheet row (fields apart by
// tabs) the first field that holds something counts. An amount may carry a currency sign or
// a three-letter code before or after it, a minus before or after it, and thousands
// separators (",", ".", "'", blanks); when one separator alone could be either, as in "1,234",
// decimal (the locale's decimal separator, "." or ",") decides. A line of the calculator's
// own characters (digits, operators, parentheses, points, blanks, "," and "%") is an equation
// and stays as it is.
PastedLine ReadPastedLine(std::string_view text, char decimal);

// The lines of pasted text, whatever their line ends (LF, CR LF, CR); lines holding only
// blanks are left out.
std::vector<std::string_view> PastedLines(std::string_view text);

}  // namespace tallimo

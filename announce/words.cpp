// The words a screen reader says for the labels and after each input, from the state record;
// no caption is parsed, so the words cannot drift from what the operations meant.
#include "announce/words.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "tape/subtotal.h"

namespace tallimo {

namespace {

// "Row 5", counting rows as people do, from 1; slots past the tape have no row.
std::string RowHead(int row) {
    return row >= kTapeRows ? "Past the end of the tape" : "Row " + std::to_string(row + 1);
}

bool Stored(const State& st, int row) { return row >= 0 && row <= st.LastRow; }

// Subtotal mode blanks the answers outside the run from SubTop to CurRow.
bool AnswerShown(const State& st, int row) {
    if (!Stored(st, row)) return false;
    if (st.SubMode == kOff) return true;
    const int lo = std::min<int>(st.SubTop, st.CurRow);
    const int hi = std::max<int>(st.SubTop, st.CurRow);
    return row >= lo && row <= hi;
}

// "12+3 equals 15.00" for a stored row.
std::string EntryWords(const State& st, int row) {
    return st.RowEqa[row] + " equals " + AmountWords(st.RowAns[row]);
}

// The edited line with its cursor: "5*2, cursor on character 3, two", "empty line".
std::string LineWords(const State& st) {
    if (st.EqaLen == 0) return "empty line";
    const std::string line(st.EqaChr.data(), st.EqaLen);
    if (st.CurPos < st.EqaLen) {
        std::string under = CharacterWord(line[st.CurPos]);
        std::transform(under.begin(), under.end(), under.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        return line + ", cursor on character " + std::to_string(st.CurPos + 1) + ", " + under;
    }
    return line + ", cursor at the end";
}

// The row the editor arrived at: "Row 5: 12+3 equals 15.00", "Row 6: new row".
std::string ArrivalWords(const State& st) {
    const int row = st.CurRow;
    if (!Stored(st, row)) return RowHead(row) + ": new row";
    if (st.RowEqa[row] == "0") return RowHead(row) + ": empty row";
    return RowHead(row) + ": " + EntryWords(st, row);
}

std::string TotalWords(const State& st) { return "total " + AmountWords(st.TotalAmt); }

bool RowChanged(const State& before, const State& after, int row) {
    return !Stored(before, row) || before.RowEqa[row] != after.RowEqa[row] ||
           before.RowAns[row] != after.RowAns[row];
}

// Subtotal mode entered, moved in or left.
void SubtotalWords(const State& before, const Calc& after, std::vector<std::string>& parts) {
    const std::string subtotal = "subtotal " + AmountWords(after.SubAmt);
    if (before.SubMode == kOff) {
        const int from = after.SubTop + 1, to = after.CurRow + 1;
        std::string run = from == to ? "row " + std::to_string(from)
                                     : "rows " + std::to_string(std::min(from, to)) + " to " +
                                           std::to_string(std::max(from, to));
        parts.push_back("Subtotal " + AmountWords(after.SubAmt) + ", " + run);
    } else if (after.SubMode != kOff) {
        if (after.CurRow != before.CurRow) parts.push_back(ArrivalWords(after) + ", " + subtotal);
    } else if (after.TotalWin0 == kOutOfRangeWord) {
        parts.push_back("Subtotal out of range. Total " + AmountWords(after.TotalAmt));
    } else {
        parts.push_back("Total " + AmountWords(after.TotalAmt));
    }
}

// Rows entered, the tax row, a removed row, and the row arrived at.
void TapeWords(const State& before, const State& after, std::vector<std::string>& parts) {
    const int left = before.CurRow;
    if (after.LastRow < before.LastRow) {
        parts.push_back(RowHead(left) + " removed, " + TotalWords(after));
        parts.push_back(ArrivalWords(after));
        return;
    }
    // The tax row is appended after the last stored row, the editor on the new row below it.
    const int tax = after.LastRow;
    // On the new row with an empty line it takes the new row's place.
    const bool tax_row =
        tax > before.LastRow && after.CurRow == tax + 1 && (tax != left || before.LineIsEmpty());
    // A row entered: it changed, or Enter went on from it unchanged (Ins, which also enters
    // the row, opens one below it instead).
    const bool entered =
        Stored(after, left) && !(tax_row && tax == left) &&
        (RowChanged(before, after, left) ||
         (Stored(before, left) && after.CurRow == left + 1 && after.LastRow == before.LastRow));
    if (entered)
        parts.push_back(EntryWords(after, left) + (tax_row ? "" : ", " + TotalWords(after)));
    if (tax_row)
        parts.push_back("Tax row " + std::to_string(tax + 1) + ": " + EntryWords(after, tax) +
                        ", " + TotalWords(after));
    if (after.CurRow != before.CurRow || after.TopRow != before.TopRow)
        parts.push_back(ArrivalWords(after));
}

}  // namespace

const char* CharacterWord(char ch) {
    switch (ch) {
        case '0':
            return "Zero";
        case '1':
            return "One";
        case '2':
            return "Two";
        case '3':
            return "Three";
        case '4':
            return "Four";
        case '5':
            return "Five";
        case '6':
            return "Six";
        case '7':
            return "Seven";
        case '8':
            return "Eight";
        case '9':
            return "Nine";
        case '+':
            return "Plus";
        case '-':
            return "Minus";
        case '*':
            return "Times";
        case '/':
            return "Divided by";
        case '.':
            return "Point";
        case ' ':
            return "Blank";
        case '(':
            return "Open parenthesis";
        case ')':
            return "Close parenthesis";
        default:
            return "Unknown character";
    }
}

std::string AmountWords(Amount x) {
    // FormatAmount stands whole amounts as "15   " for the answer column; a person hears
    // every amount with its two decimals.
    return IsWhole(x) ? AmountText(x) + ".00" : FormatAmount(x);
}

LabelNames NamesOf(const Calc& c) {
    LabelNames n;
    for (int s = 0; s < kSlots; ++s) {
        const int row = c.TopRow + s;
        const std::string head = RowHead(row);
        const bool shown = AnswerShown(c, row);
        const std::string answer = shown ? AmountWords(c.RowAns[row]) : "";
        if (row == c.CurRow) {
            n.EqaWin[s] = head + ", editing: " + LineWords(c) + (shown ? ". Answer " + answer : "");
        } else if (Stored(c, row)) {
            n.EqaWin[s] = head + ": " + c.RowEqa[row] + (shown ? " equals " + answer : "");
        } else {
            n.EqaWin[s] = head + ": empty";
        }
        n.AnsWin[s] = head + " answer: " + (shown ? answer : "empty");
    }
    if (c.SubMode != kOff) {
        n.TotalWin = "Subtotal " + AmountWords(c.SubAmt);
        n.TotalWin0 = "Subtotal";
    } else {
        n.TotalWin = "Total " + AmountWords(c.TotalAmt);
        // The word label alone tells why subtotal mode ended.
        n.TotalWin0 = c.TotalWin0 == kOutOfRangeWord ? "Total, subtotal out of range" : "Total";
    }
    return n;
}

std::string Announcement(const State& before, const Calc& after, const Heard& heard) {
    if (before.Reading != kOff || after.Reading != kOff) return "";
    if (heard.Copied) return "Copied " + *heard.Copied;
    std::vector<std::string> parts;
    if (after.LastRow < 0 && before.LastRow >= 0) {
        parts.push_back("Tape empty");
    } else if (before.SubMode != kOff || after.SubMode != kOff) {
        SubtotalWords(before, after, parts);
    } else {
        TapeWords(before, after, parts);
    }
    if (parts.empty() && after.CurRow == before.CurRow && after.EqaLen == before.EqaLen &&
        after.CurPos != before.CurPos && after.EqaChr == before.EqaChr) {
        std::string words = LineWords(after);
        // Only the part after the line: the reader has the line from the label.
        words = words.substr(std::min(words.size(), size_t(after.EqaLen) + 2));
        words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
        parts.push_back(words);
    }
    if (heard.Saving) parts.push_back(heard.Refused ? "Tape not saved" : "Tape saved");
    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : ". ") + p;
    return text;
}

}  // namespace tallimo

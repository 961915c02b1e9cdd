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
    const auto [lo, hi] = SubRun(st);
    return row >= lo && row <= hi;
}

// "12+3 equals 15.00" for a stored row.
std::string EntryWords(const State& st, int row) {
    return st.RowEqa[row] + " equals " + TwoDecimals(st.RowAns[row]);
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
    const std::string note = st.RowNote[row].empty() ? "" : ". Note: " + st.RowNote[row];
    if (st.RowEqa[row] == "0") return RowHead(row) + ": empty row" + note;
    return RowHead(row) + ": " + EntryWords(st, row) + note;
}

std::string TotalWords(const State& st) { return "total " + TwoDecimals(st.TotalAmt); }

// Subtotal mode entered, moved in or left.
void SubtotalWords(const Calc& c, std::vector<std::string>& parts) {
    switch (c.Did.Sub) {
        case Subtotal::Entered: {
            const auto [lo, hi] = SubRun(c);
            const std::string run =
                lo == hi ? "row " + std::to_string(lo + 1)
                         : "rows " + std::to_string(lo + 1) + " to " + std::to_string(hi + 1);
            parts.push_back("Subtotal " + TwoDecimals(c.SubAmt) + ", " + run);
            return;
        }
        case Subtotal::Moved:
            if (c.Did.Arrived)
                parts.push_back(ArrivalWords(c) + ", subtotal " + TwoDecimals(c.SubAmt));
            return;
        case Subtotal::LeftOutOfRange:
            parts.push_back("Subtotal out of range. Total " + TwoDecimals(c.TotalAmt));
            return;
        case Subtotal::Left:
            parts.push_back("Total " + TwoDecimals(c.TotalAmt));
            return;
        case Subtotal::None:
            return;
    }
}

// Rows entered, the tax row, a removed row, and the row arrived at. The result comes first
// and alone: the reader has just typed the equation. A row arrived at after an entry is named
// only when it holds something; the new row after an entry is where the user expects to be.
void TapeWords(const Calc& c, std::vector<std::string>& parts) {
    const Outcome& did = c.Did;
    if (did.Removed) {
        const bool last = c.LastRow < 0;
        parts.push_back(RowHead(*did.Removed) + " removed, " +
                        (last ? "tape empty" : TotalWords(c)));
        if (last) return;
    } else {
        if (did.Row)
            parts.push_back(TwoDecimals(did.Row->After) + (did.Tax ? "" : ", " + TotalWords(c)));
        if (did.Tax) parts.push_back("Tax " + TwoDecimals(did.Tax->After) + ", " + TotalWords(c));
    }
    const bool entered = did.Row || did.Tax;
    if (did.Arrived && !(entered && !Stored(c, c.CurRow))) parts.push_back(ArrivalWords(c));
}

// The change an undo took back or a redo made again: "tax row 4", "row 3 removed".
std::string ChangeWords(const Stepped& step) {
    const std::string row = "row " + std::to_string(step.Row + 1);
    switch (step.What) {
        case Change::Replaced:
            return row + " changed";
        case Change::Removed:
            return row + " removed";
        case Change::Inserted:
            return row + " inserted";
        case Change::TaxAdded:
            return "tax " + row;
        case Change::Emptied:
            return "tape emptied";
        case Change::Pasted:
            return "paste";
        case Change::Noted:
            return "note on " + row;
        case Change::None:
            break;
    }
    return "change";
}

// What undo or redo brought back: the change, the total and the row in the editor.
std::string StepWords(const Calc& c, const Stepped& step) {
    const std::string total = c.LastRow < 0 ? "tape empty" : TotalWords(c);
    return std::string(step.Redo ? "Redone: " : "Undone: ") + ChangeWords(step) + ", " + total +
           ". " + ArrivalWords(c);
}

// The words with their first letter a capital, as they begin an announcement.
std::string Capitalized(std::string words) {
    if (!words.empty())
        words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
    return words;
}

// The cursor's place after Left or Right: "Cursor on character 2, plus", "Cursor at the end".
std::string CursorWords(const State& st) {
    const std::string words = LineWords(st);
    // Only the part after the line: the reader has the line from the label.
    return Capitalized(words.substr(std::min(words.size(), std::size_t(st.EqaLen) + 2)));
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

LabelNames NamesOf(const Calc& c) {
    LabelNames n;
    for (int s = 0; s < kSlots; ++s) {
        const int row = c.TopRow + s;
        const std::string head = RowHead(row);
        const bool shown = AnswerShown(c, row);
        const std::string answer = shown ? TwoDecimals(c.RowAns[row]) : "";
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
        n.TotalWin = "Subtotal " + TwoDecimals(c.SubAmt);
        n.TotalWin0 = "Subtotal";
    } else {
        n.TotalWin = "Total " + TwoDecimals(c.TotalAmt);
        // The word label alone tells why subtotal mode ended.
        n.TotalWin0 = c.TotalOutOfRange ? "Total, subtotal out of range" : "Total";
    }
    return n;
}

std::string NotesWords(const Calc& c) {
    if (!c.Did.NotesSetAside) return "";
    return ". Some notes could not be read; the next save keeps them in " + *c.Did.NotesSetAside;
}

std::string StartWords(const Calc& c) {
    const int rows = c.LastRow + 1;
    const std::string editor = "row " + std::to_string(c.CurRow + 1) + " in the editor";
    if (rows == 0) return "Tape empty; " + editor + NotesWords(c);
    std::string words =
        std::to_string(rows) + (rows == 1 ? " row, " : " rows, ") + TotalWords(c) + "; " + editor;
    if (c.EqaLen > 0) words += ": " + std::string(c.EqaChr.data(), c.EqaLen);
    return words + NotesWords(c);
}

std::string RefusalWords(Refusal why) {
    switch (why) {
        case Refusal::None:
            return "";
        case Refusal::Incomplete:
            return "not entered: the equation is incomplete";
        case Refusal::Unbalanced:
            return "not entered: the parentheses do not match";
        case Refusal::Malformed:
            return "not entered: a number cannot be read";
        case Refusal::DivideByZero:
            return "not entered: division by zero";
        case Refusal::OutOfRange:
            return "not entered: the amount is too large";
        case Refusal::TapeFull:
            return "tape full";
        case Refusal::LineFull:
            return "line full";
        case Refusal::OperatorHere:
            return "no operator here";
        case Refusal::TaxLineTooLong:
            return "no tax row: its equation would be too long";
        case Refusal::SubtotalOutOfRange:
            return "subtotal out of range";
        case Refusal::SubtotalMode:
            return "not in subtotal mode";
        case Refusal::NothingToUndo:
            return "nothing to undo";
        case Refusal::NothingToRedo:
            return "nothing to redo";
        case Refusal::NothingToCopy:
            return "nothing to copy: the new row is empty";
        case Refusal::NoSound:
            return "read-back stopped: no sound device";
        case Refusal::NotSaved:
            return "tape not saved";
        case Refusal::NotPrinted:
            return "not printed";
        case Refusal::NotAnAmount:
            return "not an amount or an equation";
        case Refusal::NotARate:
            return "not a tax rate: give it in percent, as 7.5";
        case Refusal::NothingToNote:
            return "no note on the new row: enter it first";
        case Refusal::NoteTooLong:
            return "the note is longer than 60 characters";
    }
    return "";
}

std::string Announcement(const Calc& c) {
    const Outcome& did = c.Did;
    std::vector<std::string> parts;
    if (did.Refused == Refusal::NoSound) parts.push_back(RefusalWords(did.Refused));
    if (did.ReadBack || c.Reading != kOff) return parts.empty() ? "" : Capitalized(parts[0]);
    if (did.Copied) return "Copied " + *did.Copied;
    if (did.Undo) {
        parts.push_back(StepWords(c, *did.Undo));
    } else if (did.Emptied) {
        parts.push_back("Tape empty");
    } else if (did.Noted) {
        const std::string& note = c.RowNote[*did.Noted];
        parts.push_back(note.empty() ? "Note removed from " + RowHead(*did.Noted)
                                     : "Note on " + RowHead(*did.Noted) + ": " + note);
    } else if (did.RateSet) {
        parts.push_back("Tax rate " + *did.RateSet + " %");
    } else if (did.Pasted > 0) {
        parts.push_back(std::to_string(did.Pasted) + " rows pasted, " + TotalWords(c));
    } else if (did.Sub != Subtotal::None) {
        SubtotalWords(c, parts);
    } else {
        TapeWords(c, parts);
    }
    if (parts.empty() && did.CursorMoved) parts.push_back(CursorWords(c));
    if (did.SaveTried) {
        parts.push_back(did.SaveFailed ? "Tape not saved: " + SaveReason(*did.SaveFailed)
                                       : "Tape saved");
    } else if (did.PasteRefused) {
        parts.push_back("Not pasted: line " + std::to_string(*did.PasteRefused + 1) + ", " +
                        RefusalWords(did.Refused));
    } else if (did.Refused != Refusal::None && did.Refused != Refusal::SubtotalOutOfRange) {
        parts.push_back(Capitalized(RefusalWords(did.Refused)));
    }
    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : ". ") + p;
    return text;
}

}  // namespace tallimo

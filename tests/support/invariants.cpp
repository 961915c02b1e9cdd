// The record's invariants and the window's picture, checked field by field. Indexing goes
// through .at() so that a row or slot out of range shows as a failure, not as a stray read.
#include "tests/support/invariants.h"

#include <algorithm>
#include <sstream>

#include "core/alphabet.h"
#include "core/amount.h"

namespace tallimo {

namespace {

// Collects one line for each failed expectation and carries on, so a single run shows all the
// broken rules together. An empty text means that they all held.
class Report {
  public:
    // The message is built before the call even when ok is true, so its expression may read only
    // what is valid to read in either case.
    void Expect(bool ok, const std::string& what) {
        if (!ok) out_ << what << "\n";
    }
    std::string Text() const { return out_.str(); }

  private:
    std::ostringstream out_;
};

bool IsFlag(Flag f) { return f == kOff || f == kOn; }

std::string Num(int n) { return std::to_string(n); }

// The equation caption of the current row: the line with "#" on the cursor's character, or
// the end mark after it ("=" alone when a 19-character line leaves room for one).
std::string MarkedLine(const State& s) {
    // An empty line is drawn as " ==" whatever CurEqa holds, since it may be the marker "0".
    if (s.EqaLen == 0) return " ==";
    if (s.CurPos == s.EqaLen) return " " + s.CurEqa + (s.EqaLen < 19 ? "==" : "=");
    std::string eqa = " " + s.CurEqa;
    // The caption starts with a space, so the cursor's character sits one place further on: for
    // "1+2" with CurPos 1 the result is " 1#2".
    eqa.at(s.CurPos + 1) = '#';
    return eqa;
}

}  // namespace

std::string LineViolations(const State& s) {
    Report r;
    r.Expect(0 <= s.CurPos && s.CurPos <= s.EqaLen && s.EqaLen <= kLineCells,
             "cursor " + Num(s.CurPos) + " or length " + Num(s.EqaLen));
    // The check above would still let the cursor stand after the last character of a full line,
    // where there is no cell for it.
    r.Expect(s.CurPos <= kLastCell, "cursor past the 20th cell");
    // The cells are read through a raw pointer, which .at() does not guard, so the length must be
    // in range first. A length outside it has already been reported above.
    if (s.EqaLen > 0 && s.EqaLen <= kLineCells) {
        const std::string cells(s.EqaChr.data(), static_cast<std::size_t>(s.EqaLen));
        r.Expect(s.CurEqa == cells,
                 "line text '" + s.CurEqa + "' differs from cells '" + cells + "'");
    } else if (s.EqaLen == 0) {
        r.Expect(s.CurEqa.empty() || s.CurEqa == "0", "empty line holds '" + s.CurEqa + "'");
    }
    return r.Text();
}

std::string RecordViolations(const State& s, bool total_is_sum) {
    Report r;
    // LastRow is -1 for an empty tape. CurRow may be one past the stored rows, on the row being
    // entered, but not past the tape's end when the tape is full.
    r.Expect(-1 <= s.LastRow && s.LastRow <= kLastTapeRow, "LastRow " + Num(s.LastRow));
    r.Expect(0 <= s.CurRow && s.CurRow <= kLastTapeRow && s.CurRow <= s.LastRow + 1,
             "CurRow " + Num(s.CurRow) + " with LastRow " + Num(s.LastRow));
    r.Expect(0 <= s.TopRow && s.TopRow <= s.CurRow && s.CurRow <= s.TopRow + kBottomSlot,
             "CurRow " + Num(s.CurRow) + " outside the window at " + Num(s.TopRow));
    for (Flag f : {s.ErrFlag, s.Reading, s.SubMode, s.StopReq}) r.Expect(IsFlag(f), "not a flag");
    if (s.SubMode == kOn) {
        r.Expect(0 <= s.SubTop && s.SubTop <= s.LastRow + 1 && s.SubTop <= kLastTapeRow,
                 "SubTop " + Num(s.SubTop) + " with LastRow " + Num(s.LastRow));
        r.Expect(InRange(s.SubAmt), "subtotal out of range");
    }

    Amount sum{};
    // A LastRow out of range is already reported. Clamping it keeps the loop inside the arrays, so
    // the remaining rows are still checked instead of .at() throwing.
    const int last = std::clamp<int>(s.LastRow, -1, kLastTapeRow);
    for (int row = 0; row <= last; ++row) {
        const std::string& eqa = s.RowEqa.at(row);
        // An equation passes with 1 to kLineCells characters, all from the line's alphabet; a
        // stored row may not be empty.
        bool line_chars = !eqa.empty() && eqa.size() <= static_cast<std::size_t>(kLineCells);
        for (char ch : eqa) line_chars = line_chars && IsLineChar(ch);
        r.Expect(line_chars, "row " + Num(row) + " equation '" + eqa + "'");
        r.Expect(InRange(s.RowAns.at(row)), "row " + Num(row) + " answer out of range");
        sum = sum + s.RowAns.at(row);
    }
    if (total_is_sum) {
        r.Expect(s.TotalAmt == sum,
                 "total " + AmountText(s.TotalAmt) + " but the answers sum to " + AmountText(sum));
    }
    r.Expect(InRange(s.TotalAmt), "total out of range");
    return LineViolations(s) + r.Text();
}

std::string WindowViolations(const Calc& c) {
    Report r;
    // The subtotal range, when the mode is on.
    const int lo = std::min<int>(c.SubTop, c.CurRow);
    const int hi = std::max<int>(c.SubTop, c.CurRow);
    for (int slot = 0; slot < kSlots; ++slot) {
        const int row = c.TopRow + slot;
        const bool stored = row <= c.LastRow;
        // The expected captions are built in layers, and the order matters. The stored row comes
        // first, then the edited line replaces the equation of the current row, and last subtotal
        // mode blanks answers outside the range. A stored row whose line was emptied thus shows "
        // ==" beside its old answer.
        std::string eqa = stored ? " " + c.RowEqa.at(row) : "";
        std::string ans = stored ? FormatAmount(c.RowAns.at(row)) : BlankAns();
        if (row == c.CurRow) eqa = MarkedLine(c);
        if (c.SubMode == kOn && (row < lo || row > hi)) ans = BlankAns();
        r.Expect(c.EqaWin.at(slot) == eqa,
                 "slot " + Num(slot) + " shows '" + c.EqaWin.at(slot) + "', not '" + eqa + "'");
        r.Expect(c.AnsWin.at(slot) == ans, "slot " + Num(slot) + " answer shows '" +
                                               c.AnsWin.at(slot) + "', not '" + ans + "'");
    }
    if (c.SubMode == kOn) {
        Amount sum{};
        for (int row = lo; row <= hi; ++row) {
            // The range can reach the new row at LastRow + 1, which has no stored answer to add.
            if (row <= c.LastRow) sum = sum + c.RowAns.at(row);
        }
        r.Expect(c.SubAmt == sum,
                 "subtotal " + AmountText(c.SubAmt) + " but the range sums to " + AmountText(sum));
        r.Expect(c.TotalWin == FormatAmount(c.SubAmt),
                 "total label '" + c.TotalWin + "' for the subtotal " + AmountText(c.SubAmt));
        r.Expect(c.TotalWin0 == "Subtotal      ", "word label '" + c.TotalWin0 + "'");
    } else {
        // A zero total may be shown blank as well as formatted, and on an empty tape the label may
        // still be undrawn. Any other total must be shown formatted.
        const bool cleared = c.TotalAmt == Amount{} && c.TotalWin == BlankAns();
        const bool empty_start = c.LastRow < 0 && c.TotalWin.empty();
        r.Expect(cleared || empty_start || c.TotalWin == FormatAmount(c.TotalAmt),
                 "total label '" + c.TotalWin + "' for the total " + AmountText(c.TotalAmt));
        r.Expect(c.TotalWin0 == "Total         " || c.TotalWin0 == "TOTAL         ",
                 "word label '" + c.TotalWin0 + "'");
    }
    return r.Text();
}

std::string Violations(const Calc& c, bool total_is_sum) {
    return RecordViolations(c, total_is_sum) + WindowViolations(c);
}

}  // namespace tallimo

// Subtotal mode: the sum of a run of rows shown in place of the total, and the clipboard copy.
#include "tape/subtotal.h"

#include <algorithm>

#include "core/amount.h"
#include "tape/commit.h"

namespace tallimo {

namespace {

// Shows the total again, under "TOTAL" when a subtotal went out of range; every slot is
// redrawn, so the blanked answers come back.
void LeaveMode(Calc& c, Subtotal how) {
    c.Did.Sub = how;
    ShowAll(c);
    c.TotalWin = FormatAmount(c.TotalAmt);
    c.SubMode = kOff;
    c.TotalOutOfRange = how == Subtotal::LeftOutOfRange;
    c.TotalWin0 = c.TotalOutOfRange ? kOutOfRangeWord : kTotalWord;
}

// The run starts at the current row. The mode is switched on before the first sum, so that a
// sum out of range (only a row loaded out of range can give one here) leaves it off again
// instead of being shown as a subtotal over the total.
void EnterMode(Calc& c) {
    c.SubTop = c.CurRow;
    c.SubMode = kOn;
    ShowSubtotal(c);
    if (c.SubMode == kOn) {
        c.TotalWin0 = kSubtotalWord;
        c.Did.Sub = Subtotal::Entered;
    }
}

}  // namespace

void ShowSubtotal(Calc& c) {
    const auto [lo, hi] = SubRun(c);
    // The tape cannot grow in the mode, so the one row past the tape that can lie in the run is
    // the new row; it adds nothing.
    Amount sum{};
    for (int row = lo; row <= std::min<int>(hi, c.LastRow); ++row) sum = sum + c.RowAns.at(row);
    if (!InRange(sum)) {
        Refuse(c, Refusal::SubtotalOutOfRange);
        LeaveMode(c, Subtotal::LeftOutOfRange);
        return;
    }
    c.SubAmt = sum;
    if (c.Did.Sub == Subtotal::None) c.Did.Sub = Subtotal::Moved;
    c.TotalWin = FormatAmount(sum);
    // The answers inside the run were drawn by the move that led here; only those outside it
    // are taken away.
    for (int slot = 0; slot < kSlots; ++slot) {
        const int row = c.TopRow + slot;
        if (row < lo || row > hi) c.AnsWin.at(slot) = BlankAns();
    }
}

void ToggleTotal(Calc& c) {
    if (c.SubMode == kOn) {
        LeaveMode(c, Subtotal::Left);
        return;
    }
    if (c.CurRow > c.LastRow && c.LineIsEmpty()) {
        // An empty tape with nothing typed has no run to sum.
        if (c.LastRow < 0) return;
        // The new row's answer cell may hold a leftover; the run must start from 0.
        c.RowAns.at(c.CurRow) = Amount{};
        EnterMode(c);
        return;
    }
    CommitRow(c);
    if (c.ErrFlag == kOn) return;
    ShowCurRow(c);
    EnterMode(c);
}

void Copy(Calc& c, const std::string& text) {
    c.Io.SetClipboard(text);
    c.Did.Copied = text;
}

SubRange SubRun(const State& s) {
    return {std::min<int>(s.SubTop, s.CurRow), std::max<int>(s.SubTop, s.CurRow)};
}

void CopyTotal(Calc& c) { Copy(c, AmountText(c.SubMode == kOn ? c.SubAmt : c.TotalAmt)); }

void CopyRow(Calc& c) {
    if (c.CurRow > c.LastRow) {
        Refuse(c, Refusal::NothingToCopy);
        return;
    }
    Copy(c, c.RowEqa[c.CurRow] + " = " + AmountText(c.RowAns[c.CurRow]));
}

}  // namespace tallimo

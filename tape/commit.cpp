// The tape's core: committing the edited line into its row with the running total kept, the
// move one row down, and drawing the seven slots from the tape.
#include "tape/commit.h"

#include <cassert>

#include "core/amount.h"
#include "editor/editor.h"
#include "eval/eval.h"
#include "tape/subtotal.h"

namespace tallimo {

namespace {

// The editor's picture of an empty line, whichever of its two texts it holds.
constexpr const char* kEmptyLineCaption = " ==";

// RowDown's move after its commit: CurRow + 1, the window scrolled by one when the row lies
// just below it, and the slots that the move changed redrawn (slots 0..5 after a scroll, else
// the row left). The caller then loads the new row with ShowCurRow. The current row is stored
// (the commit made sure) and is not row 99 (RowDown refused that).
void StepDown(Calc& c) {
    assert(c.CurRow < kLastTapeRow && c.CurRow <= c.LastRow);
    ++c.CurRow;
    c.Did.Arrived = true;
    if (c.CurRow > c.TopRow + kBottomSlot) {
        // Scroll by one: every slot but the new current one (slot 6) shows a different row.
        ++c.TopRow;
        for (int slot = 0; slot < kBottomSlot; ++slot) ShowRow(c, slot);
    } else {
        ShowRow(c, c.CurRow - 1 - c.TopRow);
    }
}

}  // namespace

void CommitRow(Calc& c) {
    c.ErrFlag = kOff;
    const bool new_row = c.CurRow > c.LastRow;
    if (new_row) {
        if (c.LineIsEmpty()) return;
    } else if (c.CurEqa == c.RowEqa.at(c.CurRow)) {
        // Unchanged: neither re-evaluated nor re-stored, so a stored answer that differs from
        // what its equation would give today survives.
        return;
    }

    CheckEqa(c);
    if (c.ErrFlag == kOn) return;  // the check has played the error sample

    // Both limits are tested before anything is stored, so a refusal leaves tape and captions
    // exactly as they were.
    const Amount old_answer = new_row ? Amount{} : c.RowAns.at(c.CurRow);
    const Amount new_total = c.TotalAmt - old_answer + c.CurAns;
    if (!InRange(c.CurAns) || !InRange(new_total)) {
        c.ErrFlag = kOn;
        Refuse(c, Refusal::OutOfRange);
        return;
    }
    // The first row an input enters is the user's; the tax row notes its own.
    if (!c.Did.Row) c.Did.Row = Entered{c.CurRow, new_row, old_answer, c.CurAns};

    // A line with no cells in use is stored as the empty-row marker, never as "".
    c.RowEqa.at(c.CurRow) = c.EqaLen == 0 ? std::string("0") : c.CurEqa;
    c.RowAns.at(c.CurRow) = c.CurAns;
    c.TotalAmt = new_total;
    if (new_row) c.LastRow = c.CurRow;
    c.TotalWin = FormatAmount(c.TotalAmt);
}

void RowDown(Calc& c) {
    if (c.Reading == kOn) {
        RequestStop(c);
        return;
    }
    if (c.CurRow > c.LastRow && c.LineIsEmpty()) return;  // nothing below the new row
    if (c.CurRow == kLastTapeRow) {
        // Row 99 has no row below it; its line is stored only by leaving it upwards.
        Refuse(c, Refusal::TapeFull);
        return;
    }
    CommitRow(c);
    if (c.ErrFlag == kOn) return;
    StepDown(c);
    ShowCurRow(c);
    if (c.SubMode == kOn) ShowSubtotal(c);
}

void ShowRow(Calc& c, int slot) {
    assert(slot >= 0 && slot < kSlots);
    const int row = c.TopRow + slot;  // may pass row 99 when the window reaches past the end
    if (row > c.LastRow) {
        c.EqaWin.at(slot) = "";
        c.AnsWin.at(slot) = BlankAns();
        return;
    }
    c.EqaWin.at(slot) = " " + c.RowEqa.at(row);
    c.AnsWin.at(slot) = FormatAmount(c.RowAns.at(row));
}

void ShowCurRow(Calc& c) {
    const int slot = c.CurRow - c.TopRow;
    assert(slot >= 0 && slot < kSlots);
    if (c.CurRow > c.LastRow) {
        // The new row starts from the empty text, not the marker.
        c.EqaLen = 0;
        c.CurPos = 0;
        c.CurEqa = "";
        c.EqaWin.at(slot) = kEmptyLineCaption;
        c.AnsWin.at(slot) = BlankAns();
        return;
    }
    if (c.RowEqa.at(c.CurRow) == "0") {
        c.CurEqa = "0";
        c.EqaLen = 0;
        c.CurPos = 0;
        c.EqaWin.at(slot) = kEmptyLineCaption;
        c.AnsWin.at(slot) = "0   ";
        return;
    }
    // Every committing path keeps equations within the line's twenty cells.
    LoadLine(c, c.RowEqa.at(c.CurRow));
    ShowEqa(c);
    c.AnsWin.at(slot) = FormatAmount(c.RowAns.at(c.CurRow));
}

void ShowAll(Calc& c) {
    for (int slot = 0; slot < kSlots; ++slot) {
        if (c.TopRow + slot != c.CurRow) ShowRow(c, slot);
    }
    ShowCurRow(c);
}

}  // namespace tallimo

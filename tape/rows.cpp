// Opening and removing rows with Ins and Del, and emptying the whole tape with Clr.
#include "tape/rows.h"

#include <cassert>

#include "core/amount.h"
#include "editor/editor.h"
#include "tape/commit.h"

namespace tallimo {

void InsertKey(Calc& c) {
    if (c.CurPos != c.EqaLen) {
        // The cursor stands on a character (always so on a full line): a blank in the line.
        InsertBlank(c);
        return;
    }
    if (c.LastRow == kLastTapeRow) {
        Refuse(c, Refusal::TapeFull);
        return;
    }
    // Rows open only between stored rows; at the end of the tape Enter adds them.
    if (c.CurRow >= c.LastRow) return;
    if (c.LineIsEmpty()) return;
    CommitRow(c);
    if (c.ErrFlag == kOn) return;
    InsertRow(c);
}

void InsertRow(Calc& c) {
    assert(c.LastRow < kLastTapeRow && c.CurRow < c.LastRow);
    for (int r = c.LastRow; r > c.CurRow; --r) {
        c.RowEqa.at(r + 1) = c.RowEqa.at(r);
        c.RowAns.at(r + 1) = c.RowAns.at(r);
        c.RowNote.at(r + 1) = c.RowNote.at(r);
    }
    // The opened row holds the empty-row marker with answer 0, so the total stays the sum.
    c.RowEqa.at(c.CurRow + 1) = "0";
    c.RowAns.at(c.CurRow + 1) = Amount{};
    c.RowNote.at(c.CurRow + 1).clear();
    ++c.LastRow;
    ++c.CurRow;
    c.Did.Inserted = c.CurRow;
    c.Did.Arrived = true;
    if (c.CurRow > c.TopRow + kBottomSlot) ++c.TopRow;
    ShowAll(c);
}

void DeleteKey(Calc& c) {
    if (c.EqaLen == 0) {
        if (c.CurRow > c.LastRow) return;
        if (c.CurEqa != "0" && !c.CurEqa.empty()) return;
        // Committing the empty line first takes the row's answer out of the total.
        CommitRow(c);
        if (c.ErrFlag == kOn) return;
        DeleteRow(c);
        return;
    }
    if (c.CurPos == c.EqaLen || c.EqaLen == 1) {
        ClearLine(c);
        return;
    }
    DeleteChar(c);
}

void DeleteRow(Calc& c) {
    assert(c.CurRow <= c.LastRow);
    for (int r = c.CurRow; r < c.LastRow; ++r) {
        c.RowEqa.at(r) = c.RowEqa.at(r + 1);
        c.RowAns.at(r) = c.RowAns.at(r + 1);
        c.RowNote.at(r) = std::move(c.RowNote.at(r + 1));
    }
    c.RowNote.at(c.LastRow).clear();
    --c.LastRow;
    c.Did.Removed = c.CurRow;
    // The editor stays where it was, now on the row that followed, or on the new row.
    c.Did.Arrived = true;
    // CurRow and TopRow stay: the current row is now the one that followed, or the new row.
    ShowAll(c);
}

void ClearAll(Calc& c) {
    for (std::string& note : c.RowNote) note.clear();
    c.LastRow = -1;
    c.TopRow = 0;
    c.CurRow = 0;
    c.Did.Emptied = true;
    for (int slot = 1; slot < kSlots; ++slot) {
        c.EqaWin.at(slot) = "";
        c.AnsWin.at(slot) = BlankAns();
    }
    c.TotalAmt = Amount{};
    c.TotalWin = BlankAns();  // blank, not a formatted zero
    ShowCurRow(c);
}

}  // namespace tallimo

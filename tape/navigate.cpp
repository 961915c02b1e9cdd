// Moving the line editor through the tape: one row up, home, end and a page at a time, each
// move committing the row it leaves.
#include "tape/navigate.h"

#include <algorithm>
#include <cassert>

#include "tape/commit.h"
#include "tape/subtotal.h"

namespace tallimo {

void RowUp(Calc& c) {
    if (c.CurRow == 0) return;  // not even an invalid line is reported here
    CommitRow(c);
    if (c.ErrFlag == kOn) return;

    --c.CurRow;
    c.Did.Arrived = true;
    if (c.CurRow < c.TopRow) {
        // Scroll by one: every slot but the new current one (slot 0) shows a different row.
        --c.TopRow;
        for (int slot = kBottomSlot; slot >= 1; --slot) ShowRow(c, slot);
    } else {
        // Leaving the empty new row stored nothing: ShowRow draws it as a row past the tape.
        ShowRow(c, c.CurRow + 1 - c.TopRow);
    }
    ShowCurRow(c);
    if (c.SubMode == kOn) ShowSubtotal(c);
}

void GoHome(Calc& c) {
    if (c.CurRow <= 0) return;
    CommitRow(c);
    if (c.ErrFlag == kOn) return;
    c.TopRow = 0;
    c.CurRow = 0;
    c.Did.Arrived = true;
    ShowAll(c);
}

void GoEnd(Calc& c) {
    if (c.CurRow == kLastTapeRow) {
        Refuse(c, Refusal::TapeFull);
        return;
    }
    if (c.CurRow > c.LastRow) {
        // Already at the end: a typed line is entered as Enter would, an empty one stays.
        if (c.EqaLen > 0) RowDown(c);
        return;
    }
    CommitRow(c);
    if (c.ErrFlag == kOn) return;

    if (c.LastRow == kLastTapeRow) {
        c.TopRow = kLastTapeRow - kBottomSlot;
        c.CurRow = kLastTapeRow;
    } else {
        // The new row goes to the bottom slot once six rows stand above it.
        c.CurRow = static_cast<std::int16_t>(c.LastRow + 1);
        c.TopRow = static_cast<std::int16_t>(std::max(0, c.CurRow - kBottomSlot));
    }
    c.Did.Arrived = true;
    ShowAll(c);
}

void PageMove(Calc& c, int d) {
    assert(d == -kSlots || d == kSlots);
    CommitRow(c);
    if (c.ErrFlag == kOn) return;

    if (d < 0) {
        c.TopRow = c.TopRow < kSlots ? 0 : static_cast<std::int16_t>(c.TopRow - kSlots);
        c.CurRow = c.TopRow;
        c.Did.Arrived = true;
        ShowAll(c);
        return;
    }
    if (c.LastRow == kLastTapeRow) {
        // A full tape has no new row: the page that finds row 99 in the window lands on it.
        if (c.TopRow + kBottomSlot < kLastTapeRow) {
            c.TopRow = static_cast<std::int16_t>(c.TopRow + kSlots);
            c.CurRow = c.TopRow;
        } else {
            c.CurRow = kLastTapeRow;
        }
        c.Did.Arrived = true;
        ShowAll(c);
        return;
    }
    const int new_row = c.LastRow + 1;
    if (new_row > c.TopRow + kBottomSlot) {
        // The new row lies below the window; the page lands on the window's top row.
        c.TopRow = static_cast<std::int16_t>(c.TopRow + kSlots);
        c.CurRow = c.TopRow;
        c.Did.Arrived = true;
        ShowAll(c);
    } else if (c.CurRow < new_row) {
        c.CurRow = static_cast<std::int16_t>(new_row);
        c.Did.Arrived = true;
        ShowAll(c);
    }
}

}  // namespace tallimo

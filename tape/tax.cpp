// The tax row appended after the last row of the tape.
#include "tape/tax.h"

#include <string>

#include "core/amount.h"
#include "editor/editor.h"
#include "tape/commit.h"

namespace tallimo {

namespace {

// The tax row and the new row after it must both lie within the tape's 100 rows.
constexpr int kLastRowForTax = kTapeRows - 3;

// The last five stored rows into slots 0..4, slot 5 ready for the tax row; slot 6, where the
// next new row comes, is cleared of the row it showed.
void MoveWindowToEnd(Calc& c) {
    c.TopRow = static_cast<std::int16_t>(c.LastRow - 4);
    for (int slot = 0; slot <= 4; ++slot) ShowRow(c, slot);
    c.AnsWin.at(5) = BlankAns();
    c.EqaWin.at(6) = "";
}

}  // namespace

void AddTax(Calc& c) {
    // On an empty tape "0" counts as nothing wherever the cursor stands.
    if (c.LastRow < 0 && (c.EqaLen == 0 || c.CurEqa == "0")) return;

    if (c.LastRow >= 0 && c.CurRow > c.LastRow && c.LineIsEmpty()) {
        // The empty new row: nothing to commit, and its slot already shows a blank answer.
        if (c.TotalAmt == Amount{}) {
            ShowCurRow(c);
            return;
        }
        if (c.LastRow > kLastRowForTax) {
            ShowCurRow(c);
            ErrSound(c);
            return;
        }
        if (c.LastRow - c.TopRow > 4) MoveWindowToEnd(c);
    } else {
        CommitRow(c);
        if (c.ErrFlag == kOn) return;
        const int slot = c.CurRow - c.TopRow;
        if (c.TotalAmt == Amount{}) {
            ShowRow(c, slot);
            ShowCurRow(c);
            return;
        }
        if (c.LastRow > kLastRowForTax) {
            ShowRow(c, slot);
            ErrSound(c);
            ShowCurRow(c);
            return;
        }
        if (c.LastRow - c.TopRow > 4) {
            MoveWindowToEnd(c);
            c.AnsWin.at(6) = BlankAns();
        } else {
            // The row just committed, drawn as a stored row now that the editor leaves it.
            ShowRow(c, slot);
        }
    }

    c.CurRow = static_cast<std::int16_t>(c.LastRow + 1);
    const std::string line = AmountText(c.TotalAmt) + "*" + c.TaxRate;
    const int n = static_cast<int>(line.size());
    if (n > kLineCells) {
        ErrSound(c);
        ShowCurRow(c);
        return;
    }
    // A full line has no position after its end: the cursor stands on its last cell.
    LoadLine(c, line);
    ShowEqa(c);
    RowDown(c);
}

}  // namespace tallimo

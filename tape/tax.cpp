// The tax row appended after the last row of the tape.
#include "tape/tax.h"

#include <optional>
#include <string>
#include <utility>

#include "core/amount.h"
#include "editor/editor.h"
#include "tape/commit.h"

namespace tallimo {

namespace {

// The tax row and the new row after it must both lie within the tape's 100 rows.
constexpr int kLastRowForTax = kLastTapeRow - 2;
// After a window move the tax row comes into this slot and the new row after it into the
// bottom slot, with the last stored rows in the slots above.
constexpr int kTaxSlot = kBottomSlot - 1;

// Brings the end of the tape into view for the tax row when the last stored row is not in a
// slot above kTaxSlot: the last stored rows fill those slots, the tax slot's answer and the
// bottom slot's equation are cleared (the answer of the bottom slot too when it showed the row
// just committed). Otherwise the row just committed, if any, is drawn as a stored row now that
// the editor leaves it.
void ShowEndForTax(Calc& c, bool committed) {
    if (c.LastRow - c.TopRow < kTaxSlot) {
        if (committed) ShowRow(c, c.CurRow - c.TopRow);
        return;
    }
    c.TopRow = static_cast<std::int16_t>(c.LastRow + 1 - kTaxSlot);
    for (int slot = 0; slot < kTaxSlot; ++slot) ShowRow(c, slot);
    c.AnsWin.at(kTaxSlot) = BlankAns();
    c.EqaWin.at(kBottomSlot) = "";
    // The empty new row, which sat in the bottom slot, already shows a blank answer there.
    if (committed) c.AnsWin.at(kBottomSlot) = BlankAns();
}

}  // namespace

void AddTax(Calc& c) {
    // On an empty tape "0" counts as nothing wherever the cursor stands.
    if (c.LastRow < 0 && (c.EqaLen == 0 || c.CurEqa == "0")) return;

    // The empty new row after stored rows has nothing to commit; any other line is stored first.
    const bool commit = c.LastRow < 0 || c.CurRow <= c.LastRow || !c.LineIsEmpty();
    if (commit) {
        CommitRow(c);
        if (c.ErrFlag == kOn) return;
    }
    if (c.TotalAmt == Amount{} || c.LastRow > kLastRowForTax) {
        // No tax row: nothing to add on a total of 0, no room for it after 99 stored rows. The
        // current row is drawn again, as a committed line loads back into the editor.
        ShowCurRow(c);
        if (c.TotalAmt != Amount{}) Refuse(c, Refusal::TapeFull);
        return;
    }
    ShowEndForTax(c, commit);

    c.CurRow = static_cast<std::int16_t>(c.LastRow + 1);
    const std::string line = AmountText(c.TotalAmt) + "*" + c.TaxRate;
    if (line.size() > kLineCells) {
        Refuse(c, Refusal::TaxLineTooLong);
        ShowCurRow(c);
        return;
    }
    // A full line has no position after its end: the cursor stands on its last cell.
    LoadLine(c, line);
    ShowEqa(c);
    // The tax row's entry is noted as the tax row, apart from the user's line entered before.
    const std::optional<Entered> users = std::exchange(c.Did.Row, std::nullopt);
    RowDown(c);
    c.Did.Tax = std::exchange(c.Did.Row, users);
}

}  // namespace tallimo

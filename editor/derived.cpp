// Entries that fill the edited line from what the tape already holds: continuing from the
// answer above, writing out a percent, and recalling a shown equation, answer or the total.
#include "editor/derived.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <string_view>

#include "editor/editor.h"

namespace tallimo {

namespace {

// Appends text after the last cell and puts the cursor at the end, which on a full line is
// its last cell. Any text of the empty line, "" or the marker "0", gives way to the cells.
void AppendAtEnd(Calc& c, std::string_view text) {
    assert(c.EqaLen + text.size() <= kLineCells);
    std::copy(text.begin(), text.end(), c.EqaChr.begin() + c.EqaLen);
    c.EqaLen = static_cast<std::int16_t>(c.EqaLen + text.size());
    RebuildEqa(c);
    c.CurPos = std::min<std::int16_t>(c.EqaLen, kLastCell);
}

// A recall: nothing to append is silent, a text that would overflow the line is refused, and
// one that fills it exactly beeps.
void Recall(Calc& c, std::string_view text) {
    if (text.empty()) return;
    if (c.EqaLen + text.size() > kLineCells) {
        Refuse(c, Refusal::LineFull);
        return;
    }
    AppendAtEnd(c, text);
    if (c.EqaLen == kLineCells) Beep(c);
    ShowEqa(c);
}

}  // namespace

void ContinueAns(Calc& c, int code) {
    assert(code == '+' || code == '*' || code == '/');
    // The dispatch calls it only below row 0, where there is an answer above.
    assert(c.CurRow > 0 && c.EqaLen == 0);
    const std::string text = AmountText(c.RowAns[c.CurRow - 1]);
    // An answer in range has at most 18 characters; only a damaged tape could leave no cell
    // for the operator, and then the line is kept rather than overrun.
    if (text.size() >= kLineCells) {
        Refuse(c, Refusal::LineFull);
        return;
    }
    LoadLine(c, text);
    PutChar(c, static_cast<char>(code));
    ShowEqa(c);
}

// "%" is no operator of the evaluator: 200*5% is written out as 200*5/100.
bool PutPercent(Calc& c) {
    constexpr std::string_view kPercent = "/100";
    if (c.EqaLen == 0 || c.CurPos != c.EqaLen) {
        Refuse(c, Refusal::OperatorHere);
        return false;
    }
    if (c.EqaLen + kPercent.size() > kLineCells) {
        Refuse(c, Refusal::LineFull);
        return false;
    }
    // Filling the line to 20 here is no overflow warning: the cursor simply rests on cell 19.
    AppendAtEnd(c, kPercent);
    ShowEqa(c);
    return true;
}

void RecallEqa(Calc& c, int slot) {
    assert(slot >= 0 && slot < kSlots);  // the dispatch passes only the window's slots
    const int row = c.TopRow + slot;
    if (row > c.LastRow) return;
    const std::string& text = c.RowEqa[row];
    if (text == "0") return;  // an empty row
    Recall(c, text);
}

void RecallAns(Calc& c, int slot) {
    assert(slot >= 0 && slot <= kSlots);  // the window's slots, and the total after them
    Amount value = c.TotalAmt;
    if (slot < kSlots) {
        const int row = c.TopRow + slot;
        if (row > c.LastRow) return;
        value = c.RowAns[row];
    }
    const std::string text = AmountText(value);
    if (text == "0") return;
    Recall(c, text);
}

}  // namespace tallimo

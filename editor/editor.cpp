// The edited line: writing characters at the cursor, moving the cursor along its ring,
// removing and opening cells, and drawing the line with its cursor mark.
#include "editor/editor.h"

#include <algorithm>
#include <cassert>

#include "core/alphabet.h"

namespace tallimo {

namespace {

// Removes cell `cell` of the line, closing the gap from the right. The cursor is left alone.
void RemoveCell(Calc& c, int cell) {
    std::copy(c.EqaChr.begin() + cell + 1, c.EqaChr.begin() + c.EqaLen, c.EqaChr.begin() + cell);
    --c.EqaLen;
    RebuildEqa(c);
}

}  // namespace

void RebuildEqa(Calc& c) { c.CurEqa.assign(c.EqaChr.data(), c.EqaLen); }

void LoadLine(Calc& c, std::string_view text) {
    assert(text.size() <= static_cast<std::size_t>(kLineCells));
    std::copy(text.begin(), text.end(), c.EqaChr.begin());
    c.EqaLen = static_cast<std::int16_t>(text.size());
    c.CurEqa.assign(text);
    c.CurPos = std::min<std::int16_t>(c.EqaLen, kLastCell);
}

bool PutChar(Calc& c, char ch) {
    assert(c.CurPos <= c.EqaLen && c.CurPos <= kLastCell);
    // The text follows the cells one character at a time; an empty line may hold the marker.
    const bool at_end = c.CurPos == c.EqaLen;
    if (at_end) {
        if (c.EqaLen == 0) c.CurEqa.clear();
        ++c.EqaLen;
        c.CurEqa.push_back(ch);
    } else {
        c.CurEqa[c.CurPos] = ch;
    }
    c.EqaChr[c.CurPos] = ch;
    // A full line has no position after its end, so the 20th cell keeps the cursor and every
    // further character overwrites it.
    if (c.CurPos < kLastCell) {
        ++c.CurPos;
    } else {
        Beep(c);
    }
    return at_end;
}

void ShowEqa(Calc& c) {
    if (!c.LineShown) return;
    const int slot = c.CurRow - c.TopRow;
    assert(slot >= 0 && slot < kSlots);
    // Only the cells in use are drawn, so the marker text of an emptied line shows as " ==".
    // The caption is rebuilt in place: typing a line costs no allocation per key.
    std::string& caption = c.EqaWin[slot];
    caption.assign(1, ' ');
    caption.append(c.EqaChr.data(), c.EqaLen);
    if (c.CurPos == c.EqaLen) {
        caption += c.EqaLen == kLastCell ? "=" : "==";
    } else {
        caption[c.CurPos + 1] = '#';
    }
}

bool PutKey(Calc& c, int code) {
    assert((code >= '0' && code <= '9') || code == '.' || code == ' ' || code == '(' ||
           code == ')');
    const bool added = PutChar(c, static_cast<char>(code));
    ShowEqa(c);
    return added;
}

bool PutOp(Calc& c, int code) {
    const char op = static_cast<char>(code);
    assert(IsOperator(op));
    // "+" and "-" may stand anywhere ("-" is also a sign); "*" and "/" need something before
    // them that is not itself an operator. Only the one cell before the cursor is looked at.
    if ((op == '*' || op == '/') && (c.CurPos == 0 || IsOperator(c.EqaChr[c.CurPos - 1]))) {
        Refuse(c, Refusal::OperatorHere);
        return false;
    }
    const bool added = PutChar(c, op);
    ShowEqa(c);
    return added;
}

// The ring of cursor positions is 0..EqaLen for a short line and 0..19 for a full one.
void CursorRight(Calc& c) {
    if (c.EqaLen == 0) return;
    if (c.CurPos == c.EqaLen || c.CurPos == kLastCell) {
        c.CurPos = 0;
    } else {
        ++c.CurPos;
    }
    c.Did.CursorMoved = true;
    ShowEqa(c);
}

void CursorLeft(Calc& c) {
    if (c.EqaLen == 0) return;
    if (c.CurPos > 0) {
        --c.CurPos;
    } else {
        c.CurPos = std::min<std::int16_t>(c.EqaLen, kLastCell);
    }
    c.Did.CursorMoved = true;
    ShowEqa(c);
}

void BackSpace(Calc& c) {
    if (c.CurPos == 0) return;
    if (c.EqaLen == 1) {
        ClearLine(c);
        return;
    }
    // The cursor keeps standing on the same character, or after the end.
    RemoveCell(c, c.CurPos - 1);
    --c.CurPos;
    ShowEqa(c);
}

void ClearLine(Calc& c) {
    c.EqaLen = 0;
    c.CurPos = 0;
    c.CurEqa = "0";
    c.EqaWin[c.CurRow - c.TopRow] = " ==";
}

void DeleteChar(Calc& c) {
    // Del calls it only with a character under the cursor and another beside it (a single
    // character is cleared to the marker instead). Without a character under the cursor there
    // would be nothing to remove, and the cursor would be left past the end.
    assert(c.EqaLen >= 2 && c.CurPos < c.EqaLen);
    RemoveCell(c, c.CurPos);
    ShowEqa(c);
}

void InsertBlank(Calc& c) {
    assert(c.CurPos < c.EqaLen);
    if (c.EqaLen == kLineCells) {
        Refuse(c, Refusal::LineFull);
        return;
    }
    std::copy_backward(c.EqaChr.begin() + c.CurPos, c.EqaChr.begin() + c.EqaLen,
                       c.EqaChr.begin() + c.EqaLen + 1);
    c.EqaChr[c.CurPos] = ' ';
    ++c.EqaLen;
    RebuildEqa(c);
    ShowEqa(c);
}

}  // namespace tallimo

// The edited line of at most twenty cells, its cursor and its caption.
#pragma once

#include <string_view>

#include "core/state.h"

namespace tallimo {

// Sets CurEqa to the cells in use, which keeps the line's text and its cells in step.
void RebuildEqa(Calc& c);

// Replaces the line with text (at most 20 characters) and puts the cursor after its end, or on
// the last cell of a full line, as a line loaded for editing stands. Does not redraw.
void LoadLine(Calc& c, std::string_view text);

// Writes ch at the cursor (extending the line when the cursor is after the end) and moves
// the cursor on; at the 20th cell the cursor stays and the beep sounds. Does not redraw.
// True when ch was added at the end of the line, false when it took the place of a
// character (under the cursor, or in the 20th cell of a full line).
bool PutChar(Calc& c, char ch);

// Draws the line with its cursor mark in the current row's equation label; nothing when no
// window shows the line (LineShown off).
void ShowEqa(Calc& c);

// Enters a digit, ".", blank, "(" or ")" (codes 48-57, 46, 32, 40, 41). Always accepted.
// True, as PutChar, when the character was added at the end of the line.
bool PutKey(Calc& c, int code);

// Enters "+" or "-" always; "*" or "/" unless the cursor is at the start of the line or just
// after an operator, which plays the error sample and changes nothing. True when the operator
// was added at the end of the line; false when refused or written over a character.
bool PutOp(Calc& c, int code);

// Move the cursor one position along the ring of positions and redraw; nothing on an empty line.
void CursorRight(Calc& c);
void CursorLeft(Calc& c);

// Removes the character before the cursor; nothing with the cursor on the first cell.
void BackSpace(Calc& c);

// Empties the line to the marker "0" and shows " ==".
void ClearLine(Calc& c);

// Removes the character under the cursor (line of at least two, cursor on a character).
void DeleteChar(Calc& c);

// Opens a blank under the cursor (cursor on a character); refused on a full line.
void InsertBlank(Calc& c);

}  // namespace tallimo

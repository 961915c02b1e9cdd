// Entries that fill the edited line from what the tape already holds.
#pragma once

#include "core/state.h"

namespace tallimo {

// On an empty line of a row below the first: the line becomes the answer of the row above
// followed by "+", "*" or "/" (codes 43, 42, 47).
void ContinueAns(Calc& c, int code);

// Appends "/100" at the end of the line; refused on an empty line, with the cursor not after
// the end, or on a line of 17 characters or more. True when it was appended.
bool PutPercent(Calc& c);

// Appends the stored equation of the row in slot 0..6; nothing for an empty slot or row,
// refused when the line would exceed 20 characters, a beep when it reaches exactly 20.
void RecallEqa(Calc& c, int slot);

// Appends the answer of the row in slot 0..6 as text, slot 7 being the total; nothing for
// an empty slot or a zero amount; limits as RecallEqa.
void RecallAns(Calc& c, int slot);

}  // namespace tallimo

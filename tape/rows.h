// Opening and removing rows, and emptying the tape.
#pragma once

#include "core/state.h"

namespace tallimo {

// Ins: a blank under the cursor inside the line; with the cursor after the end, commits and
// opens an empty row below a stored row that has rows after it; error sample on a full tape.
void InsertKey(Calc& c);

// Opens the empty row "0" below CurRow and makes it current.
void InsertRow(Calc& c);

// Del: removes the character under the cursor, clears the line when the cursor is after the
// end, and on an already empty line commits it and removes the row.
void DeleteKey(Calc& c);

// Removes row CurRow; the rows below move up.
void DeleteRow(Calc& c);

// Clr: empties the tape, the window and the total (the data file is untouched).
void ClearAll(Calc& c);

}  // namespace tallimo

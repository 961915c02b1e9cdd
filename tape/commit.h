// Committing the edited line into the tape, moving down, and drawing the seven slots.
#pragma once

#include "core/state.h"

namespace tallimo {

// Evaluates the edited line and stores it in row CurRow with the total kept. ErrFlag 0 when
// stored or when there was nothing to do (empty new row, unchanged stored row); ErrFlag -1
// and one error sample when the line is bad or its answer or the new total reaches 10^12.
// Redraws only the total label.
void CommitRow(Calc& c);

// Enter: during a read-back only requests the stop. Otherwise commits and moves one row down,
// scrolling the window at slot 6; silent on the empty new row, error sample on row 99.
void RowDown(Calc& c);

// Draws slot 0..6 from the tape; never touches the line editor.
void ShowRow(Calc& c, int slot);

// Loads row CurRow into the line editor and draws its slot.
void ShowCurRow(Calc& c);

// Redraws all seven slots, the current one last.
void ShowAll(Calc& c);

}  // namespace tallimo

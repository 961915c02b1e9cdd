// Moving the line editor through the tape; every move commits the edited row first.
#pragma once

#include "core/state.h"

namespace tallimo {

// One row up (nothing on row 0); scrolls the window at slot 0.
void RowUp(Calc& c);

// To row 0 at the top of the window (nothing on row 0).
void GoHome(Calc& c);

// To the new row after the last stored one (row 99 on a full tape); error sample on row 99.
void GoEnd(Calc& c);

// Moves the window by a page: d is -7 (up) or +7 (down).
void PageMove(Calc& c, int d);

}  // namespace tallimo

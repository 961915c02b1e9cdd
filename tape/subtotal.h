// Subtotal mode, the sum of a run of rows shown in place of the total, and the copy of the
// total or subtotal to the clipboard.
#pragma once

#include "core/state.h"

namespace tallimo {

// Recomputes and shows the subtotal of the run between SubTop and CurRow and blanks the
// answers outside it. Called by the moves while subtotal mode is on.
void ShowSubtotal(Calc& c);

// Switches subtotal mode on or off.
void ToggleTotal(Calc& c);

// C: puts the total, or the subtotal in subtotal mode, on the clipboard as its shortest text.
void CopyTotal(Calc& c);

}  // namespace tallimo

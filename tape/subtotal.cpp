// Subtotal mode: the sum of a run of rows shown in place of the total.
#include "tape/subtotal.h"

namespace tallimo {

// Subtotal mode is not built yet: until it is, these leave the state and the captions
// untouched, so the moves that call ShowSubtotal behave as outside the mode.
void ShowSubtotal(Calc&) {}
void ToggleTotal(Calc&) {}
void CopyTotal(Calc&) {}

}  // namespace tallimo

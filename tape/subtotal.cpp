// PLACEHOLDER: to be written by its owner.
#include "tape/subtotal.h"

namespace tallimo {

void ShowSubtotal(Calc&) {}
void ToggleTotal(Calc&) {}

}  // namespace tallimo

// PLACEHOLDER: to be written by its owner.
#include "tape/navigate.h"

namespace tallimo {

void RowUp(Calc&) {}
void GoHome(Calc&) {}
void GoEnd(Calc&) {}
void PageMove(Calc&, int) {}

}  // namespace tallimo

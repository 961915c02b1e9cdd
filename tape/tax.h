// The tax row: the total times the tax rate, appended after the last row with one key.
#pragma once

#include "core/state.h"

namespace tallimo {

// Tax, X, Z: commits the edited line, then appends the row "total*rate" after the last
// stored row and enters it as Enter would, so that the total grows by the tax; the window
// moves to show the last five rows, the tax row and the next new row. Nothing on an empty
// tape with an empty line or "0", no row for a total of 0, error sample with 99 stored rows
// or a tax line longer than 20 characters.
void AddTax(Calc& c);

}  // namespace tallimo

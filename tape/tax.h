// The tax row: the total times the tax rate, appended after the last row with one key.
#pragma once

#include "core/state.h"

namespace tallimo {

// Tax, X, Z: commits the edited line, then appends the row "total*rate" (for a total of 12.50
// and the rate .05: 12.5*.05) after the last stored row and enters it as Enter would, so that
// the total grows by the tax. When the last stored row is not in slots 0..4 the window moves
// so that the last five rows fill them, the tax row comes into slot 5 and the next new row into
// slot 6. Does nothing on an empty tape whose line is empty or "0"; no row for a total of 0;
// the error sample with 99 stored rows or a tax line longer than 20 characters (the commit and
// the window move already made stand), and when the tax row's own commit is refused (the tax
// line then stays in the editor on the new row).
void AddTax(Calc& c);

}  // namespace tallimo

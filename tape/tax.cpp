// The tax row appended after the last row of the tape.
#include "tape/tax.h"

namespace tallimo {

// Not built yet: the tax row lands here next.
void AddTax(Calc&) {}

}  // namespace tallimo

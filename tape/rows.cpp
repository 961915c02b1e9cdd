// PLACEHOLDER: to be written by its owner.
#include "tape/rows.h"

namespace tallimo {

void InsertKey(Calc&) {}
void InsertRow(Calc&) {}
void DeleteKey(Calc&) {}
void DeleteRow(Calc&) {}
void ClearAll(Calc&) {}

}  // namespace tallimo

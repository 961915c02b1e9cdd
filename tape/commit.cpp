// PLACEHOLDER: to be written by its owner.
#include "tape/commit.h"

namespace tallimo {

void CommitRow(Calc&) {}
void RowDown(Calc&) {}
void ShowRow(Calc&, int) {}
void ShowCurRow(Calc&) {}
void ShowAll(Calc&) {}

}  // namespace tallimo

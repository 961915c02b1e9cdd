// PLACEHOLDER: to be written by its owner.
#include "editor/derived.h"

namespace tallimo {

void ContinueAns(Calc&, int) {}
void PutPercent(Calc&) {}
void RecallEqa(Calc&, int) {}
void RecallAns(Calc&, int) {}

}  // namespace tallimo

// PLACEHOLDER: to be written by its owner.
#include "eval/eval.h"

namespace tallimo {

void CheckEqa(Calc&) {}
void EvalEqa(Calc&) {}

}  // namespace tallimo

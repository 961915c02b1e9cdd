// Checking the edited line as a whole and evaluating it to an answer rounded to hundredths.
#pragma once

#include "core/state.h"

namespace tallimo {

// Looks at the line in cells 0..EqaLen-1: refuses nested or unbalanced groups, more points
// than digits and a line ending in an operator; settles an empty line (or one of blanks and
// parentheses only) as CurAns 0; hands anything else to EvalEqa. On refusal sets ErrFlag -1
// and plays the error sample once. Never sets ErrFlag to 0.
void CheckEqa(Calc& c);

// Tokenizes the checked line into TokOp/TokVal, folds it and stores the result, rounded to
// hundredths, in CurAns. On refusal (bad operand, second point, division by zero, result of
// magnitude 10^12 or more) sets ErrFlag -1, plays the error sample, and leaves CurAns alone.
void EvalEqa(Calc& c);

}  // namespace tallimo

// The evaluator's steps one by one, silent, for EvalEqa and for tests that look inside it.
#pragma once

#include "core/state.h"

namespace tallimo {

// The step of the evaluation that refused a line, or Done when CurAns holds the answer.
enum class EvalStep {
    Done,
    Tokens,         // an operand cannot begin here, a digit or point after ")", a second
                    // point in one number, a number without a digit
    InnerProducts,  // division by zero inside a group
    OuterProducts,  // division by zero outside groups, also by a group worth 0
    Range,          // the sum reaches 10^12 in magnitude before rounding
};

// Cuts cells 0..EqaLen-1 into the token table. Returns kmax, the index of the last entry
// written, or -1 when the line is refused (the table may then be partly written).
int Tokenize(Calc& c);

// Tokenizes, folds and rounds the line; sets CurAns only on Done. Plays no sound and leaves
// ErrFlag alone. The line must have passed the whole-line check.
EvalStep RunEval(Calc& c);

}  // namespace tallimo

// One checker of the state record's invariants and of the picture the window shows, shared
// by the random-input tests, the data file's fuzz target and the fixtures. Free of any test
// framework, so that the fuzz build can use it too.
#pragma once

#include <string>

#include "core/state.h"

namespace tallimo {

// Every broken invariant of the edited line (cursor, length, cells and text), one a line.
std::string LineViolations(const State& s);

// Every broken invariant of the record, one a line; empty when the record is sound. With
// total_is_sum the total must equal the sum of the stored answers (a loaded file's total is
// taken as stored, so a check right after loading a whole file passes false).
std::string RecordViolations(const State& s, bool total_is_sum = true);

// Every caption of the seven slots and the total that does not follow from the record, one a
// line. In subtotal mode the answers outside the range must be blank, those inside it drawn,
// and the total label must show the subtotal, which must be the sum of the range.
std::string WindowViolations(const Calc& c);

// Both of the above.
std::string Violations(const Calc& c, bool total_is_sum = true);

}  // namespace tallimo

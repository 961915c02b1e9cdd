// Putting a line into the line editor by hand: the one way the tests set up an edited line
// without typing it.
#pragma once

#include <string_view>

#include "core/state.h"

namespace tallimo {

// The cursor after the last character, or on the last cell of a full line.
inline constexpr int kLineEnd = -1;

// Fills the cells with text, sets CurEqa, EqaLen and CurPos (cur_pos, or kLineEnd), and draws
// the line in the current row's slot. An empty text leaves the line as the user empties it:
// no cells in use and the marker "0".
void PutLine(Calc& c, std::string_view text, int cur_pos = kLineEnd);

}  // namespace tallimo

// Subtotal mode, the sum of a run of rows shown in place of the total, and the copies of the
// total or subtotal and of the current row to the clipboard.
#pragma once

#include "core/state.h"

namespace tallimo {

// The captions of the word in front of the total in the mode, and after the mode was left
// because a subtotal went out of range (outside the mode: kTotalWord).
inline constexpr const char* kSubtotalWord = "Subtotal      ";
inline constexpr const char* kOutOfRangeWord = "TOTAL         ";

// Shows the sum of the rows from SubTop to CurRow (rows past the tape add nothing) in the total
// label and blanks the visible answers outside that run. A sum of 10^12 or more in magnitude
// plays the error sample, redraws every slot, shows the total under "TOTAL         " and leaves
// the mode. Called on entering the mode and after every move made in it.
void ShowSubtotal(Calc& c);

// The run of rows that subtotal mode sums: from the lower of SubTop and CurRow to the higher.
struct SubRange {
    int First, Last;
};
SubRange SubRun(const State& s);

// T, the word label, and Clr or Escape in the mode. Leaving: every answer and the total shown
// again under "Total         ". Entering: nothing on an empty tape with an empty line; on the
// empty new row the run starts there at 0; elsewhere the edited line is committed first (a
// refused commit keeps the mode off) and the run starts at the current row. Entering on a row
// whose stored answer is itself out of range keeps the mode off: error sample, the total under
// "TOTAL         ".
void ToggleTotal(Calc& c);

// C: puts the total, or the subtotal in subtotal mode, on the clipboard as its shortest text
// ("12.5", "-3", "0"). The edited line is not committed first.
void CopyTotal(Calc& c);

// Ctrl+C: puts the current stored row on the clipboard as "equation = answer", the answer in
// its shortest text ("10/4 = 2.5"; an empty row "0 = 0"). The stored row, not a line still
// being typed over it. Error sample on the new row, which holds nothing yet.
void CopyRow(Calc& c);

// Puts text on the clipboard and notes it as what the input copied.
void Copy(Calc& c, const std::string& text);

}  // namespace tallimo

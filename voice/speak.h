// Speaking texts as sequences of voice samples, and reading the tape aloud with the window
// following the row being read.
#pragma once

#include <string_view>

#include "core/state.h"

namespace tallimo {

// The voice folder's name, beside the program or in the installed data folder.
inline constexpr const char* kVoiceFolderName = "tallimowave";

// Plays one sample per character of text ("-" as the sign after an operator or "(" or at the
// start, else as the subtraction) and then the pause "ma.wav". Lets window events run after
// every sample and returns at once, without the pause, when StopReq is on after a sample.
void SpeakText(Calc& c, std::string_view text);

// S: during a read-back only requests the stop. Otherwise reads the rows aloud, from row 0
// when the new row's line is empty, else from the current row after committing it, each row
// current while it is read, then the total. Nothing on an empty tape with an empty line.
void SpeakTape(Calc& c);

// S in subtotal mode: reads the equations of the subtotal range, then the subtotal; the
// window does not move. During a read-back only requests the stop.
void SpeakSubRange(Calc& c);

// Lets window events run, then speaks the total.
void SpeakTotal(Calc& c);

// Lets window events run, then speaks the subtotal.
void SpeakSubtotal(Calc& c);

}  // namespace tallimo

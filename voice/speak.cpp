// Speaking texts as voice samples, and the read-back of the tape and of the subtotal range.
#include "voice/speak.h"

namespace tallimo {

// Not built yet: the read-back lands here next.
void SpeakText(Calc&, std::string_view) {}
void SpeakTape(Calc&) {}
void SpeakSubRange(Calc&) {}
void SpeakTotal(Calc&) {}
void SpeakSubtotal(Calc&) {}

}  // namespace tallimo

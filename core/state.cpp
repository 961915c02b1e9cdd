// The two sounds every part of the calculator may make.
#include "core/state.h"

namespace tallimo {

void ErrSound(Calc& c) { c.Io.PlaySample(c.WavDir + "err.wav"); }

void Refuse(Calc& c, Refusal why) {
    if (c.Did.Refused == Refusal::None) c.Did.Refused = why;
    ErrSound(c);
}

void RequestStop(Calc& c) {
    c.StopReq = kOn;
    c.Did.ReadBack = true;
}

void Beep(Calc& c) { c.Io.Beep(); }

}  // namespace tallimo

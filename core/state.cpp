// The two sounds every part of the calculator may make.
#include "core/state.h"

namespace tallimo {

void ErrSound(Calc& c) { c.Io.PlaySample(c.WavDir + "err.wav"); }

void Beep(Calc& c) { c.Io.Beep(); }

}  // namespace tallimo

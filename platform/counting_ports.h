// Ports for a calculator with no window and no sound device: they only count what the
// calculator asked for, so that a refusal shows as an error sample or a beep.
#pragma once

#include <string>

#include "core/state.h"

namespace tallimo {

class CountingPorts final : public Ports {
  public:
    Sound PlaySample(const std::string&) override {
        ++Samples;
        return Sound::Played;
    }
    void Beep() override { ++Beeps; }
    void PumpEvents() override {}
    void SetClipboard(const std::string&) override {}

    int Samples = 0;
    int Beeps = 0;
};

}  // namespace tallimo

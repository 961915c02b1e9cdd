// A Ports that records what the calculator played, beeped and copied, and whose event pump
// runs scripted inputs: the test's stand-in for the window and the sound device.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/state.h"

namespace tallimo {

class FakePorts : public Ports {
  public:
    void PlaySample(const std::string& path) override;
    void Beep() override { ++Beeps; }
    void PumpEvents() override;
    void SetClipboard(const std::string& text) override {
        Clipboard = text;
        ++ClipboardWrites;
    }

    // The file names (the last path component) of the samples played, in order.
    std::vector<std::string> Samples;
    int Beeps = 0;
    int Pumps = 0;
    std::string Clipboard;
    int ClipboardWrites = 0;

    // Each pump of events runs the next scripted input, if any (one per pump).
    std::deque<std::function<void()>> Script;
    // Runs on every sample played, after it is recorded (for stop requests mid-sample).
    std::function<void(const std::string& name)> OnSample;
    // Runs at the start of every pump, before the scripted input: where the window would show
    // the captions.
    std::function<void()> OnPump;

    int ErrSounds() const;
};

// A Calc on a FakePorts, with the voice folder set so that sample names are recognisable.
struct FakeCalc {
    FakePorts Io;
    Calc C{Io};
    FakeCalc() { C.WavDir = "/voice/"; }
};

}  // namespace tallimo

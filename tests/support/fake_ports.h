// A Ports that records what the calculator played, beeped and copied, and whose event pump
// runs scripted inputs: the test's stand-in for the window and the sound device.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/state.h"

namespace tallimo {

class FakePorts : public Ports {
  public:
    Sound PlaySample(const std::string& path) override;
    Sound PlayFirstOfRun(const std::string& path) override;
    // The clock moves only when a test moves it, or by SampleLength with every sample played.
    std::chrono::steady_clock::time_point Now() override { return Clock; }
    void Wait(std::chrono::milliseconds how_long) { Clock += how_long; }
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

    // The indices in Samples of those played as the first of a read-back.
    std::vector<std::size_t> FirstOfRun;
    // What each sample's playing answers (index in Samples, file name); Played without it.
    std::function<Sound(std::size_t index, const std::string& name)> Answer;
    std::chrono::steady_clock::time_point Clock{std::chrono::hours(1)};
    std::chrono::milliseconds SampleLength{100};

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

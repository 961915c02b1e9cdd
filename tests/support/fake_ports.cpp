// Recording of sounds and scripted event pumping for the tests.
#include "tests/support/fake_ports.h"

#include <algorithm>

namespace tallimo {

Sound FakePorts::PlaySample(const std::string& path) {
    auto slash = path.find_last_of("/\\");
    Samples.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
    Clock += SampleLength;
    if (OnSample) OnSample(Samples.back());
    return Answer ? Answer(Samples.size() - 1, Samples.back()) : Sound::Played;
}

Sound FakePorts::PlayFirstOfRun(const std::string& path) {
    // Read before PlaySample appends, so the size is the new sample's index.
    FirstOfRun.push_back(Samples.size());
    return PlaySample(path);
}

void FakePorts::PumpEvents() {
    ++Pumps;
    if (OnPump) OnPump();
    if (!Script.empty()) {
        // Taken off the queue before it runs, so an input that itself pumps events runs the next
        // one, not itself again.
        auto next = std::move(Script.front());
        Script.pop_front();
        next();
    }
}

int FakePorts::ErrSounds() const {
    // Counts recorded names, so an err.wav counts whatever Answer returned for it.
    return static_cast<int>(std::count(Samples.begin(), Samples.end(), "err.wav"));
}

}  // namespace tallimo

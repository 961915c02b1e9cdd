// Synchronous playback of one WAV sample on the real sound device.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "core/state.h"

namespace tallimo {

// Decodes a WAV file and plays it on ALSA's default device, returning when only its last few
// milliseconds are still queued there: the caller waits about the sample's length, and a
// sample played next follows it with no gap. The device stays open and running between
// samples; when nothing follows it runs dry into silence. The device work runs on a worker thread
// so that a hung sound server cannot block the caller for longer than a bound: the device must
// start taking the sample within the start patience, and then play it within its length plus a
// small slack; while the worker is stuck, later calls say Lost at once (a patient call waits for
// it within its patience). A file that is not a sample, or a sample longer than kMaxLength by its
// header, is Skipped before anything is played.
class SamplePlayer {
  public:
    // How long the device may take to start taking a sample: opening it through a sound server
    // takes a few milliseconds; some servers hold the first write of a new stream for seconds,
    // which the first sample of a read-back waits out.
    static constexpr std::chrono::milliseconds kStartSlack{300};
    static constexpr std::chrono::milliseconds kSlowStart{3000};
    // No word of the voice lasts nearly this long; a longer sample would hold the window.
    static constexpr std::chrono::seconds kMaxLength{2};

    SamplePlayer();
    ~SamplePlayer();
    SamplePlayer(const SamplePlayer&) = delete;
    SamplePlayer& operator=(const SamplePlayer&) = delete;

    Sound Play(const std::string& path, std::chrono::milliseconds start_patience = kStartSlack);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tallimo

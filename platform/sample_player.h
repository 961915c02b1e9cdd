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
// so that a hung sound server cannot block the caller for longer than a bound. What the device
// reports tells a slow start from a dead device: one that has not answered the open within the
// start patience is Lost; one that has answered and is running may hold its first frames while
// the server starts the stream (a sound server's null sink holds a new stream for up to two
// seconds), and is waited for up to kSlowStart; once it takes sound it must play the sample
// within its length and a small slack. While the worker is stuck, later calls say Lost at once
// (a patient call waits for it within its patience). A file that is not a sample, or a sample
// longer than kMaxLength by its header, is Skipped before anything is played. A caller may lend
// its wait to what it does meanwhile, every few milliseconds; when that asks to stop, the
// sample is given up: the device drops what it still holds of it (or it is never written, when
// the device has not answered yet), and Play says Skipped. Destroying the player lets a sample
// still queued end (a few tens of milliseconds at most), lets a given-up sample be dropped,
// and never waits for a worker stuck in a device call.
class SamplePlayer {
  public:
    // How long the device may take to answer the open: through a sound server it takes a few
    // milliseconds; a server resuming a suspended output may take longer, which the first
    // sample of a read-back waits out (kSlowStart), and the error sound does not.
    static constexpr std::chrono::milliseconds kStartSlack{300};
    // How long, from the call, a sample waits for a device to answer when it is the first of a
    // read-back, and for any device that has answered to begin taking the sound.
    static constexpr std::chrono::milliseconds kSlowStart{3000};
    // No word of the voice lasts nearly this long; a longer sample would hold the window.
    static constexpr std::chrono::seconds kMaxLength{2};

    SamplePlayer();
    ~SamplePlayer();
    SamplePlayer(const SamplePlayer&) = delete;
    SamplePlayer& operator=(const SamplePlayer&) = delete;

    Sound Play(const std::string& path, std::chrono::milliseconds start_patience = kStartSlack,
               const Ports::Meanwhile& meanwhile = {});

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tallimo

// Synchronous playback of one WAV sample on the real sound device.
#pragma once

#include <memory>
#include <string>

namespace tallimo {

// Decodes a WAV file and plays it on ALSA's default device, returning when only its last few
// milliseconds are still queued there: the caller waits about the sample's length, and a
// sample played next follows it with no gap. The device stays open and running between
// samples; when nothing follows it runs dry into silence. The device work runs on a worker thread
// so that a hung sound server cannot block the caller for longer than the sample's length plus a
// small slack; while the worker is stuck, later calls return at once. Silent on any failure (no
// device, missing or bad file).
class SamplePlayer {
  public:
    SamplePlayer();
    ~SamplePlayer();
    SamplePlayer(const SamplePlayer&) = delete;
    SamplePlayer& operator=(const SamplePlayer&) = delete;

    void Play(const std::string& path);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tallimo

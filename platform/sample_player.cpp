// The sample player: decodes a WAV file with libsndfile and plays it on ALSA's default device
// from one worker thread, so that a sound server that never answers cannot hold the window.
#include "platform/sample_player.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace tallimo {
namespace {

using Clock = std::chrono::steady_clock;

// How much longer than the sample itself the caller waits once the device has begun taking it:
// covers the device's own latency.
constexpr auto kSlack = std::chrono::milliseconds(300);
// The caller gets control back while this much of its sample is still queued in the device, so
// that the next sample is written behind it before the device runs dry: the caller's event
// pump and the next file's decoding take well under this. The stop test after a sample thus
// comes this much early, and the sample still ends whole, because its frames are all queued.
constexpr auto kTail = std::chrono::milliseconds(12);
// Longest single sleep while the queued sound plays out, so that the destructor's stop and
// the caller giving up are seen promptly.
constexpr auto kPollStep = std::chrono::milliseconds(20);
// How often a caller who lends its wait runs what it does meanwhile: often enough that the
// window takes a close at once, seldom enough to cost nothing.
constexpr auto kMeanwhileStep = std::chrono::milliseconds(5);
// The device stays open between samples of one format, so a read-back has no reopen gaps;
// after this long without a sample it is given back to the system.
constexpr auto kIdleClose = std::chrono::seconds(2);
// How long the last frames of a run may take to leave the device at closing: the tail the
// caller left queued and what a sound server still holds of it. The program's end waits for it.
constexpr auto kFinishWait = std::chrono::milliseconds(80);
// How long the destructor waits for the worker to close the device: the finish wait and a
// close, which through a sound server takes a few milliseconds. A worker that is still in a
// device call then is left to the system, so that closing the program never waits for long.
constexpr auto kShutdownWait = std::chrono::milliseconds(120);
// Limits of what is taken for a sample; anything beyond is a broken or foreign file.
constexpr int kMaxChannels = 8;
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
constexpr sf_count_t kMaxSeconds = SamplePlayer::kMaxLength.count();
constexpr sf_count_t kMaxValues = sf_count_t{8} << 20;  // 16 MB of decoded sound at most
// Frames per write: small enough that a stop is seen within a few tens of milliseconds.
constexpr snd_pcm_uframes_t kChunkFrames = 1024;
// The device's buffer holds 100 ms: room for a hiccup of the system. Its period is short, so
// that what the device has taken is known to within a few milliseconds; a sound server only
// asks for more sound once per period.
constexpr unsigned kBufferUs = 100000;
constexpr unsigned kPeriodUs = 4000;

template <class Duration>
snd_pcm_sframes_t FramesIn(Duration d, int rate) {
    return static_cast<snd_pcm_sframes_t>(std::chrono::duration<double>(d).count() * rate);
}

// A decoded sample, interleaved 16-bit.
struct Sample {
    std::vector<short> Data;
    int Channels = 0;
    int Rate = 0;

    snd_pcm_uframes_t Frames() const { return Data.size() / static_cast<size_t>(Channels); }
    Clock::duration Length() const {
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(Frames()) / Rate));
    }
};

// ALSA prints its errors to stderr unless told otherwise; the calculator never prints.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Reads a WAV file whole. Nothing for a missing, empty, foreign or unreadable file, and for one
// whose header announces more than kMaxSeconds: that is known before any sound is read.
std::optional<Sample> Decode(const std::string& path) {
    // Only a regular file: a FIFO or a device node could block the caller or never end. The
    // open cannot block (a FIFO without a writer opens at once), and what was opened is
    // checked, so nothing swapped in after a look at the name gets through.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);  // closes fd from here on
    if (file == nullptr) return std::nullopt;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const bool usable = (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX) &&
                        info.channels >= 1 && info.channels <= kMaxChannels &&
                        info.samplerate >= kMinRate && info.samplerate <= kMaxRate &&
                        info.frames >= 0 && info.frames <= kMaxSeconds * info.samplerate;
    Sample sample;
    if (usable) {
        sample.Channels = info.channels;
        sample.Rate = info.samplerate;
        // The header's frame count is not trusted for the allocation: a broken header may
        // claim anything. Read in chunks until the data ends or the limit is reached.
        const sf_count_t max_frames =
            std::min(kMaxSeconds * info.samplerate, kMaxValues / info.channels);
        std::vector<short> chunk(static_cast<size_t>(kChunkFrames) * info.channels);
        sf_count_t total = 0;
        while (total < max_frames) {
            const sf_count_t want =
                std::min<sf_count_t>(static_cast<sf_count_t>(kChunkFrames), max_frames - total);
            const sf_count_t got = sf_readf_short(file, chunk.data(), want);
            if (got <= 0) break;
            sample.Data.insert(sample.Data.end(), chunk.begin(),
                               chunk.begin() + static_cast<std::ptrdiff_t>(got * info.channels));
            total += got;
        }
    }
    sf_close(file);
    if (sample.Data.empty()) return std::nullopt;
    return sample;
}

// What the caller and the worker share. The worker holds its own reference, so a worker that
// is detached while stuck in a device call still finds this alive when it comes back.
struct Shared {
    std::mutex Mutex;
    std::condition_variable Wake;  // the worker waits here for a sample or the stop
    std::condition_variable Done;  // the caller waits here for the end of its sample
    std::optional<Sample> Job;     // handed over, not yet taken by the worker
    bool Busy = false;             // from hand-over until the worker has finished with it
    // What the device has shown of itself for the current job: it is open and set up for the
    // sample, and then that it plays, its position moving on.
    bool Answered = false;
    bool Taking = false;
    Clock::time_point TakingSince;  // when the position was first seen moving
    bool Failed = false;            // the device could not be opened or failed on the job
    bool Finished = false;          // the worker has closed the device and left its loop
    // Read by the worker between writes, without the lock.
    std::atomic<bool> Stop{false};
    std::atomic<bool> Abandoned{false};  // the caller stopped waiting for the current sample
    // ... because the device did not keep up with it: the worker may be stuck in a device call.
    // A caller who gave up for reasons of its own leaves a worker that drops the sample within
    // a poll step, unless it is still opening the device.
    bool Lagging = false;
};

// The device as the worker keeps it. Only the worker thread touches it. The stream keeps
// running from one sample to the next: each sample is written behind the one before, and the
// worker hands back to the caller when only the last few milliseconds of it are still waiting
// in the device's buffer. When nothing follows, the stream runs dry into silence; the next
// sample prepares it again.
class Device {
  public:
    ~Device() { Close(); }

    bool IsOpen() const { return pcm_ != nullptr; }

    void Close() {
        if (pcm_ != nullptr) snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }

    // Lets what is still queued be heard (at most kFinishWait), then closes: the last sample
    // of a run must not lose its end because the program is closing. When it ends was known
    // when it was handed back: a sound server's delay does not go down once its stream has run
    // dry, so it is not asked again.
    void Finish() {
        if (IsOpen())
            std::this_thread::sleep_until(std::min(heard_by_, Clock::now() + kFinishWait));
        Close();
    }

    // Plays the sample; false when the device could not be opened or failed on the way. The
    // device is used without blocking, so that the worker sees the caller giving up and the
    // program closing within a poll step, and watches the device's position all along.
    bool Play(const Sample& sample, Shared& shared) {
        if (!Ready(sample)) return false;
        Tell(shared, [&] { shared.Answered = true; });
        // The caller may have given up while the open was stuck: a sample heard seconds late
        // would only confuse, so it is dropped.
        if (Gone(shared)) return true;
        // A stream that ran dry after the last sample (or was never started) is prepared
        // again; that underrun is the normal end of a run, not a fault.
        const snd_pcm_state_t state = snd_pcm_state(pcm_);
        if (state != SND_PCM_STATE_RUNNING && state != SND_PCM_STATE_PREPARED) {
            if (snd_pcm_prepare(pcm_) < 0) {
                Close();
                return false;
            }
            written_ = taken_ = 0;
        }
        bool taking = false;
        Clock::time_point taking_since;
        // Notes the device's position moving on: from then on the sample plays at its pace.
        const auto watch = [&] {
            const snd_pcm_uframes_t taken = written_ - std::min(Queued(), written_);
            if (taken <= taken_) return;
            taken_ = taken;
            if (taking) return;
            taking = true;
            taking_since = Clock::now();
            Tell(shared, [&] {
                shared.Taking = true;
                shared.TakingSince = taking_since;
            });
        };
        const short* p = sample.Data.data();
        snd_pcm_uframes_t left = sample.Frames();
        while (left > 0) {
            if (Gone(shared)) {
                snd_pcm_drop(pcm_);
                heard_by_ = Clock::now();
                return true;
            }
            const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, p, std::min(left, kChunkFrames));
            if (n == -EAGAIN || n == 0) {
                // The buffer is full: a device that is slow to start holds it so until its
                // server begins the stream.
                snd_pcm_wait(pcm_, static_cast<int>(kPollStep.count()));
                watch();
                continue;
            }
            if (n < 0) {
                // The caller came back late and the stream ran dry, or the device was
                // suspended: recover quietly and go on; anything else ends the sample.
                if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) {
                    Close();
                    return false;
                }
                if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) written_ = taken_ = 0;
                continue;
            }
            written_ += static_cast<snd_pcm_uframes_t>(n);
            p += static_cast<size_t>(n) * sample.Channels;
            left -= static_cast<snd_pcm_uframes_t>(n);
            watch();
        }
        // A sample shorter than the start threshold is queued but not yet playing.
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED && snd_pcm_start(pcm_) < 0) {
            Close();
            return false;
        }
        // The device's buffer says when the next sample must be there. The clock gives a
        // floor besides, for devices that take the sound faster than it plays: the caller
        // still waits about the sample's length from when the device began taking it.
        const snd_pcm_sframes_t tail = FramesIn(kTail, rate_);
        for (;;) {
            // A caller who gave up on a device slow to play must not hear the rest late; a
            // program closing lets it end (Finish).
            if (shared.Abandoned) {
                snd_pcm_drop(pcm_);
                heard_by_ = Clock::now();
                return true;
            }
            if (shared.Stop) return true;
            watch();
            const snd_pcm_sframes_t waiting = Unsent();
            const auto now = Clock::now();
            const auto not_before =
                taking ? taking_since + sample.Length() - kTail : now + kPollStep;
            if (taking && waiting <= tail && now >= not_before) {
                heard_by_ = now + TimeOf(Unheard());
                return true;
            }
            const auto wait = std::max(waiting > tail ? TimeOf(waiting - tail) : Clock::duration{},
                                       not_before - now);
            std::this_thread::sleep_for(std::min<Clock::duration>(kPollStep, wait));
        }
    }

  private:
    static bool Gone(const Shared& shared) { return shared.Abandoned || shared.Stop; }

    template <class Change>
    static void Tell(Shared& shared, Change change) {
        std::lock_guard lock(shared.Mutex);
        change();
        shared.Done.notify_all();
    }

    // Frames written and still in the device's buffer, started or not.
    snd_pcm_uframes_t Queued() {
        const snd_pcm_state_t state = snd_pcm_state(pcm_);
        if (state != SND_PCM_STATE_RUNNING && state != SND_PCM_STATE_PREPARED) return 0;
        const snd_pcm_sframes_t avail = snd_pcm_avail(pcm_);
        if (avail < 0) return 0;
        return static_cast<snd_pcm_uframes_t>(
            std::max<snd_pcm_sframes_t>(static_cast<snd_pcm_sframes_t>(buffer_) - avail, 0));
    }

    // Frames written and still in the device's buffer, not yet taken for playing; 0 once the
    // stream has run dry. Through a sound server the buffer runs dry while the server still
    // plays its own last few tens of milliseconds, so this, not the delay, says when the next
    // sample must arrive.
    snd_pcm_sframes_t Unsent() {
        if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING) return 0;
        return static_cast<snd_pcm_sframes_t>(Queued());
    }

    // Frames written and not yet heard, including what a sound server still holds.
    snd_pcm_sframes_t Unheard() {
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(pcm_, &delay) < 0) return 0;
        return std::max<snd_pcm_sframes_t>(delay, 0);
    }

    Clock::duration TimeOf(snd_pcm_sframes_t frames) const {
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(frames) / rate_));
    }

    // Opens the device for the sample's format, reusing it when the format is unchanged.
    bool Ready(const Sample& sample) {
        if (IsOpen() && sample.Rate == rate_ && sample.Channels == channels_) return true;
        Finish();
        // ALSA keeps its parsed configuration, and with it a failed server lookup, for the
        // whole process: after a failure it is read afresh, so that a server or card that
        // appears later is found.
        if (failed_) snd_config_update_free_global();
        // Opened without blocking: a card that another program holds says so at once instead
        // of holding the open until it is free.
        if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
            pcm_ = nullptr;
            failed_ = true;
            return false;
        }
        if (!SetUp(sample)) {
            Close();
            failed_ = true;
            return false;
        }
        failed_ = false;
        written_ = taken_ = 0;
        rate_ = sample.Rate;
        channels_ = sample.Channels;
        return true;
    }

    bool SetUp(const Sample& sample) {
        snd_pcm_hw_params_t* hw = nullptr;
        snd_pcm_hw_params_alloca(&hw);
        unsigned buffer_us = kBufferUs;
        unsigned period_us = kPeriodUs;
        snd_pcm_uframes_t period = 0;
        if (snd_pcm_hw_params_any(pcm_, hw) < 0 ||
            snd_pcm_hw_params_set_rate_resample(pcm_, hw, 1) < 0 ||
            snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
            snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16) < 0 ||
            snd_pcm_hw_params_set_channels(pcm_, hw, static_cast<unsigned>(sample.Channels)) < 0 ||
            snd_pcm_hw_params_set_rate(pcm_, hw, static_cast<unsigned>(sample.Rate), 0) < 0 ||
            snd_pcm_hw_params_set_buffer_time_near(pcm_, hw, &buffer_us, nullptr) < 0 ||
            snd_pcm_hw_params_set_period_time_near(pcm_, hw, &period_us, nullptr) < 0 ||
            snd_pcm_hw_params(pcm_, hw) < 0 || snd_pcm_get_params(pcm_, &buffer_, &period) < 0) {
            return false;
        }
        // The stream starts as soon as a period is queued. A sound card that runs dry keeps
        // playing its ring buffer until the underrun is noticed, which would repeat the end
        // of the last sample; having ALSA fill every played part with silence makes the end
        // of a run silent. Sound servers ignore this and play silence anyway.
        snd_pcm_sw_params_t* sw = nullptr;
        snd_pcm_sw_params_alloca(&sw);
        snd_pcm_uframes_t boundary = 0;
        return snd_pcm_sw_params_current(pcm_, sw) == 0 &&
               snd_pcm_sw_params_get_boundary(sw, &boundary) == 0 &&
               snd_pcm_sw_params_set_start_threshold(pcm_, sw, period) == 0 &&
               snd_pcm_sw_params_set_avail_min(pcm_, sw, period) == 0 &&
               snd_pcm_sw_params_set_silence_threshold(pcm_, sw, 0) == 0 &&
               snd_pcm_sw_params_set_silence_size(pcm_, sw, boundary) == 0 &&
               snd_pcm_sw_params(pcm_, sw) == 0;
    }

    snd_pcm_t* pcm_ = nullptr;
    snd_pcm_uframes_t buffer_ = 0;
    // Frames written since the stream was last prepared, and how many of them the device was
    // last seen to have taken.
    snd_pcm_uframes_t written_ = 0;
    snd_pcm_uframes_t taken_ = 0;
    // When what was last handed back has been heard.
    Clock::time_point heard_by_;
    int rate_ = 0;
    int channels_ = 0;
    bool failed_ = false;
};

void WorkerLoop(std::shared_ptr<Shared> shared) {
    Device device;
    std::unique_lock lock(shared->Mutex);
    for (;;) {
        const auto ready = [&] { return shared->Stop || shared->Job.has_value(); };
        if (device.IsOpen()) {
            if (!shared->Wake.wait_for(lock, kIdleClose, ready)) {
                lock.unlock();
                device.Close();
                lock.lock();
                continue;
            }
        } else {
            shared->Wake.wait(lock, ready);
        }
        if (shared->Stop) break;
        Sample sample = std::move(*shared->Job);
        shared->Job.reset();
        lock.unlock();
        const bool played = device.Play(sample, *shared);
        lock.lock();
        shared->Failed = !played;
        shared->Busy = false;
        shared->Done.notify_all();
    }
    lock.unlock();
    device.Finish();
    lock.lock();
    shared->Finished = true;
    shared->Done.notify_all();
}

// How a caller's wait for the worker ended.
enum class Waited {
    Done,      // what it waited for came
    TimedOut,  // the deadline passed first
    GivenUp,   // what the caller does meanwhile asked to stop waiting
};

// Waits, holding lock, until done() or the deadline deadline() gives, which is asked afresh at
// every wake-up (what the device shows of itself moves it). With meanwhile, wakes at least
// every kMeanwhileStep to run it without the lock, and stops waiting when it returns false.
template <class Deadline, class IsDone>
Waited WaitFor(Shared& shared, std::unique_lock<std::mutex>& lock, Deadline deadline, IsDone done,
               const Ports::Meanwhile& meanwhile) {
    while (!done()) {
        const auto until = deadline();
        const auto now = Clock::now();
        if (now >= until) return Waited::TimedOut;
        shared.Done.wait_until(lock, meanwhile ? std::min(until, now + kMeanwhileStep) : until);
        if (done() || !meanwhile) continue;
        lock.unlock();
        const bool go_on = meanwhile();
        lock.lock();
        if (!go_on) return Waited::GivenUp;
    }
    return Waited::Done;
}

}  // namespace

struct SamplePlayer::Impl {
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::thread worker;
};

SamplePlayer::SamplePlayer() : impl_(std::make_unique<Impl>()) {
    snd_lib_error_set_handler(&QuietAlsa);
    impl_->worker = std::thread(WorkerLoop, impl_->shared);
}

SamplePlayer::~SamplePlayer() {
    Shared& shared = *impl_->shared;
    bool finished = false;
    {
        std::unique_lock lock(shared.Mutex);
        shared.Stop = true;
        shared.Wake.notify_all();
        // A worker still busy with a sample its caller gave up on because the device did not
        // keep up, or while it was opening the device, is stuck in a device call, perhaps for
        // good: it is not waited for. Any other closes the device at once, after letting a
        // queued tail be heard, or after dropping the sample its caller gave up on.
        const bool stuck = shared.Busy && shared.Abandoned && (shared.Lagging || !shared.Answered);
        finished =
            !stuck && shared.Done.wait_for(lock, kShutdownWait, [&] { return shared.Finished; });
    }
    // A worker stuck in a device call is left to the system; it holds its own reference to
    // the shared part, and the program is ending anyway.
    if (finished) {
        impl_->worker.join();
    } else {
        impl_->worker.detach();
    }
}

Sound SamplePlayer::Play(const std::string& path, std::chrono::milliseconds start_patience,
                         const Ports::Meanwhile& meanwhile) {
    std::optional<Sample> sample = Decode(path);
    if (!sample) return Sound::Skipped;
    const auto length = sample->Length();
    const auto called = Clock::now();
    const auto start_by = called + start_patience;
    Shared& shared = *impl_->shared;
    std::unique_lock lock(shared.Mutex);
    const auto free = [&] { return !shared.Busy; };
    if (shared.Busy) {
        // Still stuck with an earlier sample: the device is not answering. Only a patient call
        // waits for it to come back.
        if (start_patience <= kStartSlack) return Sound::Lost;
        switch (WaitFor(
            shared, lock, [&] { return start_by; }, free, meanwhile)) {
            case Waited::Done:
                break;
            case Waited::TimedOut:
                return Sound::Lost;
            case Waited::GivenUp:
                return Sound::Skipped;  // nothing was handed over
        }
    }
    shared.Job = std::move(sample);
    shared.Busy = true;
    shared.Answered = false;
    shared.Taking = false;
    shared.Failed = false;
    shared.Abandoned = false;
    shared.Lagging = false;
    shared.Wake.notify_one();
    // What the device has shown so far sets how long it may still take: the open within the
    // patience; a device that answered, to begin taking the sound within the slow start; one
    // that plays, to play the sample within its length and the slack.
    const auto give_up_at = [&] {
        if (!shared.Answered) return start_by;
        if (!shared.Taking) return std::max(start_by, called + kSlowStart);
        return shared.TakingSince + length + kSlack;
    };
    switch (WaitFor(shared, lock, give_up_at, free, meanwhile)) {
        case Waited::Done:
            break;
        case Waited::TimedOut:
            shared.Abandoned = true;
            shared.Lagging = true;
            return Sound::Lost;
        case Waited::GivenUp:
            // The worker drops what the device still holds of it, or plays nothing of it
            // when the device has not answered yet.
            shared.Abandoned = true;
            return Sound::Skipped;
    }
    return shared.Failed ? Sound::Lost : Sound::Played;
}

}  // namespace tallimo

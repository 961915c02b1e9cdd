// The read-back benchmark's program: plays read-backs of a fixed tape through the real sample
// player while logging every sample, then finds those samples again in a recording of the
// sound device and prints the gaps between them, cut or overlapping samples and the time from
// a stop request to silence. It measures; it tests nothing.
//
//   bench_readback play VOICE_DIR LOG [NAME.wav...]
//   bench_readback analyse VOICE_DIR LOG RECORDING RATE
//
// play reads the tape aloud twice: once whole, then again with a stop request made in the
// middle of one sample. Given sample names, it plays those one after another instead of a
// read-back, which measures the player without the rest of the calculator. analyse takes the
// recording as raw 16-bit mono at RATE frames per second.
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/state.h"
#include "dispatch/dispatch.h"
#include "platform/sample_player.h"

namespace tallimo {
namespace {

using Clock = std::chrono::steady_clock;

// Ten rows of the usual shapes: signs, brackets, decimals, every operator.
const char* const kTape[] = {"1234.56",     "-12.5+3", "2*(3+4)", "99.99", "6/(-2)",
                             "1500-250.75", "0.5*8",   "42",      "100/3", "7+8+9"};
// In the second read-back the stop is pressed in the middle of this sample (counted from 0).
constexpr int kStopAt = 12;
// Anything larger than a recording of this many seconds is not ours.
constexpr long kMaxRecordingSeconds = 600;

[[noreturn]] void CannotMeasure(const std::string& why) {
    std::cerr << "bench_readback: cannot measure: " << why << "\n";
    std::exit(2);
}

struct Sound {
    std::vector<short> data;
    int rate = 0;
    int channels = 0;
};

Sound Load(const std::string& path) {
    Sound s;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return s;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) return s;
    s.rate = info.samplerate;
    s.channels = info.channels;
    if (info.frames > 0 && info.frames < sf_count_t{60} * info.samplerate) {
        s.data.resize(static_cast<size_t>(info.frames) * info.channels);
        s.data.resize(static_cast<size_t>(sf_readf_short(f, s.data.data(), info.frames)) *
                      info.channels);
    }
    sf_close(f);
    return s;
}

double Seconds(const Sound& s) {
    return s.rate > 0 && s.channels > 0 ? static_cast<double>(s.data.size()) / s.channels / s.rate
                                        : 0.0;
}

std::string BaseName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// --- play -----------------------------------------------------------------------------------

// The calculator's ports for the benchmark: samples go to the real player and into the log;
// the event pump delivers the scripted stop. Nothing is played while the tape is typed in.
class BenchPorts : public Ports {
  public:
    BenchPorts(std::ostream& log, Clock::time_point zero) : log_(log), zero_(zero) {}

    tallimo::Sound PlaySample(const std::string& path) override {
        return Play(path, SamplePlayer::kStartSlack);
    }
    // As the desktop's ports: the first sample of a read-back waits for a device slow to start.
    tallimo::Sound PlayFirstOfRun(const std::string& path) override {
        return Play(path, SamplePlayer::kSlowStart);
    }
    void Beep() override {}
    void PumpEvents() override {
        if (!pending_stop_) return;
        pending_stop_ = false;
        KeyPress(*StopOn, 'S');
    }
    void SetClipboard(const std::string&) override {}

    void Phase(const char* name) {
        log_ << "phase " << name << "\n";
        Played = 0;
    }
    long Micros() const {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - zero_).count());
    }

    bool Recording = false;
    int Played = 0;
    Calc* StopOn = nullptr;  // where the scripted stop key goes, in the second read-back

  private:
    tallimo::Sound Play(const std::string& path, std::chrono::milliseconds patience) {
        if (!Recording) return tallimo::Sound::Played;
        const long start = Micros();
        if (Played == kStopAt && StopOn != nullptr) {
            // The user presses the stop while this sample is half played; the window sees the
            // key at the next event pump.
            log_ << "stop " << start + static_cast<long>(Seconds(Load(path)) * 5e5) << "\n";
            pending_stop_ = true;
        }
        const tallimo::Sound sound = player_.Play(path, patience);
        log_ << "sample " << BaseName(path) << " " << start << " " << Micros() << "\n";
        ++Played;
        return sound;
    }

    std::ostream& log_;
    Clock::time_point zero_;
    SamplePlayer player_;
    bool pending_stop_ = false;
};

// The stream runs dry between the two read-backs, as it does whenever the user pauses.
void Pause() { std::this_thread::sleep_for(std::chrono::seconds(1)); }

int PlayReadBack(const std::string& voice_dir, std::ostream& log) {
    BenchPorts ports(log, Clock::now());
    Calc c(ports);
    // An empty folder as the program's: no data file, so the tape starts empty.
    std::string folder = (std::filesystem::temp_directory_path() / "tallimo-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) CannotMeasure("no temporary folder");
    StartUp(c, folder, voice_dir);
    std::filesystem::remove_all(folder);
    c.WavDir = voice_dir;
    for (const char* row : kTape) {
        for (const char* p = row; *p != '\0'; ++p) KeyPress(c, *p);
        KeyPress(c, '=');
    }
    if (c.LastRow != static_cast<int>(std::size(kTape)) - 1) {
        CannotMeasure("the fixed tape was not taken as typed");
    }
    ports.Recording = true;
    ports.Phase("whole");
    KeyPress(c, 'S');
    Pause();
    ports.Phase("stopped");
    ports.StopOn = &c;
    KeyPress(c, 'S');
    Pause();
    if (ports.Played == 0) CannotMeasure("the read-back played nothing");
    return 0;
}

int PlayList(const std::string& voice_dir, const std::vector<std::string>& names,
             std::ostream& log) {
    BenchPorts ports(log, Clock::now());
    Calc c(ports);
    ports.Recording = true;
    ports.Phase("whole");
    for (const auto& n : names) ports.PlaySample(voice_dir + n);
    Pause();
    ports.Phase("stopped");
    ports.StopOn = &c;  // the key does nothing here; the list ends after the stopped sample
    for (const auto& n : names) {
        const bool stopping = ports.Played == kStopAt;
        ports.PlaySample(voice_dir + n);
        if (stopping) break;
    }
    Pause();
    return 0;
}

// --- analyse --------------------------------------------------------------------------------

struct Entry {
    std::string name;
    long start_us = 0;
    long return_us = 0;
};

struct Phase {
    std::string name;
    std::vector<Entry> samples;
    long stop_us = -1;
};

std::vector<Phase> ReadLog(const std::string& path) {
    std::ifstream in(path);
    if (!in) CannotMeasure("no log " + path);
    std::vector<Phase> phases;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "phase") {
            phases.emplace_back();
            words >> phases.back().name;
        } else if (kind == "sample" && !phases.empty()) {
            Entry e;
            words >> e.name >> e.start_us >> e.return_us;
            phases.back().samples.push_back(e);
        } else if (kind == "stop" && !phases.empty()) {
            words >> phases.back().stop_us;
        }
    }
    return phases;
}

std::vector<short> ReadRecording(const std::string& path, long rate) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) CannotMeasure("no recording " + path);
    const auto bytes = std::filesystem::file_size(path, ec);
    if (ec || bytes > static_cast<std::uintmax_t>(kMaxRecordingSeconds * rate * 2)) {
        CannotMeasure("the recording is missing or too large");
    }
    std::vector<short> data(bytes / 2);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size() * 2));
    data.resize(static_cast<size_t>(in.gcount()) / 2);
    return data;
}

// What the null sink passes on is the client's sound bit for bit; a little room is left for a
// server that applies a volume of nearly one.
constexpr int kTolerance = 2;
// Below this peak a sample counts as the pause, which cannot be found in silence.
constexpr int kSilentPeak = 8;

bool Same(short a, short b) { return std::abs(static_cast<int>(a) - b) <= kTolerance; }

// How many leading frames of want match the recording at offset at.
size_t MatchedPrefix(const std::vector<short>& rec, size_t at, const std::vector<short>& want) {
    size_t n = 0;
    while (n < want.size() && at + n < rec.size() && Same(rec[at + n], want[n])) ++n;
    return n;
}

struct Found {
    long start = -1;     // frame in the recording, -1 when not found at all
    size_t matched = 0;  // frames that match from the start
};

// Looks for want in rec[from, to): the first offset where it matches whole, else the offset
// where the longest start of it matches.
Found Find(const std::vector<short>& rec, long from, long to, const std::vector<short>& want) {
    // A loud frame to anchor the search, so that quiet fades do not match everywhere.
    size_t anchor = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        if (std::abs(want[i]) > std::abs(want[anchor])) anchor = i;
        if (std::abs(want[anchor]) > 4000) break;
    }
    Found best;
    from = std::max(from, 0L);
    to = std::min<long>(to, static_cast<long>(rec.size()));
    for (long o = from; o < to; ++o) {
        const size_t a = static_cast<size_t>(o) + anchor;
        if (a >= rec.size() || !Same(rec[a], want[anchor])) continue;
        const size_t m = MatchedPrefix(rec, static_cast<size_t>(o), want);
        if (m > best.matched) best = {o, m};
        if (m == want.size()) break;
    }
    // Less than 20 ms in common is chance, not the sample.
    if (best.matched < want.size() && best.matched < 441) return {};
    return best;
}

double Ms(double frames, long rate) { return frames * 1000.0 / static_cast<double>(rate); }

int Analyse(const std::string& voice_dir, const std::string& log_path, const std::string& rec_path,
            long rate) {
    const std::vector<Phase> phases = ReadLog(log_path);
    const std::vector<short> rec = ReadRecording(rec_path, rate);
    std::map<std::string, Sound> sounds;
    for (const auto& ph : phases) {
        for (const auto& e : ph.samples) {
            if (sounds.count(e.name) != 0) continue;
            Sound s = Load(voice_dir + e.name);
            if (s.data.empty()) CannotMeasure("cannot read " + voice_dir + e.name);
            if (s.channels != 1 || s.rate != rate) {
                CannotMeasure(e.name + " is not mono at the recording's rate");
            }
            sounds[e.name] = std::move(s);
        }
    }
    if (phases.empty() || phases.front().samples.empty()) CannotMeasure("nothing was played");

    long search_from = 0;
    bool found_any = false;
    for (const auto& ph : phases) {
        std::vector<double> gaps;  // in frames; negative where sound is missing between two
        int whole = 0, cut = 0, overlapping = 0, missing = 0, pauses = 0;
        long first_start = -1, last_end = -1, prev_start = -1, prev_end = -1;
        long silent_since = 0;  // frames of pause samples since the last word
        double sum_seconds = 0;
        std::ostringstream faults;
        for (size_t k = 0; k < ph.samples.size(); ++k) {
            const Entry& e = ph.samples[k];
            const Sound& s = sounds[e.name];
            sum_seconds += Seconds(s);
            const int peak =
                std::abs(*std::max_element(s.data.begin(), s.data.end(), [](short a, short b) {
                    return std::abs(a) < std::abs(b);
                }));
            if (peak < kSilentPeak) {
                ++pauses;
                silent_since += static_cast<long>(s.data.size());
                if (prev_end >= 0) last_end = prev_end + silent_since;
                continue;
            }
            const long len = static_cast<long>(s.data.size());
            // The next word is expected right after the last one and the pauses since; the
            // window reaches back far enough to see an overlap (but not to the word before,
            // which may be the same sample) and forward past a long gap.
            const long from = prev_end < 0
                                  ? search_from
                                  : std::max(prev_start + 1, prev_end + silent_since - len);
            const long to =
                prev_end < 0 ? static_cast<long>(rec.size()) : prev_end + silent_since + 2 * rate;
            const Found f = Find(rec, from, to, s.data);
            if (f.start < 0) {
                ++missing;
                faults << "  missing: sample " << k << " " << e.name << "\n";
                continue;
            }
            found_any = true;
            if (f.matched < s.data.size()) {
                ++cut;
                faults << "  cut: sample " << k << " " << e.name << " played "
                       << Ms(static_cast<double>(f.matched), rate) << " of "
                       << Ms(static_cast<double>(len), rate) << " ms\n";
            } else {
                ++whole;
            }
            if (prev_end >= 0) {
                const long gap = f.start - (prev_end + silent_since);
                if (f.start < prev_end) {
                    ++overlapping;
                    faults << "  overlapping: sample " << k << " " << e.name << " starts "
                           << Ms(static_cast<double>(prev_end - f.start), rate)
                           << " ms before the one before it ends\n";
                }
                gaps.push_back(static_cast<double>(gap));
            }
            if (first_start < 0) first_start = f.start;
            prev_start = f.start;
            prev_end = f.start + static_cast<long>(f.matched);
            last_end = prev_end;
            silent_since = 0;
        }
        if (prev_end >= 0) search_from = last_end;

        std::printf(
            "%s read-back: %zu samples (%d pauses), %d words whole, %d cut, %d "
            "overlapping, %d missing\n",
            ph.name.c_str(), ph.samples.size(), pauses, whole, cut, overlapping, missing);
        std::fputs(faults.str().c_str(), stdout);
        if (!gaps.empty()) {
            std::vector<double> sorted = gaps;
            std::sort(sorted.begin(), sorted.end());
            const double median = sorted[sorted.size() / 2];
            const int over3 = static_cast<int>(std::count_if(
                sorted.begin(), sorted.end(), [&](double g) { return Ms(g, rate) > 3; }));
            std::printf(
                "  gap between samples: median %.2f ms, max %.2f ms, min %.2f ms, over 3 ms: "
                "%d of %zu\n",
                Ms(median, rate), Ms(sorted.back(), rate), Ms(sorted.front(), rate), over3,
                sorted.size());
        }
        if (first_start >= 0) {
            const double heard = Ms(static_cast<double>(last_end - first_start), rate) / 1000;
            const double caller =
                static_cast<double>(ph.samples.back().return_us - ph.samples.front().start_us) /
                1e6;
            std::printf("  length: %.3f s heard, %.3f s of samples, the caller blocked %.3f s\n",
                        heard, sum_seconds, caller);
        }
        if (ph.stop_us >= 0 && first_start >= 0) {
            // The recording and the program's clock are lined up at the first sample of the
            // read-back; the device's latency is the same at its start and at its end.
            const double to_silence_ms =
                Ms(static_cast<double>(last_end - first_start), rate) -
                static_cast<double>(ph.stop_us - ph.samples.front().start_us) / 1000;
            const Entry& stopped =
                ph.samples[static_cast<size_t>(std::min<size_t>(kStopAt, ph.samples.size() - 1))];
            std::printf(
                "  stop request to silence: %.1f ms (pressed half-way through %s, "
                "%.1f ms before its end); samples after the request: %zu\n",
                to_silence_ms, stopped.name.c_str(), Seconds(sounds[stopped.name]) * 500,
                ph.samples.size() - static_cast<size_t>(kStopAt) - 1);
        }
    }
    if (!found_any) CannotMeasure("no sample was found in the recording");
    return 0;
}

}  // namespace
}  // namespace tallimo

int main(int argc, char** argv) {
    using namespace tallimo;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 3 && args[0] == "play") {
        std::ofstream log(args[2]);
        if (!log) CannotMeasure("cannot write the log " + args[2]);
        std::string dir = args[1];
        if (!dir.empty() && dir.back() != '/') dir += '/';
        const int rc = args.size() > 3 ? PlayList(dir, {args.begin() + 3, args.end()}, log)
                                       : PlayReadBack(dir, log);
        log.flush();
        if (!log) CannotMeasure("the log was not written whole");
        return rc;
    }
    if (args.size() == 5 && args[0] == "analyse") {
        std::string dir = args[1];
        if (!dir.empty() && dir.back() != '/') dir += '/';
        return Analyse(dir, args[2], args[3], std::atol(args[4].c_str()));
    }
    std::cerr << "usage: bench_readback play VOICE_DIR LOG [NAME.wav...]\n"
                 "       bench_readback analyse VOICE_DIR LOG RECORDING RATE\n";
    return 2;
}

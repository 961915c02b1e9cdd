// A read-back heard through a real sound server: the calculator reads a tape aloud through the
// real sample player and ALSA's route to a private PulseAudio server of the test's own, and the
// server's null sink is recorded from its monitor. What was recorded must be the samples the
// read-back played, in their order and at their lengths, from the first one on.
//
// Needs the Debian packages pulseaudio (the server), pulseaudio-utils (pactl and parec) and
// libasound2-plugins (ALSA's pulse plugin); without them the test is skipped, saying which is
// missing. The server lives in a folder of the test's own: its socket, state and cookie. It
// never sees, and is never seen by, any other sound server of the machine.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/state.h"
#include "dispatch/dispatch.h"
#include "platform/sample_player.h"
#include "tests/support/sound_data.h"

namespace tallimo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kVoiceDir = TALLIMO_VOICE_DIR;
// The rate the monitor is recorded at: the samples' own.
constexpr int kRate = 22050;

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// Starts a program with its output going to a file, and its messages too unless err names a
// file of their own; its own process group, so that it and whatever it starts can be ended
// together.
pid_t Start(const std::vector<std::string>& argv, const std::string& out,
            const std::string& err = "") {
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int log =
            err.empty() ? fd : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0 || log < 0 || null < 0 || dup2(null, 0) < 0 || dup2(fd, 1) < 0 ||
            dup2(log, 2) < 0) {
            _exit(127);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Ends a program started above: asked first, then told, within a bound.
void End(pid_t& pid) {
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    const auto give_up = Clock::now() + 3s;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > give_up) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    pid = -1;
}

// Runs a program to its end within a bound; what it printed, or nothing when it failed.
std::optional<std::string> RunToEnd(const std::vector<std::string>& argv, const std::string& out) {
    pid_t pid = Start(argv, out);
    const auto give_up = Clock::now() + 5s;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > give_up) {
            End(pid);
            return std::nullopt;
        }
        std::this_thread::sleep_for(10ms);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    std::ifstream in(out);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The calculator's ports as the desktop has them, on the real player, with a log of every
// sample played: its file, how it went and the row that was current while it played.
class PlayerPorts : public Ports {
  public:
    struct Played {
        std::string Path;
        Sound How;
        int Row;
    };

    Sound PlaySample(const std::string& path) override { return Note(path, player_.Play(path)); }
    Sound PlayFirstOfRun(const std::string& path) override {
        return Note(path, player_.Play(path, SamplePlayer::kSlowStart));
    }
    void Beep() override {}
    void PumpEvents() override {}
    void SetClipboard(const std::string&) override {}

    std::vector<Played> Log;
    const Calc* Watch = nullptr;  // whose current row is noted

  private:
    Sound Note(const std::string& path, Sound how) {
        Log.push_back({path, how, Watch != nullptr ? Watch->CurRow : -1});
        return how;
    }
    SamplePlayer player_;
};

// The loudness (root mean square) of each 10 ms of sound from frame from on: the shape of what
// is heard, which resampling on the way through the server keeps.
constexpr size_t kWindow = kRate / 100;
constexpr long kWindowMs = 10;
std::vector<double> Envelope(const std::vector<short>& sound, size_t from = 0) {
    std::vector<double> env;
    for (size_t at = from; at + kWindow <= sound.size(); at += kWindow) {
        double sum = 0;
        for (size_t i = at; i < at + kWindow; ++i) sum += static_cast<double>(sound[i]) * sound[i];
        env.push_back(std::sqrt(sum / kWindow));
    }
    return env;
}

// Where want's envelope lies in got's, in windows (below 0 when got begins after want has
// begun), and how alike the two are there: the correlation over what they share, 1 for the
// same shape.
struct Fit {
    long At = 0;
    double Likeness = -1;
};
Fit BestFit(const std::vector<double>& got, const std::vector<double>& want, long earliest) {
    Fit best;
    const long n = static_cast<long>(want.size());
    for (long at = earliest; at + n <= static_cast<long>(got.size()); ++at) {
        const long from = std::max(0L, -at);  // the first window of want in got
        double gm = 0, wm = 0;
        for (long i = from; i < n; ++i) {
            gm += got[static_cast<size_t>(at + i)];
            wm += want[static_cast<size_t>(i)];
        }
        gm /= static_cast<double>(n - from);
        wm /= static_cast<double>(n - from);
        double cross = 0, gg = 0, ww = 0;
        for (long i = from; i < n; ++i) {
            const double g = got[static_cast<size_t>(at + i)] - gm;
            const double w = want[static_cast<size_t>(i)] - wm;
            cross += g * w;
            gg += g * g;
            ww += w * w;
        }
        const double likeness = gg > 0 && ww > 0 ? cross / std::sqrt(gg * ww) : -1;
        if (likeness > best.Likeness) best = {at, likeness};
    }
    return best;
}

// A private PulseAudio server with one null sink, ALSA's default device routed to it, and a
// recorder on the sink's monitor.
class SoundServer : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* program : {"pulseaudio", "pactl", "parec"}) {
            if (!OnPath(program)) {
                GTEST_SKIP() << program << " is not installed (Debian: pulseaudio and "
                             << "pulseaudio-utils): the read-back through a sound server "
                             << "cannot be heard";
            }
        }
        std::string templ = (fs::temp_directory_path() / "tallimo-sound-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        for (const char* sub : {"/runtime", "/state", "/config", "/home"}) {
            fs::create_directory(dir_ + sub);
        }
        saved_env_.clear();
        const std::pair<const char*, std::string> env[] = {
            {"HOME", dir_ + "/home"},
            {"XDG_RUNTIME_DIR", dir_ + "/runtime"},
            {"XDG_CONFIG_HOME", dir_ + "/config"},
            {"PULSE_RUNTIME_PATH", dir_ + "/runtime"},
            {"PULSE_STATE_PATH", dir_ + "/state"},
            {"PULSE_CONFIG_PATH", dir_ + "/config"},
            {"PULSE_COOKIE", dir_ + "/cookie"},
            {"PULSE_SERVER", "unix:" + dir_ + "/runtime/native"},
            {"ALSA_CONFIG_PATH", dir_ + "/asound.conf"},
        };
        for (const auto& [name, value] : env) {
            const char* old = std::getenv(name);
            saved_env_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            setenv(name, value.c_str(), 1);
        }
        for (const char* name : {"PULSE_SINK", "PULSE_SOURCE"}) unsetenv(name);
        // ALSA's default device is the pulse plugin, and nothing else of the system's
        // configuration is read.
        std::ofstream(dir_ + "/asound.conf") << "pcm.!default { type pulse }\n"
                                                "ctl.!default { type pulse }\n";
    }

    void TearDown() override {
        End(recorder_);
        End(server_);
        for (const auto& [name, value] : saved_env_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        // ALSA keeps the configuration it read; the next test reads its own.
        snd_config_update_free_global();
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    // Starts the server with the null sink and the modules given, and waits until its sink is
    // there (in the state given, when one is).
    void StartServer(const std::string& modules, const std::string& sink_state = "") {
        std::ofstream(dir_ + "/server.pa")
            << "load-module module-native-protocol-unix socket=" << dir_
            << "/runtime/native auth-anonymous=1\n"
            << modules;
        server_ = Start({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                         "--use-pid-file=no", "--disallow-exit=no", "-F", dir_ + "/server.pa"},
                        dir_ + "/server.log");
        const auto give_up = Clock::now() + 10s;
        for (;;) {
            const auto sinks = RunToEnd({"pactl", "list", "short", "sinks"}, dir_ + "/pactl.out");
            if (sinks && sinks->find("null") != std::string::npos &&
                sinks->find(sink_state) != std::string::npos) {
                break;
            }
            ASSERT_LT(Clock::now(), give_up) << "the sound server did not come up; its log:\n"
                                             << Log("server.log");
            std::this_thread::sleep_for(100ms);
        }
        // Without ALSA's pulse plugin the default device cannot be opened.
        snd_config_update_free_global();
        snd_pcm_t* pcm = nullptr;
        if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
            GTEST_SKIP() << "ALSA cannot reach the sound server: its pulse plugin is not "
                            "installed (Debian: libasound2-plugins)";
        }
        snd_pcm_close(pcm);
        snd_config_update_free_global();
    }

    void StartRecorder() {
        recorder_ = Start({"parec", "-d", "null.monitor", "--raw", "--format=s16le",
                           "--rate=" + std::to_string(kRate), "--channels=1", "--latency-msec=20",
                           "--file-format=raw", "/dev/stdout"},
                          dir_ + "/monitor.raw", dir_ + "/recorder.log");
        std::this_thread::sleep_for(500ms);
        ASSERT_EQ(waitpid(recorder_, nullptr, WNOHANG), 0) << "parec did not start";
    }

    std::vector<short> StopRecorder() {
        End(recorder_);
        std::ifstream in(dir_ + "/monitor.raw", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::vector<short> data(bytes.size() / sizeof(short));
        std::copy(bytes.begin(), bytes.begin() + static_cast<long>(data.size() * sizeof(short)),
                  reinterpret_cast<char*>(data.data()));
        return data;
    }

    // What the server or the recorder said: "server.log", "recorder.log".
    std::string Log(const char* name) const {
        std::ifstream in(dir_ + "/" + name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string dir_;
    pid_t server_ = -1;
    pid_t recorder_ = -1;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

// The tape read aloud in every case: signs, brackets, decimals and the operators, and a total.
const char* const kTape[] = {"12+3", "-4*(5)", "6.5-7/8"};

// Samples below this peak are the pause, silence that an envelope cannot place.
constexpr int kSilentPeak = 8;

TEST_F(SoundServer, ReadBackIsHeardWholeFromTheFirstSample) {
    struct {
        const char* what;
        std::string modules;
        std::string sink_state;  // waited for before S
        bool record;             // the monitor can be recorded
    } cases[] = {
        // The sink as PulseAudio makes it with no settings: 44.1 kHz stereo, with rewinds; it
        // holds the first frames of a new stream for up to two seconds.
        {"stock null sink", "load-module module-null-sink\n", "", true},
        // The same sink suspended while nothing plays, which the read-back wakes. A recorder
        // on its monitor would keep it awake, so here only the player's account is checked.
        {"stock null sink woken from suspension",
         "load-module module-null-sink\nload-module module-suspend-on-idle timeout=1\n",
         "SUSPENDED", false},
        // The samples' own format without rewinds: nothing is resampled or held.
        {"null sink in the samples' format",
         "load-module module-null-sink rate=22050 channels=1 format=s16le norewinds=1\n", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartServer(c.modules, c.sink_state);
        if (IsSkipped() || HasFatalFailure()) return;
        if (c.record) StartRecorder();
        if (HasFatalFailure()) return;
        std::vector<PlayerPorts::Played> log;
        Clock::duration blocked{};
        {
            PlayerPorts ports;
            Calc calc(ports);
            ports.Watch = &calc;
            fs::create_directories(dir_ + "/tape");
            StartUp(calc, dir_ + "/tape", kVoiceDir);
            for (const char* row : kTape) {
                for (const char* p = row; *p != '\0'; ++p) KeyPress(calc, *p);
                KeyPress(calc, '=');
            }
            ASSERT_EQ(calc.LastRow, static_cast<int>(std::size(kTape)) - 1);
            ports.Log.clear();
            const auto start = Clock::now();
            KeyPress(calc, 'S');
            blocked = Clock::now() - start;
            log = ports.Log;
            // Read to its end: the new row is current again and the total was read.
            EXPECT_EQ(calc.Reading, kOff);
            EXPECT_EQ(calc.CurRow, static_cast<int>(std::size(kTape)));
        }
        // Every sample reached the device, none was lost and no error sounded; the rows
        // followed the reading in order, and the total was read on the new row.
        ASSERT_FALSE(log.empty());
        std::vector<short> want;
        double seconds = 0;
        int row = 0;
        for (const auto& played : log) {
            SCOPED_TRACE(played.Path);
            EXPECT_EQ(played.How, Sound::Played);
            EXPECT_FALSE(played.Path.ends_with("err.wav"));
            EXPECT_GE(played.Row, row);
            row = played.Row;
            const std::vector<short> sound = DecodeSound(played.Path);
            want.insert(want.end(), sound.begin(), sound.end());
            seconds += static_cast<double>(sound.size()) / kRate;
        }
        EXPECT_EQ(log.front().Row, 0);
        EXPECT_EQ(log.back().Row, static_cast<int>(std::size(kTape)));
        // The caller was held for the samples' length: each was played, not skipped.
        EXPECT_GE(std::chrono::duration<double>(blocked).count(), seconds - 0.05);
        if (!c.record) {
            End(server_);
            continue;
        }
        std::this_thread::sleep_for(500ms);
        const std::vector<short> heard = StopRecorder();
        End(server_);

        // Where the read-back lies in the recording, and that it is the read-back: the
        // envelope of the samples in the order played matches the recording's. The stock sink
        // starts a stream's sound on its monitor a little late: up to this much of the first
        // sample is not in the recording.
        constexpr long kLateStart = 4;  // windows: 40 ms
        const std::vector<double> expected = Envelope(want);
        // The windows of the recording are laid at every half millisecond in turn, so that
        // they line up with the samples' own.
        std::vector<double> got;
        Fit fit;
        for (size_t phase = 0; phase < kWindow; phase += kRate / 2000) {
            std::vector<double> env = Envelope(heard, phase);
            const Fit f = BestFit(env, expected, -kLateStart);
            if (f.Likeness > fit.Likeness) {
                fit = f;
                got = std::move(env);
            }
        }
        ASSERT_GT(fit.Likeness, 0.95)
            << "recorded " << heard.size() << " frames for " << want.size() << " played";
        // Each word at its place in that order, from the first: about as loud as played.
        size_t at = 0;
        for (const auto& played : log) {
            const std::vector<short> sound = DecodeSound(played.Path);
            const long from = static_cast<long>(at / kWindow);
            const long to = static_cast<long>((at + sound.size()) / kWindow);
            at += sound.size();
            const int peak =
                std::abs(*std::max_element(sound.begin(), sound.end(), [](short a, short b) {
                    return std::abs(a) < std::abs(b);
                }));
            if (peak < kSilentPeak) continue;
            double played_energy = 0, heard_energy = 0;
            for (long w = std::max(from, -fit.At); w < to; ++w) {
                played_energy += expected[static_cast<size_t>(w)];
                heard_energy += got[static_cast<size_t>(fit.At + w)];
            }
            SCOPED_TRACE(played.Path + " at " + std::to_string(from * kWindowMs) + " ms");
            EXPECT_GT(heard_energy, 0.5 * played_energy);
            EXPECT_LT(heard_energy, 2.0 * played_energy);
        }
        // Nothing was heard before the first sample, nor after the last.
        const double loudest = *std::max_element(expected.begin(), expected.end());
        const long end = fit.At + static_cast<long>(expected.size());
        for (long w = 0; w < static_cast<long>(got.size()); ++w) {
            if (w >= fit.At && w < end) continue;
            ASSERT_LT(got[static_cast<size_t>(w)], 0.01 * loudest)
                << "sound at " << w * kWindowMs << " ms of the recording, the read-back "
                << "lying from " << fit.At * kWindowMs << " ms to " << end * kWindowMs
                << " ms; the recorder said: " << Log("recorder.log");
        }
    }
}

}  // namespace
}  // namespace tallimo

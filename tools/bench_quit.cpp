// The quit benchmark's program: how long closing the sound player takes, which the window's
// end waits for, in the states a user may quit in. Each quit makes a player, brings it into the
// state, then times its destruction. It measures; it tests nothing.
//
//   bench_quit VOICE_DIR STATE COUNT [SERVER_PID]
//
// States:
//   no-answer   a sample waits on a device that does not answer: ALSA's default device is a
//               file device writing into a pipe nobody reads, so the open never returns
//   stopped     the same with a sound server that accepts connections and never answers: the
//               server of SERVER_PID, stopped while the player opens its device (and let go on
//               after the quit); the sound server must be ALSA's default device
//   reading     a read-back running: the quit comes right after one of its samples returned,
//               with its tail still in the device
//   question    the close question answered: the quit comes up to three seconds after the
//               last sample, the user having read the question; by then the device may have
//               been given back
// The figures: the least, the median, the 90th percentile and the longest quit, and how many
// took longer than 0.2 s.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/sample_player.h"

namespace tallimo {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

[[noreturn]] void CannotMeasure(const std::string& why) {
    std::fprintf(stderr, "bench_quit: cannot measure: %s\n", why.c_str());
    std::exit(2);
}

// The samples of a read-back's first row, as it plays them.
const char* const kRow[] = {"1.wav", "2.wav",      "tasu.wav", "3.wav", "ma.wav",
                            "4.wav", "kakeru.wav", "5.wav",    "ma.wav"};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A private ALSA configuration whose default device writes into a pipe nobody reads.
class UnansweringDevice {
  public:
    UnansweringDevice() {
        std::string templ =
            (std::filesystem::temp_directory_path() / "tallimo-quit-XXXXXX").string();
        if (mkdtemp(templ.data()) == nullptr) CannotMeasure("no temporary folder");
        dir_ = templ;
        const std::string pipe = dir_ + "/device.pipe";
        if (mkfifo(pipe.c_str(), 0600) != 0) CannotMeasure("no pipe in " + dir_);
        const std::string conf = dir_ + "/asound.conf";
        std::ofstream(conf) << "pcm.!default { type file slave.pcm \"sink\" file \"" << pipe
                            << "\" format \"raw\" }\npcm.sink { type null }\n";
        setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
    }
    // The pipe stays: workers left stuck in opening it are ended with the program.
    const std::string& Dir() const { return dir_; }

  private:
    std::string dir_;
};

int Bench(const std::string& voice, const std::string& state, int count, pid_t server) {
    std::optional<UnansweringDevice> device;
    if (state == "no-answer") device.emplace();
    if (state == "stopped" && server <= 0) CannotMeasure("stopped needs the server's pid");
    if (state != "no-answer" && state != "stopped" && state != "reading" && state != "question") {
        CannotMeasure("no state " + state);
    }
    std::mt19937 random(12345);
    std::vector<double> quits;
    int lost = 0;
    for (int i = 0; i < count; ++i) {
        std::optional<SamplePlayer> player(std::in_place);
        if (state == "no-answer") {
            // The error sound on a device that does not answer: given up on after the slack,
            // the worker still waiting in the open.
            if (player->Play(voice + "err.wav") == Sound::Lost) ++lost;
        } else if (state == "stopped") {
            kill(server, SIGSTOP);
            if (player->Play(voice + "err.wav") == Sound::Lost) ++lost;
        } else if (state == "reading") {
            // The read-back's first sample waits for a device slow to start; the quit comes
            // after one of the samples of the row.
            const int upto = std::uniform_int_distribution<int>(1, std::size(kRow))(random);
            for (int k = 0; k < upto; ++k) {
                const Sound how = k == 0 ? player->Play(voice + kRow[k], SamplePlayer::kSlowStart)
                                         : player->Play(voice + kRow[k]);
                if (how == Sound::Lost) ++lost;
            }
        } else {
            if (player->Play(voice + kRow[0], SamplePlayer::kSlowStart) == Sound::Lost) ++lost;
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        }
        const auto start = Clock::now();
        player.reset();
        quits.push_back(Ms(Clock::now() - start));
        if (state == "stopped") {
            kill(server, SIGCONT);
            // The worker left behind gets its answer now and closes; the next quit starts
            // from a server that answers again.
            std::this_thread::sleep_for(300ms);
        }
    }
    std::vector<double> sorted = quits;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double q) {
        return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * sorted.size()))];
    };
    const long over = std::count_if(sorted.begin(), sorted.end(), [](double q) { return q > 200; });
    std::printf(
        "%-10s %d quits: least %.1f ms, median %.1f ms, 90%% %.1f ms, longest %.1f ms; over "
        "0.2 s: %ld; samples lost before the quit: %d\n",
        state.c_str(), count, sorted.front(), at(0.5), at(0.9), sorted.back(), over, lost);
    return 0;
}

}  // namespace
}  // namespace tallimo

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: bench_quit VOICE_DIR no-answer|stopped|reading|question COUNT "
                     "[SERVER_PID]\n");
        return 2;
    }
    std::string voice = argv[1];
    if (!voice.empty() && voice.back() != '/') voice += '/';
    const int count = std::atoi(argv[3]);
    if (count <= 0) tallimo::CannotMeasure("no count");
    const pid_t server = argc > 4 ? static_cast<pid_t>(std::atol(argv[4])) : 0;
    return tallimo::Bench(voice, argv[2], count, server);
}

// Tests of the sample player against ALSA devices described in a private configuration: a file
// device that records what was played, no device at all, and a device that never answers.
#include "platform/sample_player.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/sound_data.h"

namespace tallimo {
namespace {

namespace fs = std::filesystem;

const std::string kVoiceDir = TALLIMO_VOICE_DIR;

std::vector<short> ReadRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<short> data(bytes.size() / sizeof(short));
    std::copy(bytes.begin(), bytes.begin() + data.size() * sizeof(short),
              reinterpret_cast<char*>(data.data()));
    return data;
}

std::vector<short> Concat(std::initializer_list<std::vector<short>> parts) {
    std::vector<short> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A test tone whose channels differ, so that swapped or dropped channels show.
std::vector<short> Pattern(int frames, int channels) {
    std::vector<short> data;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            data.push_back(static_cast<short>(((i * 37 + c * 5003) % 20000) - 10000));
        }
    }
    return data;
}

void WriteSound(const std::string& path, int format, int channels, int rate,
                const std::vector<short>& data) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    ASSERT_EQ(sf_writef_short(f, data.data(), static_cast<sf_count_t>(data.size() / channels)),
              static_cast<sf_count_t>(data.size() / channels));
    sf_close(f);
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Each test gets its own folder and its own ALSA configuration. Every configuration gets a
// fresh file name, because ALSA rereads its configuration only when the file list changes.
class Play : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "tallimo-voice-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ + "/";
    }
    void TearDown() override {
        unsetenv("ALSA_CONFIG_PATH");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void UseConfig(const std::string& text) {
        const std::string path = dir_ + "alsa-" + std::to_string(++configs_) + ".conf";
        WriteText(path, text);
        setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    }

    // A device that writes what it is given, as raw samples, to the file returned.
    std::string UseFileDevice(const std::string& file_name = "") {
        const std::string out =
            dir_ + (file_name.empty() ? "out-" + std::to_string(configs_ + 1) + ".raw" : file_name);
        UseConfig("pcm.!default { type file slave.pcm \"sink\" file \"" + out +
                  "\" format \"raw\" }\npcm.sink { type null }\n");
        return out;
    }

    // A file device writing into a pipe that nobody reads yet: its path, empty when it cannot
    // be made.
    std::string UsePipeDevice() {
        const std::string pipe = dir_ + "device.pipe";
        if (mkfifo(pipe.c_str(), 0600) != 0) return "";
        UseFileDevice("device.pipe");
        return pipe;
    }

    std::string dir_;
    int configs_ = 0;
};

TEST_F(Play, HandsTheDecodedSoundToTheDevice) {
    struct {
        const char* what;
        int format;
        int channels;
        int rate;
        int tolerance;  // what the file's own encoding loses of 16 bits
    } cases[] = {
        {"16-bit mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 0},
        {"16-bit stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 0},
        {"24-bit mono", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 48000, 0},
        {"float stereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 8000, 1},
        {"8-bit mono", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 11025, 256},
        {"extensible header", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 22050, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<short> sound = Pattern(3000, c.channels);
        const std::string wav = dir_ + "in.wav";
        WriteSound(wav, c.format, c.channels, c.rate, sound);
        const std::string out = UseFileDevice();
        {
            SamplePlayer player;
            player.Play(wav);
        }
        const std::vector<short> played = ReadRaw(out);
        ASSERT_EQ(played.size(), sound.size());
        for (size_t i = 0; i < sound.size(); ++i) {
            ASSERT_NEAR(played[i], sound[i], c.tolerance) << "at sample " << i;
        }
    }
}

TEST_F(Play, PlaysSamplesOneAfterAnotherWhole) {
    const std::string out = UseFileDevice();
    {
        SamplePlayer player;
        for (const char* name : {"3.wav", "ma.wav", "err.wav", "3.wav"}) {
            player.Play(kVoiceDir + name);
        }
    }
    const std::vector<short> three = DecodeSound(kVoiceDir + "3.wav");
    ASSERT_FALSE(three.empty());
    EXPECT_EQ(ReadRaw(out), Concat({three, DecodeSound(kVoiceDir + "ma.wav"),
                                    DecodeSound(kVoiceDir + "err.wav"), three}));
}

// The file device takes sound as fast as it is written and reports nothing queued; the caller
// still waits about as long as the sample plays, as the window's read-back and the error sound
// rely on. It may come back a few milliseconds early, while the end is still queued.
TEST_F(Play, BlocksTheCallerForTheSamplesLength) {
    struct {
        const char* what;
        int channels;
        int rate;
        int frames;
    } cases[] = {
        {"300 ms mono", 1, 22050, 6615},
        {"200 ms stereo", 2, 8000, 1600},
        {"50 ms mono, shorter than the device's buffer", 1, 44100, 2205},
    };
    const std::string out = UseFileDevice();
    SamplePlayer player;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string wav = dir_ + "in.wav";
        WriteSound(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.channels, c.rate,
                   Pattern(c.frames, c.channels));
        const auto length = std::chrono::duration<double>(static_cast<double>(c.frames) / c.rate);
        const auto early = std::chrono::milliseconds(15);
        for (int i = 0; i < 2; ++i) {  // the second is written behind the first
            const auto start = std::chrono::steady_clock::now();
            player.Play(wav);
            EXPECT_GE(std::chrono::steady_clock::now() - start, length - early) << "play " << i;
        }
    }
}

TEST_F(Play, SkipsFilesItCannotPlayAndGoesOn) {
    const std::string good = kVoiceDir + "7.wav";
    const std::string dir = dir_;
    struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"missing", dir + "missing.wav"},
        {"empty", dir + "empty.wav"},
        {"text", dir + "text.wav"},
        {"sound that is not a WAV", dir + "sound.aiff"},
        {"WAV without frames", dir + "silent.wav"},
        {"cut inside the header", dir + "cut.wav"},
        {"folder", dir + "folder.wav"},
        {"pipe", dir + "pipe.wav"},
    };
    WriteText(dir + "empty.wav", "");
    WriteText(dir + "text.wav", "1+2=3\n");
    WriteSound(dir + "sound.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 22050, Pattern(500, 1));
    WriteSound(dir + "silent.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, {});
    {
        std::ifstream in(good, std::ios::binary);
        std::string head(30, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        WriteText(dir + "cut.wav", head);
    }
    fs::create_directory(dir + "folder.wav");
    ASSERT_EQ(mkfifo((dir + "pipe.wav").c_str(), 0600), 0);

    const std::string out = UseFileDevice();
    {
        SamplePlayer player;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            player.Play(c.path);
            player.Play(good);
        }
    }
    const std::vector<short> one = DecodeSound(good);
    std::vector<short> want;
    for (size_t i = 0; i < std::size(cases); ++i) want.insert(want.end(), one.begin(), one.end());
    EXPECT_EQ(ReadRaw(out), want);
}

TEST_F(Play, ReturnsWithoutADeviceAndUsesOneThatAppearsLater) {
    struct {
        const char* what;
        const char* config;
    } cases[] = {
        {"no default device", ""},
        {"a card that is not there", "pcm.!default { type hw card 31 }\n"},
    };
    const std::string good = kVoiceDir + "5.wav";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseConfig(c.config);
        std::optional<SamplePlayer> player(std::in_place);
        player->Play(good);
        player->Play(kVoiceDir + "err.wav");
        player->Play(dir_ + "missing.wav");
        const std::string out = UseFileDevice();
        player->Play(good);
        player->Play(good);
        player.reset();  // closes the device, which completes the file
        EXPECT_EQ(ReadRaw(out), Concat({DecodeSound(good), DecodeSound(good)}));
    }
}

// A file device writing into a pipe that nobody reads: opening it blocks, as a sound server
// that accepts a connection and never answers does.
TEST_F(Play, GivesUpOnADeviceThatDoesNotAnswerAndDropsTheSample) {
    const std::string pipe = UsePipeDevice();
    ASSERT_FALSE(pipe.empty());
    SamplePlayer player;
    player.Play(kVoiceDir + "1.wav");  // returns after the sample's length and a little
    player.Play(kVoiceDir + "2.wav");  // the worker is still stuck: returns at once
    // Now the device answers. The sample the caller gave up on must not come out late: the
    // read ends either with a late sample, or at the end of the file when the player gives the
    // idle device back.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(fcntl(reader, F_SETFL, 0), 0);
    char byte;
    EXPECT_EQ(read(reader, &byte, 1), 0);
    close(reader);
}

TEST_F(Play, ProgramEndsWhileTheDeviceIsStuck) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string pipe = UsePipeDevice();
    ASSERT_FALSE(pipe.empty());
    EXPECT_EXIT(
        {
            {
                SamplePlayer player;
                player.Play(kVoiceDir + "1.wav");
            }
            std::error_code ec;
            fs::remove_all(dir_, ec);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A sample longer than the bound is skipped from its header, before anything is played and
// before its sound is read: no sample can hold the caller longer than the bound.
TEST_F(Play, SkipsASampleLongerThanTheBoundFromItsHeader) {
    const std::string good = kVoiceDir + "7.wav";
    const std::string two_minutes = dir_ + "two-minutes.wav";
    WriteSound(two_minutes, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050,
               std::vector<short>(static_cast<size_t>(120 * 22050), 1000));
    // A header whose data chunk claims four gigabytes, in a sparse file that long.
    const std::string huge = dir_ + "huge.wav";
    WriteSound(huge, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, Pattern(100, 1));
    {
        std::fstream f(huge, std::ios::in | std::ios::out | std::ios::binary);
        const auto put32 = [&](std::streamoff at, std::uint32_t v) {
            f.seekp(at);
            for (int i = 0; i < 4; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xff));
        };
        put32(4, 0xfffffff0u);   // RIFF size
        put32(40, 0xffffffc0u);  // data chunk size, behind the 16-byte fmt chunk
    }
    fs::resize_file(huge, std::uintmax_t{4} << 30);
    const std::string out = UseFileDevice();
    {
        SamplePlayer player;
        for (const std::string& path : {two_minutes, huge}) {
            SCOPED_TRACE(path);
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(player.Play(path), Sound::Skipped);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
            EXPECT_EQ(player.Play(good), Sound::Played);
        }
    }
    EXPECT_EQ(ReadRaw(out), Concat({DecodeSound(good), DecodeSound(good)}));
}

// A device behind a pipe whose reader comes late: opening it blocks until then, as a sound
// server that holds the first write of a new stream does. The reader records what is played.
class LateReader {
  public:
    LateReader(const std::string& pipe, std::chrono::milliseconds late)
        : thread_([this, pipe, late] {
              std::this_thread::sleep_for(late);
              const int fd = open(pipe.c_str(), O_RDONLY);
              if (fd < 0) return;
              char buf[4096];
              for (;;) {
                  while (Paused) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                  const ssize_t n = read(fd, buf, sizeof buf);
                  if (n <= 0) break;
                  std::lock_guard lock(mutex_);
                  bytes_.append(buf, static_cast<size_t>(n));
              }
              close(fd);
          }) {}
    ~LateReader() { Join(); }
    // Waits until the device is closed and everything played has been read.
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    // While set, nothing more is read: the pipe fills and the device stops taking sound.
    std::atomic<bool> Paused{false};

    std::vector<short> Played() {
        std::lock_guard lock(mutex_);
        std::vector<short> data(bytes_.size() / sizeof(short));
        std::memcpy(data.data(), bytes_.data(), data.size() * sizeof(short));
        return data;
    }
    size_t Bytes() {
        std::lock_guard lock(mutex_);
        return bytes_.size();
    }

  private:
    std::mutex mutex_;
    std::string bytes_;
    std::thread thread_;
};

// The first sample of a read-back waits for a device that takes two seconds to start, and the
// samples after it follow as usual; an ordinary call gives up on it after the short slack.
TEST_F(Play, TheFirstSampleOfARunWaitsForADeviceSlowToStart) {
    const std::string pipe = UsePipeDevice();
    ASSERT_FALSE(pipe.empty());
    const std::string one = kVoiceDir + "1.wav", two = kVoiceDir + "2.wav";
    LateReader reader(pipe, std::chrono::milliseconds(2000));
    {
        SamplePlayer player;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(player.Play(one, SamplePlayer::kSlowStart), Sound::Played);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
        EXPECT_EQ(player.Play(two), Sound::Played);
        EXPECT_EQ(player.Play(one), Sound::Played);
    }
    reader.Join();  // the player closed the device, which ends what the reader reads
    EXPECT_EQ(reader.Played(), Concat({DecodeSound(one), DecodeSound(two), DecodeSound(one)}));
}

// A device that does not start within the bound is Lost, and so is every sample while it is
// stuck; one that stops taking sound in the middle of a run is Lost at that sample.
TEST_F(Play, ADeviceThatDoesNotStartOrStopsTakingSoundIsLost) {
    const std::string pipe = UsePipeDevice();
    ASSERT_FALSE(pipe.empty());
    const std::string one = kVoiceDir + "1.wav";
    // Nearly two seconds of sound: more than the pipe holds, so writing it blocks.
    const std::string long_one = dir_ + "long.wav";
    WriteSound(long_one, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, Pattern(41000, 1));
    {
        std::optional<LateReader> reader;
        reader.emplace(pipe, std::chrono::milliseconds(4000));
        SamplePlayer player;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(player.Play(one, SamplePlayer::kSlowStart), Sound::Lost);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, SamplePlayer::kSlowStart);
        EXPECT_LT(waited, SamplePlayer::kSlowStart + std::chrono::milliseconds(500));
        const auto again = std::chrono::steady_clock::now();
        EXPECT_EQ(player.Play(one), Sound::Lost);  // still stuck: at once
        EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(100));
    }
    ASSERT_EQ(unlink(pipe.c_str()), 0);
    ASSERT_FALSE(UsePipeDevice().empty());
    LateReader reader(pipe, std::chrono::milliseconds(0));
    {
        SamplePlayer player;
        EXPECT_EQ(player.Play(one, SamplePlayer::kSlowStart), Sound::Played);
        reader.Paused = true;
        EXPECT_EQ(player.Play(long_one), Sound::Lost);
        EXPECT_EQ(player.Play(one), Sound::Lost);
        reader.Paused = false;
    }
    // The player left its stuck worker behind; once the reader takes the sound again, the
    // worker drops the sample and closes the device, which ends what the reader reads.
    reader.Join();
    EXPECT_GE(reader.Bytes(), DecodeSound(one).size() * sizeof(short));
}

// A caller that lends its wait has what it does meanwhile run again and again while the sample
// plays; as long as that asks nothing, the sample plays as it would without.
TEST_F(Play, LendsTheWaitAndPlaysTheSampleWhole) {
    const std::string out = UseFileDevice();
    const std::string three = kVoiceDir + "3.wav", ma = kVoiceDir + "ma.wav";
    int calls = 0;
    const auto meanwhile = [&] {
        ++calls;
        return true;
    };
    {
        SamplePlayer player;
        EXPECT_EQ(player.Play(three, SamplePlayer::kSlowStart, meanwhile), Sound::Played);
        const int during_first = calls;
        EXPECT_EQ(player.Play(ma, SamplePlayer::kStartSlack, meanwhile), Sound::Played);
        // Far more than once a sample: a tenth of a second of sound has room for a dozen.
        EXPECT_GT(during_first, 10);
        EXPECT_GT(calls - during_first, 10);
    }
    EXPECT_EQ(ReadRaw(out), Concat({DecodeSound(three), DecodeSound(ma)}));
}

// Given up by the caller while the device has not answered yet (a server slow to open), or
// while the device still holds the sound: the call returns Skipped at once, and the given-up
// sample is never heard later; once the device answers, the next sample plays as usual.
TEST_F(Play, ASampleGivenUpIsNeverHeardLater) {
    const std::string pipe = UsePipeDevice();
    ASSERT_FALSE(pipe.empty());
    const std::string one = kVoiceDir + "1.wav", two = kVoiceDir + "2.wav";
    LateReader reader(pipe, std::chrono::milliseconds(1000));
    {
        SamplePlayer player;
        int calls = 0;
        EXPECT_EQ(player.Play(one, SamplePlayer::kSlowStart, [&] { return ++calls < 3; }),
                  Sound::Skipped);
        EXPECT_EQ(calls, 3);
        // A patient call waits for the device to answer, and plays.
        EXPECT_EQ(player.Play(two, SamplePlayer::kSlowStart), Sound::Played);
    }
    reader.Join();
    EXPECT_EQ(reader.Played(), DecodeSound(two));
}

}  // namespace
}  // namespace tallimo

// Checks on the committed voice set: every sample the calculator plays is there, decodes, and
// shares the one format the player keeps its device open for.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;

// The samples that speak a word; with the pause "ma.wav" and the error sound "err.wav" they
// make the whole set.
const char* const kWords[] = {"0.wav",    "1.wav",    "2.wav",    "3.wav",     "4.wav",
                              "5.wav",    "6.wav",    "7.wav",    "8.wav",     "9.wav",
                              "ten.wav",  "tasu.wav", "hiku.wav", "minus.wav", "kakeru.wav",
                              "waru.wav", "kakko.wav"};

struct Decoded {
    bool opened = false;
    int major = 0;
    int subtype = 0;
    int channels = 0;
    int rate = 0;
    std::vector<short> data;

    double Seconds() const { return static_cast<double>(data.size()) / kRate; }
    int Peak() const {
        int peak = 0;
        for (short s : data) peak = std::max(peak, std::abs(static_cast<int>(s)));
        return peak;
    }
    // Sign changes in [from, to): twice the frequency times the duration of a tone.
    int Crossings(size_t from, size_t to) const {
        int n = 0;
        for (size_t i = from + 1; i < to; ++i) n += (data[i - 1] < 0) != (data[i] < 0);
        return n;
    }
};

Decoded Load(const std::string& name) {
    Decoded d;
    SF_INFO info{};
    SNDFILE* f = sf_open((std::string(TALLIMO_VOICE_DIR) + name).c_str(), SFM_READ, &info);
    if (f == nullptr) return d;
    d.opened = true;
    d.major = info.format & SF_FORMAT_TYPEMASK;
    d.subtype = info.format & SF_FORMAT_SUBMASK;
    d.channels = info.channels;
    d.rate = info.samplerate;
    d.data.resize(static_cast<size_t>(info.frames) * info.channels);
    d.data.resize(static_cast<size_t>(sf_readf_short(f, d.data.data(), info.frames)) *
                  info.channels);
    sf_close(f);
    return d;
}

TEST(VoiceSet, EverySampleIsA16BitMono22050WavOfSpeechLength) {
    std::vector<std::string> names(std::begin(kWords), std::end(kWords));
    names.insert(names.end(), {"ma.wav", "err.wav"});
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Decoded d = Load(name);
        ASSERT_TRUE(d.opened);
        EXPECT_EQ(d.major, SF_FORMAT_WAV);
        EXPECT_EQ(d.subtype, SF_FORMAT_PCM_16);
        EXPECT_EQ(d.channels, 1);
        EXPECT_EQ(d.rate, kRate);
        // Long enough to be heard, short enough that a read-back keeps its pace.
        EXPECT_GE(d.Seconds(), 0.1);
        EXPECT_LE(d.Seconds(), 1.2);
    }
}

TEST(VoiceSet, SpokenWordsAreNormalisedAndTrimmed) {
    for (const char* name : kWords) {
        SCOPED_TRACE(name);
        const Decoded d = Load(name);
        ASSERT_TRUE(d.opened);
        ASSERT_GT(d.data.size(), 1000u);
        // Peak near full scale (normalised to about -1 dBFS, which is 29204).
        EXPECT_GT(d.Peak(), 26000);
        // The first and last 5 ms are fades: they start and end near zero.
        EXPECT_LT(std::abs(d.data.front()), 500);
        EXPECT_LT(std::abs(d.data.back()), 500);
        // No long silence left at either end: sound within the first and last 50 ms.
        const size_t edge = kRate / 20;
        int head = 0, tail = 0;
        for (size_t i = 0; i < edge; ++i) {
            head = std::max(head, std::abs(static_cast<int>(d.data[i])));
            tail = std::max(tail, std::abs(static_cast<int>(d.data[d.data.size() - 1 - i])));
        }
        EXPECT_GT(head, 300);
        EXPECT_GT(tail, 300);
    }
}

TEST(VoiceSet, PauseIs150MsOfSilence) {
    const Decoded d = Load("ma.wav");
    ASSERT_TRUE(d.opened);
    EXPECT_NEAR(d.Seconds(), 0.150, 0.005);
    EXPECT_EQ(d.Peak(), 0);
}

TEST(VoiceSet, ErrorSoundIsATwoToneBuzzOfAbout200Ms) {
    const Decoded d = Load("err.wav");
    ASSERT_TRUE(d.opened);
    EXPECT_NEAR(d.Seconds(), 0.200, 0.020);
    EXPECT_GT(d.Peak(), 5000);
    // Two tones one after the other: the halves differ clearly in pitch.
    const size_t half = d.data.size() / 2;
    const int first = d.Crossings(0, half);
    const int second = d.Crossings(half, d.data.size());
    EXPECT_GT(first, 20);
    EXPECT_GT(second, 20);
    EXPECT_GT(std::abs(first - second), 10);
}

}  // namespace

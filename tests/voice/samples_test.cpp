// Checks on the committed voice set: every sample the calculator plays is there, decodes,
// shares the one format the player keeps its device open for, and is quick enough for a row.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/fake_ports.h"
#include "voice/speak.h"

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

// The speech level in dB of full scale: the RMS over the 10 ms windows that lie within 30 dB
// of the loudest one, so that quiet ends and pauses inside a word do not lower it.
double SpeechDb(const Decoded& d) {
    constexpr size_t kWindow = kRate / 100;
    std::vector<double> power;
    for (size_t w = 0; w + kWindow <= d.data.size(); w += kWindow) {
        double sum = 0;
        for (size_t i = w; i < w + kWindow; ++i) sum += std::pow(d.data[i] / 32768.0, 2);
        power.push_back(sum / kWindow);
    }
    const double top = power.empty() ? 0 : *std::max_element(power.begin(), power.end());
    double sum = 0;
    int n = 0;
    for (double p : power) {
        if (p >= top / 1000) {
            sum += p;
            ++n;
        }
    }
    return n == 0 || sum <= 0 ? -HUGE_VAL : 10 * std::log10(sum / n);
}

// Frames at the start (or the end) quieter than -60 dBFS: silence that only delays the word.
size_t EdgeSilence(const Decoded& d, bool at_end) {
    constexpr int kFloor = 33;
    size_t n = 0;
    while (n < d.data.size()) {
        const short s = at_end ? d.data[d.data.size() - 1 - n] : d.data[n];
        if (std::abs(static_cast<int>(s)) >= kFloor) break;
        ++n;
    }
    return n;
}

TEST(VoiceSet, EverySampleIsA16BitMono22050WavBrisklySpoken) {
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
        // Long enough to be heard, short enough that no word holds up a row: any sample in
        // 0.55 s. How long each word may take within that is the pace of a row, below.
        EXPECT_GE(d.Seconds(), 0.1);
        EXPECT_LE(d.Seconds(), 0.550);
    }
}

TEST(VoiceSet, RowsOfMoneyAreHeardBackInUnder2Point7SecondsEach) {
    // Rows as a till roll has them, each digit about equally often, heard as the player plays
    // them: their samples back to back, then the pause.
    const char* const kRows[] = {"1234.56",   "12.50+3.25",     "980.40-75.99",  "7.95",
                                 "36.18*2",   "45.60-8.09",     "0.99+16.00",    "5280.75/12",
                                 "-317.42",   "69.03+804.7",    "2.38",          "4417.65-990",
                                 "8.49*-1.5", "1875.30-462.08", "(12.40+3.99)*2"};
    double total = 0;
    for (const char* row : kRows) {
        SCOPED_TRACE(row);
        tallimo::FakeCalc f;
        tallimo::SpeakText(f.C, row);
        for (const std::string& name : f.Io.Samples) {
            const Decoded d = Load(name);
            ASSERT_TRUE(d.opened) << name;
            total += d.Seconds();
        }
    }
    EXPECT_LE(total / std::size(kRows), 2.7);
}

TEST(VoiceSet, SpokenWordsAreTrimmedToTheSpeechAndEquallyLoud) {
    double quietest = HUGE_VAL, loudest = -HUGE_VAL;
    for (const char* name : kWords) {
        SCOPED_TRACE(name);
        const Decoded d = Load(name);
        ASSERT_TRUE(d.opened);
        ASSERT_GT(d.data.size(), 1000u);
        // Not clipped: a word that reaches full scale sounds broken.
        EXPECT_LT(d.Peak(), 32767);
        // The ends are short fades: they start and end near zero, so that samples played
        // back to back do not click.
        EXPECT_LT(std::abs(d.data.front()), 500);
        EXPECT_LT(std::abs(d.data.back()), 500);
        // No more than 5 ms of silence before or after the word.
        EXPECT_LE(EdgeSilence(d, false), kRate / 200u);
        EXPECT_LE(EdgeSilence(d, true), kRate / 200u);
        const double db = SpeechDb(d);
        quietest = std::min(quietest, db);
        loudest = std::max(loudest, db);
    }
    // Matched by loudness, not by peak: a word with one loud vowel is not quieter overall.
    EXPECT_LE(loudest - quietest, 3.0) << "quietest " << quietest << " dBFS, loudest " << loudest;
    // Loud enough to be heard over a fan, with room below full scale.
    EXPECT_GT(quietest, -26.0);
    EXPECT_LT(loudest, -12.0);
}

TEST(VoiceSet, PauseIsShortSilence) {
    const Decoded d = Load("ma.wav");
    ASSERT_TRUE(d.opened);
    EXPECT_GE(d.Seconds(), 0.100);
    EXPECT_LE(d.Seconds(), 0.150);
    EXPECT_EQ(d.Peak(), 0);
}

TEST(VoiceSet, ErrorSoundIsATwoToneBuzzOfAbout200MsNotFarOverTheWords) {
    const Decoded d = Load("err.wav");
    ASSERT_TRUE(d.opened);
    EXPECT_NEAR(d.Seconds(), 0.200, 0.020);
    EXPECT_GT(d.Peak(), 5000);
    EXPECT_LT(d.Peak(), 32767);
    // Two tones one after the other: the halves differ clearly in pitch.
    const size_t half = d.data.size() / 2;
    const int first = d.Crossings(0, half);
    const int second = d.Crossings(half, d.data.size());
    EXPECT_GT(first, 20);
    EXPECT_GT(second, 20);
    EXPECT_GT(std::abs(first - second), 10);
    // It may stand out from the words, but by no more than 6 dB over the quietest of them.
    double quietest = HUGE_VAL;
    for (const char* name : kWords) quietest = std::min(quietest, SpeechDb(Load(name)));
    EXPECT_LE(SpeechDb(d) - quietest, 6.0) << "error sound " << SpeechDb(d) << " dBFS";
}

}  // namespace

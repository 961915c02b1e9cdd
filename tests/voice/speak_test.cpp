// Speaking a text: which sample each character plays, the closing pause, the event pump after
// every sample, and where a stop request cuts the text short.
#include "voice/speak.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_ports.h"

namespace tallimo {
namespace {

using Names = std::vector<std::string>;

TEST(SpeakText, PlaysOneSampleACharacterThenThePause) {
    const struct {
        const char* Text;
        Names Want;
    } cases[] = {
        {"-12.5", {"minus.wav", "1.wav", "2.wav", "ten.wav", "5.wav", "ma.wav"}},
        {"3-2", {"3.wav", "hiku.wav", "2.wav", "ma.wav"}},
        {"2*(3+4)",
         {"2.wav", "kakeru.wav", "kakko.wav", "3.wav", "tasu.wav", "4.wav", "kakko.wav", "ma.wav"}},
        {"5*-3", {"5.wav", "kakeru.wav", "minus.wav", "3.wav", "ma.wav"}},
        // A minus after a blank is a subtraction: only the character before it counts.
        {"5 -3", {"5.wav", "ma.wav", "hiku.wav", "3.wav", "ma.wav"}},
        {"6/(-2)", {"6.wav", "waru.wav", "kakko.wav", "minus.wav", "2.wav", "kakko.wav", "ma.wav"}},
        {"120", {"1.wav", "2.wav", "0.wav", "ma.wav"}},
        {"", {"ma.wav"}},
        {"--1", {"minus.wav", "minus.wav", "1.wav", "ma.wav"}},
        {"+-1", {"tasu.wav", "minus.wav", "1.wav", "ma.wav"}},
        {"(1)-.5", {"kakko.wav", "1.wav", "kakko.wav", "hiku.wav", "ten.wav", "5.wav", "ma.wav"}},
        {"1.-2", {"1.wav", "ten.wav", "hiku.wav", "2.wav", "ma.wav"}},
        {"x,-", {"ma.wav", "ma.wav", "hiku.wav", "ma.wav"}},
        {"6789", {"6.wav", "7.wav", "8.wav", "9.wav", "ma.wav"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Text);
        FakeCalc f;
        const State before = f.C;
        const Labels shown = f.C;
        SpeakText(f.C, k.Text);
        EXPECT_EQ(f.Io.Samples, k.Want);
        // Events run after every character's sample, never after the closing pause.
        EXPECT_EQ(f.Io.Pumps, static_cast<int>(k.Want.size()) - 1);
        EXPECT_TRUE(before == f.C);
        EXPECT_TRUE(shown == static_cast<const Labels&>(f.C));
    }
}

TEST(SpeakText, PlaysTheSamplesFromTheVoiceFolder) {
    struct Paths : FakePorts {
        Names Full;
        Sound PlaySample(const std::string& path) override {
            Full.push_back(path);
            return Sound::Played;
        }
    } io;
    Calc c(io);
    c.WavDir = "/opt/tallimo/tallimowave/";
    SpeakText(c, "1-");
    EXPECT_EQ(io.Full, (Names{"/opt/tallimo/tallimowave/1.wav", "/opt/tallimo/tallimowave/hiku.wav",
                              "/opt/tallimo/tallimowave/ma.wav"}));
}

// A stop request is seen only at the test after a sample, and the pause is then left out.
TEST(SpeakText, StopsAfterTheSampleDuringWhichTheStopWasRequested) {
    const struct {
        const char* Text;
        int StopDuring;  // index of the sample during whose playing the stop arrives
        Names Want;
    } cases[] = {
        {"123", 0, {"1.wav"}},
        {"123", 1, {"1.wav", "2.wav"}},
        {"123", 2, {"1.wav", "2.wav", "3.wav"}},
        // During the closing pause the stop comes too late for this text.
        {"123", 3, {"1.wav", "2.wav", "3.wav", "ma.wav"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Text << " stop during " << k.StopDuring);
        FakeCalc f;
        f.Io.OnSample = [&](const std::string&) {
            if (static_cast<int>(f.Io.Samples.size()) - 1 == k.StopDuring) f.C.StopReq = kOn;
        };
        SpeakText(f.C, k.Text);
        EXPECT_EQ(f.Io.Samples, k.Want);
    }
}

TEST(SpeakText, StopRequestedByAnEventAfterASample) {
    FakeCalc f;
    f.Io.Script.push_back([] {});
    f.Io.Script.push_back([&] { f.C.StopReq = kOn; });
    SpeakText(f.C, "4+5");
    EXPECT_EQ(f.Io.Samples, (Names{"4.wav", "tasu.wav"}));
    EXPECT_EQ(f.Io.Pumps, 2);
}

// A stop made before the call is seen only after the first sample.
TEST(SpeakText, StopMadeBeforeTheCallPlaysTheFirstSample) {
    FakeCalc f;
    f.C.StopReq = kOn;
    SpeakText(f.C, "78");
    EXPECT_EQ(f.Io.Samples, (Names{"7.wav"}));
    EXPECT_EQ(f.C.StopReq, kOn);

    FakeCalc empty;
    empty.C.StopReq = kOn;
    SpeakText(empty.C, "");
    EXPECT_EQ(empty.Io.Samples, (Names{"ma.wav"}));
}

}  // namespace
}  // namespace tallimo

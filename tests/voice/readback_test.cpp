// Reading the tape and the subtotal run aloud: what is heard in which order, which row is
// current while each sample plays, where the window and the editor end, and what the inputs
// made during a read-back do.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dispatch/dispatch.h"
#include "tape/commit.h"
#include "tests/support/fake_ports.h"
#include "tests/support/inputs.h"
#include "tests/support/invariants.h"
#include "tests/support/tape_fixture.h"
#include "voice/speak.h"

namespace tallimo {
namespace {

using tapetest::Caption;
using tapetest::Marked;
using tapetest::Row;

// One input as the user makes it, through the dispatch and its guards.
void Input(Calc& c, const std::string& name) { SendInputs(c, {name}); }

// Inputs made while a given sample plays (counted from 0 over the whole read-back); they are
// handled at the next event pump, as the window handles what arrives during a sample.
using During = std::vector<std::pair<int, std::vector<std::string>>>;

// A calculator whose every sample is logged with the row current while it played. The log
// reads "@0 1 tasu 2 ma @1 4 ma": "@r" whenever the current row changes, then the samples.
struct Listener {
    FakeCalc F;
    Calc& C = F.C;
    std::string Heard;
    int LastRow = -2;
    // Problems seen while a sample played: a window that did not match the record or had not
    // been shown since it changed, a word spoken outside a read-back.
    std::string Faults;
    // The captions as the last event pump showed them.
    Labels Shown;

    explicit Listener(const During& during = {}) : during_(during) {
        F.Io.OnPump = [this] { Shown = C; };
        F.Io.OnSample = [this](const std::string& name) {
            const std::string word = name.substr(0, name.size() - 4);
            if (C.CurRow != LastRow) {
                Heard += (Heard.empty() ? "@" : " @") + std::to_string(C.CurRow);
                LastRow = C.CurRow;
            }
            Heard += " " + word;
            const std::string wrong = Violations(C);
            if (!wrong.empty()) Faults += "while " + word + " played:\n" + wrong;
            if (word != "err") {
                if (C.Reading != kOn) Faults += word + " played outside a read-back\n";
                if (!(Shown == static_cast<const Labels&>(C))) {
                    Faults += word + " played before the window showed what it read\n";
                }
            }
            const int index = static_cast<int>(F.Io.Samples.size()) - 1;
            for (const auto& [at, inputs] : during_) {
                if (at != index) continue;
                F.Io.Script.push_back([this, inputs = inputs] {
                    for (const std::string& in : inputs) Input(C, in);
                });
            }
        };
    }

  private:
    During during_;
};

// A tape, what is typed on its current row, S, the inputs made during the read-back, and what
// is heard and shown.
struct ReadBack {
    const char* Name;
    std::vector<Row> Start;
    int Cur, Top;
    std::string Typed;  // typed on the current row before S
    During Inputs;
    std::string Heard;
    int WantCur, WantTop;
    std::string Picture;                   // the seven slots afterwards (letters of ExpectPicture)
    std::vector<Row> After = {};           // the tape afterwards, when S changed it
    std::optional<std::string> Line = {};  // the current row's caption, when not the stored one
};

std::vector<Row> Rows(std::initializer_list<const char*> eqas) {
    std::vector<Row> rows;
    for (const char* e : eqas) rows.push_back({e, std::stoll(e) * 100});
    return rows;
}

void ExpectReadBack(const ReadBack& k, const char* start = "S") {
    SCOPED_TRACE(k.Name);
    Listener l(k.Inputs);
    Calc& c = l.C;
    tapetest::BuildTape(c, k.Start, k.Cur, k.Top);
    Input(c, k.Typed);
    Input(c, start);

    EXPECT_EQ(l.Heard, k.Heard);
    EXPECT_EQ(l.Faults, "");
    EXPECT_EQ(c.CurRow, k.WantCur);
    EXPECT_EQ(c.TopRow, k.WantTop);
    EXPECT_EQ(c.Reading, kOff);
    const std::vector<Row>& rows = k.After.empty() ? k.Start : k.After;
    tapetest::ExpectRows(c, rows);
    tapetest::ExpectPicture(c, rows, k.Picture);
    if (k.Line) {
        EXPECT_EQ(c.EqaWin.at(c.CurRow - c.TopRow), *k.Line);
    }
    EXPECT_EQ(Violations(c), "");
    // The editor holds the current row, so the user goes on from there.
    if (!k.Line && c.CurRow <= c.LastRow) {
        EXPECT_EQ(c.CurEqa, c.RowEqa[c.CurRow]);
    }
}

TEST(SpeakTape, ReadsFromWhereTheEditorIsAndEndsOnTheNewRow) {
    const std::vector<Row> seven = tapetest::Numbered(7);
    const std::vector<Row> eight = tapetest::Numbered(8);
    const std::vector<Row> full = tapetest::Numbered(100);
    const ReadBack cases[] = {
        {"whole tape from the empty new row",
         {{"1+2", 300}, {"4", 400}},
         2,
         0,
         "",
         {},
         "@0 1 tasu 2 ma @1 4 ma @2 7 ma",
         2,
         0,
         "rrn----"},
        {"whole tape from a new row below the window",
         Rows({"12", "3"}),
         2,
         2,
         "",
         {},
         "@0 1 2 ma @1 3 ma @2 1 5 ma",
         2,
         0,
         "rrn----"},
        {"from a stored row to the end",
         Rows({"1", "2", "3"}),
         1,
         0,
         "",
         {},
         "@1 2 ma @2 3 ma @3 6 ma",
         3,
         0,
         "rrrn---"},
        {"a changed stored row is committed first",
         Rows({"1", "2"}),
         0,
         0,
         "5",
         {},
         "@0 1 5 ma @1 2 ma @2 1 7 ma",
         2,
         0,
         "rrn----",
         Rows({"15", "2"})},
        {"a typed line on the new row is stored and read",
         Rows({"5"}),
         1,
         0,
         "2*3",
         {},
         "@1 2 kakeru 3 ma @2 1 1 ma",
         2,
         0,
         "rrn----",
         {{"5", 500}, {"2*3", 600}}},
        {"a typed line on an empty tape",
         {},
         0,
         0,
         "-8",
         {},
         "@0 minus 8 ma @1 minus 8 ma",
         1,
         0,
         "rn-----",
         {{"-8", -800}}},
        {"an empty row reads its marker",
         {{"0", 0}, {"2", 200}},
         2,
         0,
         "",
         {},
         "@0 0 ma @1 2 ma @2 2 ma",
         2,
         0,
         "rrn----"},
        {"exactly seven rows page to the new row 7",
         seven,
         7,
         1,
         "",
         {},
         "@0 1 ma @1 2 ma @2 3 ma @3 4 ma @4 5 ma @5 6 ma @6 7 ma @7 2 8 ma",
         7,
         7,
         "n------"},
        {"the row after slot 6 is read at the top of the next page",
         eight,
         8,
         2,
         "",
         {},
         "@0 1 ma @1 2 ma @2 3 ma @3 4 ma @4 5 ma @5 6 ma @6 7 ma @7 8 ma @8 3 6 ma",
         8,
         7,
         "rn-----"},
        {"a full tape read to the end keeps row 99 current",
         full,
         95,
         93,
         "",
         {},
         "@95 9 6 ma @96 9 7 ma @97 9 8 ma @98 9 9 ma @99 1 0 0 ma 5 0 5 0 ma",
         99,
         93,
         "rrrrrrc"},
        {"row 99 read above the bottom slot stays current",
         full,
         99,
         97,
         "",
         {},
         "@99 1 0 0 ma 5 0 5 0 ma",
         99,
         97,
         "rrc----"},
    };
    for (const ReadBack& k : cases) ExpectReadBack(k);
}

TEST(SpeakTape, ReadsNothingWhenThereIsNothingToRead) {
    const ReadBack cases[] = {
        {"an empty tape with an empty line", {}, 0, 0, "", {}, "", 0, 0, "n------"},
        {"a rejected line stays in the editor",
         Rows({"1"}),
         1,
         0,
         "2+",
         {},
         "@1 err",
         1,
         0,
         "rl-----",
         {},
         " 2+=="},
        {"a rejected change of a stored row",
         Rows({"1", "2"}),
         0,
         0,
         "*",
         {},
         "@0 err",
         0,
         0,
         "lr-----",
         {},
         " 1*=="},
    };
    for (const ReadBack& k : cases) ExpectReadBack(k);
}

// Stops at each of the three places where events run: after a sample of a row (the
// read-back ends at once), while a row's closing pause plays (the next row's first sample is
// still heard, and that row stays current), and while the last row's pause plays (the first
// sample of the total is heard).
TEST(SpeakTape, AStopEndsTheReadBackWithTheRowBeingReadCurrent) {
    const std::vector<Row> tape = Rows({"12", "34"});
    const std::vector<Row> eight = tapetest::Numbered(8);
    const ReadBack cases[] = {
        {"after a sample", tape, 2, 0, "", {{1, {"S"}}}, "@0 1 2", 0, 0, "cr-----"},
        {"after the first sample", tape, 2, 0, "", {{0, {"S"}}}, "@0 1", 0, 0, "cr-----"},
        {"before a row", tape, 2, 0, "", {{2, {"S"}}}, "@0 1 2 ma @1 3", 1, 0, "rc-----"},
        {"before the total",
         tape,
         2,
         0,
         "",
         {{5, {"S"}}},
         "@0 1 2 ma @1 3 4 ma @2 4",
         2,
         0,
         "rrn----"},
        {"during the total",
         tape,
         2,
         0,
         "",
         {{7, {"S"}}},
         "@0 1 2 ma @1 3 4 ma @2 4 6",
         2,
         0,
         "rrn----"},
        {"before the row after a page move",
         eight,
         8,
         2,
         "",
         {{13, {"S"}}},
         "@0 1 ma @1 2 ma @2 3 ma @3 4 ma @4 5 ma @5 6 ma @6 7 ma @7 8",
         7,
         7,
         "c------"},
        {"in the bottom slot",
         eight,
         8,
         2,
         "",
         {{12, {"S"}}},
         "@0 1 ma @1 2 ma @2 3 ma @3 4 ma @4 5 ma @5 6 ma @6 7",
         6,
         0,
         "rrrrrrc"},
        {"before the total on a new page",
         tapetest::Numbered(7),
         7,
         1,
         "",
         {{13, {"S"}}},
         "@0 1 ma @1 2 ma @2 3 ma @3 4 ma @4 5 ma @5 6 ma @6 7 ma @7 2",
         7,
         7,
         "n------"},
        {"from a stored row", tape, 1, 0, "", {{0, {"S"}}}, "@1 3", 1, 0, "rc-----"},
    };
    for (const ReadBack& k : cases) ExpectReadBack(k);
}

TEST(SpeakTape, EveryStopInputEndsItAfterTheSamplePlaying) {
    const char* const stops[] = {"S", "s", "BtnCk", "Enter", "=", "Down", "BtnDown", "BtnAc"};
    for (const char* stop : stops) {
        for (const char* start : {"S", "BtnCk"}) {
            SCOPED_TRACE(std::string(stop) + " during a read-back started by " + start);
            ExpectReadBack({"stop",
                            Rows({"12", "34"}),
                            2,
                            0,
                            "",
                            {{3, {stop}}},
                            "@0 1 2 ma @1 3",
                            1,
                            0,
                            "rc-----"},
                           start);
        }
    }
}

// The stop request is left standing after a stop; the next read-back must not take it for a
// new one.
TEST(SpeakTape, AfterAStopTheNextReadBackGoesOnFromTheRowThatStayedCurrent) {
    for (const char* start : {"S", "BtnCk"}) {
        SCOPED_TRACE(start);
        Listener l({{3, {"Enter"}}});
        tapetest::BuildTape(l.C, Rows({"12", "34"}), 2, 0);
        Input(l.C, "S");
        EXPECT_EQ(l.Heard, "@0 1 2 ma @1 3");
        Input(l.C, start);
        EXPECT_EQ(l.Heard, "@0 1 2 ma @1 3 3 4 ma @2 4 6 ma");
        EXPECT_EQ(l.Faults, "");
        EXPECT_EQ(l.C.CurRow, 2);
        EXPECT_EQ(Violations(l.C), "");
    }
}

// Everything but the stop inputs is dropped while the tape is read, F included: nothing is
// saved, moved, typed or switched, and nothing is kept for later either.
TEST(SpeakTape, OtherInputsDuringTheReadBackAreLost) {
    const During inputs = {
        {0, {"7", "+", "BtnNum 7", "BtnOp +", "Back", "Left", "(", " ", "%", "."}},
        {1, {"Up", "Home", "PgDn", "Del", "BtnIns", "BtnUp", "BtnHome"}},
        {2, {"F", "f", "BtnRec", "T", "C", "X", "BtnTax"}},
        {4, {"EqaWin 0", "AnsWin 0", "TotalWin", "TotalWin0"}},
    };
    Listener l(inputs);
    tapetest::BuildTape(l.C, Rows({"12", "34"}), 2, 0);
    l.C.DataPath = "/nonexistent/tallimo10.txt";
    Input(l.C, "S");
    EXPECT_EQ(l.Heard, "@0 1 2 ma @1 3 4 ma @2 4 6 ma");
    EXPECT_EQ(l.Faults, "");
    EXPECT_EQ(l.F.Io.ClipboardWrites, 0);
    EXPECT_EQ(l.F.Io.Beeps, 0);
    // All inputs were handed to the dispatch; none waits to be handled.
    EXPECT_TRUE(l.F.Io.Script.empty());
    EXPECT_EQ(l.C.CurRow, 2);
    EXPECT_EQ(l.C.SubMode, kOff);
    EXPECT_EQ(l.C.CurEqa, "");
    tapetest::ExpectRows(l.C, Rows({"12", "34"}));
    tapetest::ExpectPicture(l.C, Rows({"12", "34"}), "rrn----");
    EXPECT_EQ(Violations(l.C), "");
}

// The subtotal run as subtotal mode leaves it: SubTop and the current row its ends, the
// answers outside it blank, the subtotal in the total label.
void EnterSubtotal(Calc& c, int sub_top) {
    c.SubMode = kOn;
    c.SubTop = static_cast<std::int16_t>(sub_top);
    const int lo = std::min<int>(sub_top, c.CurRow), hi = std::max<int>(sub_top, c.CurRow);
    c.SubAmt = Amount{};
    for (int r = lo; r <= hi && r <= c.LastRow; ++r) c.SubAmt = c.SubAmt + c.RowAns[r];
    for (int s = 0; s < kSlots; ++s) {
        const int row = c.TopRow + s;
        if (row < lo || row > hi) c.AnsWin[s] = BlankAns();
    }
    c.TotalWin = FormatAmount(c.SubAmt);
    c.TotalWin0 = "Subtotal      ";
}

TEST(SpeakSubRange, ReadsTheRunThenTheSubtotalWithoutMovingTheWindow) {
    const struct {
        const char* Name;
        int Cur, Top, SubTop;
        During Inputs;
        std::string Heard;
        // A stop that comes during the subtotal ends the run as if completed: the request is
        // left standing, which does nothing outside a read-back.
        Flag StopAfter = kOff;
    } cases[] = {
        {"downwards", 3, 0, 1, {}, "@3 2 ma 3 ma 4 ma 9 ma"},
        {"upwards", 1, 0, 3, {}, "@1 2 ma 3 ma 4 ma 9 ma"},
        {"one row", 2, 0, 2, {}, "@2 3 ma 3 ma"},
        {"up to the new row, which is left out", 5, 0, 3, {}, "@5 4 ma 5 ma 9 ma"},
        {"only the new row", 5, 0, 5, {}, "@5 0 ma"},
        {"rows above the window",
         8,
         3,
         0,
         {},
         "@8 1 ma 2 ma 3 ma 4 ma 5 ma 6 ma 7 ma 8 ma 9 ma 4 5 ma"},
        // F is refused audibly in subtotal mode, and the read-back goes on.
        {"F between two samples",
         3,
         0,
         1,
         {{0, {"F"}}, {2, {"BtnRec"}}},
         "@3 2 err ma err 3 ma 4 ma 9 ma"},
        {"inputs that do nothing",
         3,
         0,
         1,
         {{0, {"Up", "T", "C", "7", "TotalWin0", "Home"}}},
         "@3 2 ma 3 ma 4 ma 9 ma"},
        {"a stop after a sample", 3, 0, 1, {{2, {"BtnAc"}}}, "@3 2 ma 3"},
        {"a stop in a pause", 3, 0, 1, {{1, {"Enter"}}}, "@3 2 ma 3"},
        {"a stop in the subtotal", 3, 0, 1, {{6, {"s"}}}, "@3 2 ma 3 ma 4 ma 9", kOn},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        Listener l(k.Inputs);
        Calc& c = l.C;
        tapetest::BuildTape(c, tapetest::Numbered(k.Cur == 8 ? 9 : 5), k.Cur, k.Top);
        EnterSubtotal(c, k.SubTop);
        ASSERT_EQ(Violations(c), "");
        State want = c;
        want.StopReq = k.StopAfter;
        const Labels shown = c;
        Input(c, "S");
        EXPECT_EQ(l.Heard, k.Heard);
        EXPECT_EQ(l.Faults, "");
        // Nothing moved, and a run stopped between its rows leaves no stop request behind.
        EXPECT_TRUE(want == static_cast<const State&>(c));
        EXPECT_TRUE(shown == static_cast<const Labels&>(c));
        EXPECT_EQ(Violations(c), "");
    }
}

TEST(SpeakTotal, LetsEventsRunBeforeTheFirstSample) {
    Listener l;
    tapetest::BuildTape(l.C, Rows({"12"}), 1, 0);
    l.C.Reading = kOn;
    l.F.Io.Script.push_back([&] { Input(l.C, "Enter"); });
    SpeakTotal(l.C);
    EXPECT_EQ(l.Heard, "@1 1");
    EXPECT_EQ(l.C.StopReq, kOn);

    Listener sub;
    tapetest::BuildTape(sub.C, Rows({"12", "3"}), 1, 0);
    EnterSubtotal(sub.C, 0);
    sub.C.Reading = kOn;
    sub.F.Io.Script.push_back([&] { Input(sub.C, "BtnAc"); });
    SpeakSubtotal(sub.C);
    EXPECT_EQ(sub.Heard, "@1 1");
}

// A sound device that does not take a sample ends the read-back at the row being read, with
// the error sample, rather than racing silently through the rest of the tape: one that never
// starts (the first sample of the run waits for it, up to its bound), and one that fails later.
// Until a sample has been heard, every sample is played as the first of the run.
TEST(SpeakTape, ASoundDeviceThatDoesNotTakeASampleEndsTheReadBackAtThatRow) {
    const struct {
        const char* Name;
        std::map<std::size_t, Sound> Answers;  // by sample index; Played otherwise
        std::string Heard;
        int WantCur;
        std::vector<std::size_t> FirstOfRun;
    } cases[] = {
        {"a device that plays", {}, "@0 1 2 ma @1 3 4 ma @2 4 6 ma", 2, {0}},
        {"a device that never starts", {{0, Sound::Lost}}, "@0 1 err", 0, {0}},
        {"a missing first sample, then a device that never starts",
         {{0, Sound::Skipped}, {1, Sound::Lost}},
         "@0 1 2 err",
         0,
         {0, 1}},
        {"a device that fails in the second row",
         {{4, Sound::Lost}},
         "@0 1 2 ma @1 3 4 err",
         1,
         {0}},
        {"a device that fails in the closing pause",
         {{5, Sound::Lost}},
         "@0 1 2 ma @1 3 4 ma err",
         1,
         {0}},
        {"a device that fails during the total",
         {{7, Sound::Lost}},
         "@0 1 2 ma @1 3 4 ma @2 4 6 err",
         2,
         {0}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        Listener l;
        l.F.Io.Answer = [&](std::size_t index, const std::string&) {
            const auto it = k.Answers.find(index);
            return it == k.Answers.end() ? Sound::Played : it->second;
        };
        Calc& c = l.C;
        tapetest::BuildTape(c, Rows({"12", "34"}), 2, 0);
        Input(c, "S");
        EXPECT_EQ(l.Heard, k.Heard);
        EXPECT_EQ(l.Faults, "");
        EXPECT_EQ(c.Reading, kOff);
        EXPECT_EQ(c.CurRow, k.WantCur);
        EXPECT_EQ(l.F.Io.FirstOfRun, k.FirstOfRun);
        EXPECT_EQ(Violations(c), "");
        if (c.CurRow <= c.LastRow) {
            EXPECT_EQ(c.CurEqa, c.RowEqa[c.CurRow]);
        }
    }
}

TEST(SpeakSubRange, ASoundDeviceThatFailsEndsTheRunWithTheErrorSample) {
    Listener l;
    l.F.Io.Answer = [](std::size_t index, const std::string&) {
        return index == 2 ? Sound::Lost : Sound::Played;
    };
    Calc& c = l.C;
    tapetest::BuildTape(c, tapetest::Numbered(5), 3, 0);
    EnterSubtotal(c, 1);
    const State want = c;
    Input(c, "S");
    EXPECT_EQ(l.Heard, "@3 2 ma 3 err");
    EXPECT_TRUE(want == static_cast<const State&>(c));
    EXPECT_EQ(l.F.Io.FirstOfRun, std::vector<std::size_t>{0});
}

// A stop input made just after a read-back ended by itself (read to its end, or cut short by
// the sound device) was meant to stop it: it does nothing, where Clr would have emptied the
// tape and Enter moved on. Half a second later each input does what it always does, and after
// a read-back the user stopped, the next input acts at once.
TEST(SpeakTape, AStopInputJustAfterAReadBackEndedByItselfIsTakenAsThatStop) {
    const char* const stops[] = {"BtnAc", "Enter", "=", "Down", "BtnDown", "S", "BtnCk"};
    const struct {
        const char* Name;
        std::optional<std::size_t> LostAt;
        During Inputs;
        bool Grace;
    } endings[] = {
        {"read to its end", {}, {}, true},
        {"cut short by the device", 4, {}, true},
        {"stopped by the user", {}, {{1, {"S"}}}, false},
    };
    for (const auto& end : endings) {
        for (const char* stop : stops) {
            SCOPED_TRACE(std::string(stop) + " after a read-back " + end.Name);
            Listener l(end.Inputs);
            l.F.Io.Answer = [&](std::size_t index, const std::string&) {
                return end.LostAt && index == *end.LostAt ? Sound::Lost : Sound::Played;
            };
            Calc& c = l.C;
            tapetest::BuildTape(c, Rows({"12", "34"}), 2, 0);
            Input(c, "S");
            ASSERT_EQ(c.Reading, kOff);
            const State ended = c;
            const std::size_t heard = l.F.Io.Samples.size();
            l.F.Io.Wait(std::chrono::milliseconds(450));
            Input(c, stop);
            if (end.Grace) {
                EXPECT_TRUE(ended == static_cast<const State&>(c));
                EXPECT_EQ(l.F.Io.Samples.size(), heard);
                // Past the half second Clr empties the tape again.
                l.F.Io.Wait(std::chrono::milliseconds(100));
                Input(c, "BtnAc");
                EXPECT_EQ(c.LastRow, -1);
            } else {
                // It moved, emptied the tape or read again.
                EXPECT_TRUE(!(ended == static_cast<const State&>(c)) ||
                            l.F.Io.Samples.size() > heard);
            }
        }
    }
}

}  // namespace
}  // namespace tallimo

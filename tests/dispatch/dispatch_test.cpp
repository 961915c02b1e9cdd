// The dispatch of keys, characters, buttons and label releases: which operation each input
// reaches, and what the guards on Reading and SubMode let through.
#include "dispatch/dispatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "editor/derived.h"
#include "editor/editor.h"
#include "persist/persist.h"
#include "tape/commit.h"
#include "tape/navigate.h"
#include "tape/rows.h"
#include "tape/subtotal.h"
#include "tape/tax.h"
#include "tests/support/fake_ports.h"
#include "tests/support/fake_sys.h"
#include "tests/support/inputs.h"
#include "tests/support/line.h"
#include "tests/support/scratch_folder.h"

namespace tallimo {
namespace {

// What the calculator let out: samples, beeps and the clipboard.
auto Sounds(const FakePorts& p) {
    return std::tie(p.Samples, p.Beeps, p.Clipboard, p.ClipboardWrites);
}

Amount Units(int n) { return Amount{n * kAmountScale}; }

// The folder of this test process's own, where F saves.
const ScratchFolder& Scratch() {
    static const ScratchFolder folder;
    return folder;
}

// A tape of ten rows "k*2", the current row edited to "12+3" with the cursor on the "+":
// every binding has something to act on here.
struct BusyTape : FakeCalc {
    explicit BusyTape(int cur_row = 3) {
        C.DataPath = Scratch().In("tallimo10.txt");
        C.TaxRate = ".05";
        C.LastRow = 9;
        for (int r = 0; r <= C.LastRow; ++r) {
            C.RowEqa[r] = std::to_string(r + 1) + "*2";
            C.RowAns[r] = Units(2 * (r + 1));
            C.TotalAmt = C.TotalAmt + C.RowAns[r];
        }
        C.CurRow = static_cast<std::int16_t>(cur_row);
        C.TopRow = static_cast<std::int16_t>(cur_row < kSlots ? 0 : cur_row - kSlots + 1);
        for (int s = 0; s < kSlots; ++s) {
            C.EqaWin[s] = " " + C.RowEqa[C.TopRow + s];
            C.AnsWin[s] = FormatAmount(C.RowAns[C.TopRow + s]);
        }
        PutLine(C, "12+3", 2);
        C.TotalWin = FormatAmount(C.TotalAmt);
    }
    // An empty line on the current row, as a row freshly loaded with the marker "0".
    void EmptyLine() { PutLine(C, ""); }
    // Subtotal mode entered as T enters it: the edited line committed, the run at row 3.
    void SubtotalMode() {
        ToggleTotal(C);
        EXPECT_EQ(C.SubMode, kOn);
    }
};

// The record, the captions and everything let out, each compared as a whole.
bool SameOutcome(const BusyTape& a, const BusyTape& b) {
    return static_cast<const State&>(a.C) == static_cast<const State&>(b.C) &&
           static_cast<const Labels&>(a.C) == static_cast<const Labels&>(b.C) &&
           Sounds(a.Io) == Sounds(b.Io);
}

// How a binding reacts to the flags.
enum class Kind {
    Plain,   // runs only with Reading and SubMode both off
    InMode,  // runs whenever no read-back is in progress, also in subtotal mode
    Stop,    // always runs; under a read-back it only requests the stop
    Save,    // as Plain, but refused with the error sample in subtotal mode
    Clear,   // always runs: stop request, else leaving subtotal mode, else clearing
};

using Send = void (*)(Calc&);
using Direct = void (*)(Calc&);

// Every input the calculator binds, by its name in the tests' map, with how its guard reacts.
struct Bound {
    const char* Name;
    Kind How;
};

const Bound kBound[] = {
    {"7", Kind::Plain},          {"0", Kind::Plain},        {".", Kind::Plain},
    {",", Kind::Plain},          {" ", Kind::Plain},        {"(", Kind::Plain},
    {")", Kind::Plain},          {"+", Kind::Plain},        {"-", Kind::Plain},
    {"*", Kind::Plain},          {"/", Kind::Plain},        {"Back", Kind::Plain},
    {"%", Kind::Plain},          {"Enter", Kind::Stop},     {"=", Kind::Stop},
    {"F", Kind::Save},           {"f", Kind::Save},         {"Left", Kind::Plain},
    {"Right", Kind::Plain},      {"Down", Kind::Stop},      {"Up", Kind::InMode},
    {"T", Kind::InMode},         {"t", Kind::InMode},       {"C", Kind::InMode},
    {"c", Kind::InMode},         {"X", Kind::Plain},        {"x", Kind::Plain},
    {"Z", Kind::Plain},          {"z", Kind::Plain},        {"BtnTax", Kind::Plain},
    {"TotalWin0", Kind::InMode}, {"Home", Kind::Plain},     {"End", Kind::Plain},
    {"PgUp", Kind::Plain},       {"PgDn", Kind::Plain},     {"Ins", Kind::Plain},
    {"Del", Kind::Plain},        {"BtnAc", Kind::Clear},    {"BtnNum 9", Kind::Plain},
    {"BtnNum .", Kind::Plain},   {"BtnOp *", Kind::Plain},  {"BtnOp -", Kind::Plain},
    {"BtnIns", Kind::Plain},     {"BtnDel", Kind::Plain},   {"BtnHome", Kind::Plain},
    {"BtnRec", Kind::Save},      {"BtnLeft", Kind::Plain},  {"BtnRight", Kind::Plain},
    {"BtnUp", Kind::InMode},     {"BtnDown", Kind::Stop},   {"EqaWin 0", Kind::Plain},
    {"AnsWin 6", Kind::Plain},   {"TotalWin", Kind::Plain},
};

// The named input of the tests' map; a name the map lacks fails the test.
const NamedInput& Named(const char* name) {
    const NamedInput* in = FindInput(name);
    if (in == nullptr) throw std::logic_error(std::string("no input called ") + name);
    return *in;
}

// Every input of the map, sent through the dispatch to the busy tape, does what its operation
// does there when called directly.
TEST(Dispatch, EveryBindingReachesItsOperation) {
    for (const NamedInput& in : AllInputs()) {
        SCOPED_TRACE("'" + in.Name + "'");
        BusyTape sent, direct, before;
        in.Send(sent.C);
        in.Op(direct.C);
        EXPECT_TRUE(SameOutcome(sent, direct));
        // The tape is chosen so that every operation has a visible effect: a binding that
        // reached nothing would pass the comparison above.
        EXPECT_FALSE(SameOutcome(sent, before));
    }
}

TEST(Dispatch, ReadBackLetsOnlyStopRequestsThrough) {
    for (bool sub : {false, true}) {
        for (const Bound& b : kBound) {
            SCOPED_TRACE("'" + std::string(b.Name) + "'" + (sub ? " in subtotal mode" : ""));
            BusyTape t, want;
            if (sub) {
                t.SubtotalMode();
                want.SubtotalMode();
            }
            t.C.Reading = want.C.Reading = kOn;
            Named(b.Name).Send(t.C);
            if (b.How == Kind::Stop || b.How == Kind::Clear) want.C.StopReq = kOn;
            if (b.How == Kind::Save && sub) want.Io.Samples = {"err.wav"};
            EXPECT_TRUE(SameOutcome(t, want));
        }
    }
}

// In the mode the moves, T, C and the word label act as outside it, Clr leaves the mode, F is
// refused audibly, and everything else does nothing.
TEST(Dispatch, SubtotalModeBlocksEditingSilently) {
    for (const Bound& b : kBound) {
        SCOPED_TRACE("'" + std::string(b.Name) + "'");
        BusyTape sent, want, before;
        for (BusyTape* t : {&sent, &want, &before}) t->SubtotalMode();
        Named(b.Name).Send(sent.C);
        switch (b.How) {
            case Kind::Plain:
                break;
            case Kind::Save:
                ErrSound(want.C);
                break;
            case Kind::Clear:
                ToggleTotal(want.C);
                break;
            case Kind::InMode:
            case Kind::Stop:
                Named(b.Name).Op(want.C);
                break;
        }
        EXPECT_TRUE(SameOutcome(sent, want));
        if (b.How != Kind::Plain) {
            EXPECT_FALSE(SameOutcome(sent, before));
        }
    }
}

TEST(Dispatch, UnboundInputsChangeNothing) {
    struct {
        const char* Name;
        Send Input;
    } cases[] = {
        {"char q", [](Calc& c) { KeyPress(c, 'q'); }},
        {"char Q", [](Calc& c) { KeyPress(c, 'Q'); }},
        {"char a", [](Calc& c) { KeyPress(c, 'a'); }},
        {"char #", [](Calc& c) { KeyPress(c, '#'); }},
        {"char Tab", [](Calc& c) { KeyPress(c, 9); }},
        {"char Escape", [](Calc& c) { KeyPress(c, 27); }},
        {"char Delete", [](Calc& c) { KeyPress(c, 127); }},
        {"char e-acute", [](Calc& c) { KeyPress(c, 0xE9); }},
        {"char 0 (nul)", [](Calc& c) { KeyPress(c, 0); }},
        {"key F5", [](Calc& c) { KeyDown(c, 116); }},
        {"key Enter", [](Calc& c) { KeyDown(c, 13); }},
        {"key Escape", [](Calc& c) { KeyDown(c, 27); }},
        {"key Tab", [](Calc& c) { KeyDown(c, 9); }},
        {"key Space", [](Calc& c) { KeyDown(c, 32); }},
        {"key 7", [](Calc& c) { KeyDown(c, '7'); }},
        {"key Shift", [](Calc& c) { KeyDown(c, 16); }},
        {"key numpad plus", [](Calc& c) { KeyDown(c, 107); }},
        // Members that the window's arrays do not have.
        {"BtnNum x", [](Calc& c) { Click(c, Button::Num, 'x'); }},
        {"BtnNum +", [](Calc& c) { Click(c, Button::Num, '+'); }},
        {"BtnOp (", [](Calc& c) { Click(c, Button::Op, '('); }},
        {"BtnOp 7", [](Calc& c) { Click(c, Button::Op, '7'); }},
        {"EqaWin 7", [](Calc& c) { MouseUp(c, Label::EqaWin, kSlots); }},
        {"EqaWin -1", [](Calc& c) { MouseUp(c, Label::EqaWin, -1); }},
        {"AnsWin 7", [](Calc& c) { MouseUp(c, Label::AnsWin, kSlots); }},
        {"AnsWin -1", [](Calc& c) { MouseUp(c, Label::AnsWin, -1); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        BusyTape t, before;
        k.Input(t.C);
        EXPECT_TRUE(SameOutcome(t, before));
    }
}

// Bindings with a condition of their own choose their operation from the state: an operator
// on an empty line below row 0 continues from the answer above ("-" never does), the End
// button toggles, Page Up is idle on row 0 and Page Down refuses row 99.
TEST(Dispatch, ConditionsChooseTheOperation) {
    struct {
        const char* Name;
        int Row;
        bool EmptyLine;
        Send Input;
        Direct Op;  // what must happen instead; nullptr when nothing at all
    } cases[] = {
        {"+ below row 0", 3, true, [](Calc& c) { KeyPress(c, '+'); },
         [](Calc& c) { ContinueAns(c, '+'); }},
        {"* below row 0", 3, true, [](Calc& c) { KeyPress(c, '*'); },
         [](Calc& c) { ContinueAns(c, '*'); }},
        {"/ button below row 0", 3, true, [](Calc& c) { Click(c, Button::Op, '/'); },
         [](Calc& c) { ContinueAns(c, '/'); }},
        {"- below row 0", 3, true, [](Calc& c) { KeyPress(c, '-'); },
         [](Calc& c) { PutOp(c, '-'); }},
        {"+ on row 0", 0, true, [](Calc& c) { KeyPress(c, '+'); }, [](Calc& c) { PutOp(c, '+'); }},
        {"* button on row 0", 0, true, [](Calc& c) { Click(c, Button::Op, '*'); },
         [](Calc& c) { PutOp(c, '*'); }},
        {"End button on row 0 goes to the end", 0, false, [](Calc& c) { Click(c, Button::Home); },
         GoEnd},
        {"End button on row 1 goes home", 1, false, [](Calc& c) { Click(c, Button::Home); },
         GoHome},
        {"End button elsewhere goes home", 9, false, [](Calc& c) { Click(c, Button::Home); },
         GoHome},
        {"Page Up on row 0 does nothing", 0, false, [](Calc& c) { KeyDown(c, vk::PageUp); },
         nullptr},
        {"Page Down on row 99 only sounds the error", 99, false,
         [](Calc& c) { KeyDown(c, vk::PageDown); }, ErrSound},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        BusyTape sent(k.Row), direct(k.Row);
        for (BusyTape* t : {&sent, &direct}) {
            if (k.EmptyLine) t->EmptyLine();
            if (k.Row == 99) {
                t->C.LastRow = 99;
                t->C.RowEqa.fill("1");
                t->C.RowAns.fill(Units(1));
                t->C.TotalAmt = Units(100);
            }
        }
        k.Input(sent.C);
        if (k.Op) k.Op(direct.C);
        EXPECT_TRUE(SameOutcome(sent, direct));
    }
}

TEST(StartUp, LoadsTheTapeThenPumpsEventsOnce) {
    const ScratchFolder dir;
    FakeCalc started, loaded;
    bool loaded_before_pump = false;
    started.Io.Script.push_back([&] { loaded_before_pump = !started.C.DataPath.empty(); });
    StartUp(started.C, dir.Path(), dir.In("voice"));
    LoadTape(loaded.C, dir.Path(), dir.In("voice"));
    EXPECT_EQ(started.Io.Pumps, 1);
    EXPECT_TRUE(loaded_before_pump);
    EXPECT_EQ(started.C.DataPath, loaded.C.DataPath);
    EXPECT_EQ(started.C.EqaWin, loaded.C.EqaWin);
    EXPECT_EQ(started.C.AnsWin, loaded.C.AnsWin);
}

// Start-up and F reach the file system through the calculator's own system calls: a save that
// fails there plays the error sample, and the files named are the data folder's.
TEST(StartUp, LoadsAndSavesThroughTheCalculatorsSystemCalls) {
    const ScratchFolder dir;
    const std::string data = dir.In("tallimo10.txt");
    FakeSys sys(FailAt::Write);
    FakeCalc f;
    f.C.Files = &sys;
    StartUp(f.C, dir.Path(), dir.In("voice"));
    EXPECT_EQ(sys.Opened, std::vector<std::string>{});  // no file there: looked at, not opened
    KeyPress(f.C, 'F');
    EXPECT_EQ(sys.Injected, 1);
    EXPECT_EQ(f.Io.ErrSounds(), 1);
    EXPECT_FALSE(std::filesystem::exists(data));
    Click(f.C, Button::Rec);
    EXPECT_EQ(f.Io.ErrSounds(), 2);
    f.C.Files = nullptr;  // the real calls save
    KeyPress(f.C, 'F');
    EXPECT_EQ(f.Io.ErrSounds(), 2);
    EXPECT_TRUE(std::filesystem::exists(data));
    sys.Opened.clear();
    f.C.Files = &sys;
    FakeCalc again;
    again.C.Files = &sys;
    StartUp(again.C, dir.Path(), dir.In("voice"));
    EXPECT_EQ(sys.Opened, std::vector<std::string>{data});
}

}  // namespace
}  // namespace tallimo

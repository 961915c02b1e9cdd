// The dispatch of keys, characters, buttons and label releases: which operation each input
// reaches, and what the guards on Reading and SubMode let through.
#include "dispatch/dispatch.h"

#include <gtest/gtest.h>

#include <filesystem>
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
#include "tests/support/line.h"

namespace tallimo {
namespace {

// What the calculator let out: samples, beeps and the clipboard.
auto Sounds(const FakePorts& p) {
    return std::tie(p.Samples, p.Beeps, p.Clipboard, p.ClipboardWrites);
}

Amount Units(int n) { return Amount{n * kAmountScale}; }

// A tape of ten rows "k*2", the current row edited to "12+3" with the cursor on the "+":
// every binding has something to act on here.
struct BusyTape : FakeCalc {
    explicit BusyTape(int cur_row = 3) {
        C.DataPath = (std::filesystem::path(testing::TempDir()) / "dispatch_tape.txt").string();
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

// Every input the calculator binds, with the operation it must reach when its guard holds.
struct Bound {
    const char* Name;
    Send Input;
    Direct Op;
    Kind How;
};

const Bound kBound[] = {
    {"char 7", [](Calc& c) { KeyPress(c, '7'); }, [](Calc& c) { PutKey(c, '7'); }, Kind::Plain},
    {"char 0", [](Calc& c) { KeyPress(c, '0'); }, [](Calc& c) { PutKey(c, '0'); }, Kind::Plain},
    {"char .", [](Calc& c) { KeyPress(c, '.'); }, [](Calc& c) { PutKey(c, '.'); }, Kind::Plain},
    {"char ,", [](Calc& c) { KeyPress(c, ','); }, [](Calc& c) { PutKey(c, '.'); }, Kind::Plain},
    {"char blank", [](Calc& c) { KeyPress(c, ' '); }, [](Calc& c) { PutKey(c, ' '); }, Kind::Plain},
    {"char (", [](Calc& c) { KeyPress(c, '('); }, [](Calc& c) { PutKey(c, '('); }, Kind::Plain},
    {"char )", [](Calc& c) { KeyPress(c, ')'); }, [](Calc& c) { PutKey(c, ')'); }, Kind::Plain},
    {"char +", [](Calc& c) { KeyPress(c, '+'); }, [](Calc& c) { PutOp(c, '+'); }, Kind::Plain},
    {"char -", [](Calc& c) { KeyPress(c, '-'); }, [](Calc& c) { PutOp(c, '-'); }, Kind::Plain},
    {"char *", [](Calc& c) { KeyPress(c, '*'); }, [](Calc& c) { PutOp(c, '*'); }, Kind::Plain},
    {"char /", [](Calc& c) { KeyPress(c, '/'); }, [](Calc& c) { PutOp(c, '/'); }, Kind::Plain},
    {"char backspace", [](Calc& c) { KeyPress(c, 8); }, BackSpace, Kind::Plain},
    {"char %", [](Calc& c) { KeyPress(c, '%'); }, [](Calc& c) { PutPercent(c); }, Kind::Plain},
    {"char Enter", [](Calc& c) { KeyPress(c, 13); }, RowDown, Kind::Stop},
    {"char =", [](Calc& c) { KeyPress(c, '='); }, RowDown, Kind::Stop},
    {"char F", [](Calc& c) { KeyPress(c, 'F'); }, [](Calc& c) { RowDownSave(c); }, Kind::Save},
    {"char f", [](Calc& c) { KeyPress(c, 'f'); }, [](Calc& c) { RowDownSave(c); }, Kind::Save},
    {"key Left", [](Calc& c) { KeyDown(c, vk::Left); }, CursorLeft, Kind::Plain},
    {"key Right", [](Calc& c) { KeyDown(c, vk::Right); }, CursorRight, Kind::Plain},
    {"key Down", [](Calc& c) { KeyDown(c, vk::Down); }, RowDown, Kind::Stop},
    {"key Up", [](Calc& c) { KeyDown(c, vk::Up); }, RowUp, Kind::InMode},
    {"char T", [](Calc& c) { KeyPress(c, 'T'); }, ToggleTotal, Kind::InMode},
    {"char t", [](Calc& c) { KeyPress(c, 't'); }, ToggleTotal, Kind::InMode},
    {"char C", [](Calc& c) { KeyPress(c, 'C'); }, CopyTotal, Kind::InMode},
    {"char c", [](Calc& c) { KeyPress(c, 'c'); }, CopyTotal, Kind::InMode},
    {"char X", [](Calc& c) { KeyPress(c, 'X'); }, AddTax, Kind::Plain},
    {"char x", [](Calc& c) { KeyPress(c, 'x'); }, AddTax, Kind::Plain},
    {"char Z", [](Calc& c) { KeyPress(c, 'Z'); }, AddTax, Kind::Plain},
    {"char z", [](Calc& c) { KeyPress(c, 'z'); }, AddTax, Kind::Plain},
    {"BtnTax", [](Calc& c) { Click(c, Button::Tax); }, AddTax, Kind::Plain},
    {"TotalWin0", [](Calc& c) { MouseUp(c, Label::TotalWin0); }, ToggleTotal, Kind::InMode},
    {"key Home", [](Calc& c) { KeyDown(c, vk::Home); }, GoHome, Kind::Plain},
    {"key End", [](Calc& c) { KeyDown(c, vk::End); }, GoEnd, Kind::Plain},
    {"key PageUp", [](Calc& c) { KeyDown(c, vk::PageUp); }, [](Calc& c) { PageMove(c, -7); },
     Kind::Plain},
    {"key PageDown", [](Calc& c) { KeyDown(c, vk::PageDown); }, [](Calc& c) { PageMove(c, +7); },
     Kind::Plain},
    {"key Insert", [](Calc& c) { KeyDown(c, vk::Insert); }, InsertKey, Kind::Plain},
    {"key Delete", [](Calc& c) { KeyDown(c, vk::Delete); }, DeleteKey, Kind::Plain},
    {"BtnAc", [](Calc& c) { Click(c, Button::Ac); }, ClearAll, Kind::Clear},
    {"BtnNum 9", [](Calc& c) { Click(c, Button::Num, '9'); }, [](Calc& c) { PutKey(c, '9'); },
     Kind::Plain},
    {"BtnNum .", [](Calc& c) { Click(c, Button::Num, '.'); }, [](Calc& c) { PutKey(c, '.'); },
     Kind::Plain},
    {"BtnOp *", [](Calc& c) { Click(c, Button::Op, '*'); }, [](Calc& c) { PutOp(c, '*'); },
     Kind::Plain},
    {"BtnOp -", [](Calc& c) { Click(c, Button::Op, '-'); }, [](Calc& c) { PutOp(c, '-'); },
     Kind::Plain},
    {"BtnIns", [](Calc& c) { Click(c, Button::Ins); }, InsertKey, Kind::Plain},
    {"BtnDel", [](Calc& c) { Click(c, Button::Del); }, DeleteKey, Kind::Plain},
    {"BtnHome", [](Calc& c) { Click(c, Button::Home); }, GoHome, Kind::Plain},
    {"BtnRec", [](Calc& c) { Click(c, Button::Rec); }, [](Calc& c) { RowDownSave(c); }, Kind::Save},
    {"BtnLeft", [](Calc& c) { Click(c, Button::Left); }, CursorLeft, Kind::Plain},
    {"BtnRight", [](Calc& c) { Click(c, Button::Right); }, CursorRight, Kind::Plain},
    {"BtnUp", [](Calc& c) { Click(c, Button::Up); }, RowUp, Kind::InMode},
    {"BtnDown", [](Calc& c) { Click(c, Button::Down); }, RowDown, Kind::Stop},
    {"EqaWin 0", [](Calc& c) { MouseUp(c, Label::EqaWin, 0); }, [](Calc& c) { RecallEqa(c, 0); },
     Kind::Plain},
    {"AnsWin 6", [](Calc& c) { MouseUp(c, Label::AnsWin, 6); }, [](Calc& c) { RecallAns(c, 6); },
     Kind::Plain},
    {"TotalWin", [](Calc& c) { MouseUp(c, Label::TotalWin); }, [](Calc& c) { RecallAns(c, 7); },
     Kind::Plain},
};

TEST(Dispatch, EveryBindingReachesItsOperation) {
    for (const Bound& b : kBound) {
        SCOPED_TRACE(b.Name);
        BusyTape sent, direct, before;
        b.Input(sent.C);
        b.Op(direct.C);
        EXPECT_TRUE(SameOutcome(sent, direct));
        // The tape is chosen so that every operation has a visible effect: a binding that
        // reached nothing would pass the comparison above.
        EXPECT_FALSE(SameOutcome(sent, before));
    }
}

TEST(Dispatch, ReadBackLetsOnlyStopRequestsThrough) {
    for (bool sub : {false, true}) {
        for (const Bound& b : kBound) {
            SCOPED_TRACE(std::string(b.Name) + (sub ? " in subtotal mode" : ""));
            BusyTape t, want;
            if (sub) {
                t.SubtotalMode();
                want.SubtotalMode();
            }
            t.C.Reading = want.C.Reading = kOn;
            b.Input(t.C);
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
        SCOPED_TRACE(b.Name);
        BusyTape sent, want, before;
        for (BusyTape* t : {&sent, &want, &before}) t->SubtotalMode();
        b.Input(sent.C);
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
                b.Op(want.C);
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
    const auto dir = std::filesystem::path(testing::TempDir()) / "dispatch_startup";
    std::filesystem::create_directories(dir);
    FakeCalc started, loaded;
    bool loaded_before_pump = false;
    started.Io.Script.push_back([&] { loaded_before_pump = !started.C.DataPath.empty(); });
    StartUp(started.C, dir.string(), dir.string() + "/voice");
    LoadTape(loaded.C, dir.string(), dir.string() + "/voice");
    EXPECT_EQ(started.Io.Pumps, 1);
    EXPECT_TRUE(loaded_before_pump);
    EXPECT_EQ(started.C.DataPath, loaded.C.DataPath);
    EXPECT_EQ(started.C.EqaWin, loaded.C.EqaWin);
    EXPECT_EQ(started.C.AnsWin, loaded.C.AnsWin);
}

// Start-up and F reach the file system through the calculator's own system calls: a save that
// fails there plays the error sample, and the files named are the data folder's.
TEST(StartUp, LoadsAndSavesThroughTheCalculatorsSystemCalls) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "dispatch_files";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string data = (dir / "tallimo10.txt").string();
    FakeSys sys(SaveStep::Write);
    FakeCalc f;
    f.C.Files = &sys;
    StartUp(f.C, dir.string(), dir.string() + "/voice");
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
    StartUp(again.C, dir.string(), dir.string() + "/voice");
    EXPECT_EQ(sys.Opened, std::vector<std::string>{data});
}

}  // namespace
}  // namespace tallimo

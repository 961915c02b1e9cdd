// Typing a character into the line through its binding, with the report of whether it went in
// exactly as typed: what the command line relies on to refuse a line.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dispatch/dispatch.h"
#include "tests/support/fake_ports.h"
#include "tests/support/line.h"

namespace tallimo {
namespace {

std::string_view LineOf(const Calc& c) { return {c.EqaChr.data(), static_cast<size_t>(c.EqaLen)}; }

TEST(TypeIntoLine, SaysWhetherTheCharacterWentInAsTyped) {
    struct {
        const char* Name;
        std::string Line;  // the line before, cursor after its end (or on cell 19 when full)
        int Ch;
        bool Want;
        std::string After;  // the line afterwards
        int ErrSounds;
        int Beeps;
    } cases[] = {
        {"a digit at the end", "12", '3', true, "123", 0, 0},
        {"a blank", "12", ' ', true, "12 ", 0, 0},
        {"a comma enters a point", "1", ',', true, "1.", 0, 0},
        {"a percent is written out", "200*5", '%', true, "200*5/100", 0, 0},
        {"a percent filling the line exactly", "1+1+1+1+1+1+1+10", '%', true,
         "1+1+1+1+1+1+1+10/100", 0, 0},
        {"no room for the percent", "1+1+1+1+1+1+1+100", '%', false, "1+1+1+1+1+1+1+100", 1, 0},
        {"a percent on an empty line", "", '%', false, "", 1, 0},
        {"a leading star", "", '*', false, "", 1, 0},
        {"a slash after an operator", "5-", '/', false, "5-", 1, 0},
        {"a minus after a star", "5*", '-', true, "5*-", 0, 0},
        {"a plus on the empty first row", "", '+', true, "+", 0, 0},
        {"the 20th cell beeps and is taken", "1234567890123456789", '0', true,
         "12345678901234567890", 0, 1},
        {"a 21st character overtypes the 20th cell", "12345678901234567890", '1', false,
         "12345678901234567891", 0, 1},
        {"a letter that enters nothing", "12", 'q', false, "12", 0, 0},
        {"the save key is not run", "12", 'F', false, "12", 0, 0},
        {"the read-aloud key is not run", "12", 's', false, "12", 0, 0},
        {"an equals sign does not commit", "12", '=', false, "12", 0, 0},
        {"Enter does not commit", "12", '\r', false, "12", 0, 0},
        {"Backspace does not edit", "12", '\b', false, "12", 0, 0},
        {"a character outside ASCII", "12", 0xe9, false, "12", 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        FakeCalc f;
        f.C.LastRow = -1;
        PutLine(f.C, k.Line);
        EXPECT_EQ(TypeIntoLine(f.C, k.Ch), k.Want);
        EXPECT_EQ(LineOf(f.C), k.After);
        EXPECT_EQ(f.Io.ErrSounds(), k.ErrSounds);
        EXPECT_EQ(f.Io.Beeps, k.Beeps);
        // Nothing but the line changed: no row was committed or saved.
        EXPECT_EQ(f.C.LastRow, -1);
        EXPECT_EQ(f.C.CurRow, 0);
    }
}

// In the window the same characters can go in other than as typed; the report says so.
TEST(TypeIntoLine, ReportsACharacterThatTookAnotherPlace) {
    {
        SCOPED_TRACE("the cursor on a character: it is written over");
        FakeCalc f;
        f.C.LastRow = -1;
        PutLine(f.C, "123", 1);
        EXPECT_FALSE(TypeIntoLine(f.C, '9'));
        EXPECT_EQ(LineOf(f.C), "193");
    }
    {
        SCOPED_TRACE("a plus on an empty row below the first continues from the answer");
        FakeCalc f;
        f.C.LastRow = 0;
        f.C.RowEqa[0] = "7";
        f.C.RowAns[0] = Amount{70000};
        f.C.CurRow = 1;
        PutLine(f.C, "");
        EXPECT_FALSE(TypeIntoLine(f.C, '+'));
        EXPECT_EQ(LineOf(f.C), "7+");
    }
    {
        SCOPED_TRACE("during a read-back nothing enters the line");
        FakeCalc f;
        f.C.LastRow = -1;
        PutLine(f.C, "1");
        f.C.Reading = kOn;
        EXPECT_FALSE(TypeIntoLine(f.C, '2'));
        EXPECT_EQ(LineOf(f.C), "1");
    }
}

// KeyPress runs the same bindings: what TypeIntoLine reports as typed is what a key puts there.
TEST(TypeIntoLine, AgreesWithKeyPress) {
    for (int ch = 0; ch < 256; ++ch) {
        // Letters and keys that run commands are left to the dispatch tests.
        if (ch == 'F' || ch == 'f' || ch == 'S' || ch == 's' || ch == '\r' || ch == '=') continue;
        SCOPED_TRACE(ch);
        FakeCalc typed;
        FakeCalc pressed;
        for (FakeCalc* f : {&typed, &pressed}) {
            f->C.LastRow = -1;
            PutLine(f->C, "12");
        }
        const bool as_typed = TypeIntoLine(typed.C, ch);
        KeyPress(pressed.C, ch);
        if (as_typed) {
            EXPECT_EQ(LineOf(typed.C), LineOf(pressed.C));
            EXPECT_EQ(typed.C.EqaWin[0], pressed.C.EqaWin[0]);
        }
    }
}

}  // namespace
}  // namespace tallimo

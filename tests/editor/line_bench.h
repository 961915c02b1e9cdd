// A bench for the line editor tests: a calculator on fake ports whose edited line is set up
// from a text and a cursor, a tiny input language, and the checks every case shares.
#pragma once

#include <gtest/gtest.h>

#include <cassert>
#include <string>
#include <string_view>

#include "core/state.h"
#include "editor/derived.h"
#include "editor/editor.h"
#include "tests/support/fake_ports.h"
#include "tests/support/invariants.h"
#include "tests/support/line.h"

namespace tallimo::test {

// The cursor value that sets up the emptied line: no cells in use and the marker text "0".
inline constexpr int kEmptied = -1;
// Every caption starts as this, so a caption that was not redrawn is recognisable.
inline constexpr std::string_view kUntouched = "(untouched)";
// A full line of twenty characters.
inline constexpr std::string_view kFull = "1+2+3+4+5+6+7+8+9+10";

// What the line should hold after the inputs.
struct Want {
    std::string line;  // CurEqa
    int len;           // EqaLen
    int pos;           // CurPos
    std::string caption;
    int errs = 0;  // error samples played
    int beeps = 0;
};

struct LineCase {
    const char* name;
    std::string line;
    int pos;  // or kEmptied
    std::string keys;
    Want want;
};

// Row 3 is edited in slot 2, so a caption written to slot 0 or to the row's index shows.
struct LineBench : FakeCalc {
    LineBench() {
        C.LastRow = 5;
        C.TopRow = 1;
        C.CurRow = 3;
    }

    int Slot() const { return C.CurRow - C.TopRow; }
    const std::string& Caption() const { return C.EqaWin[Slot()]; }

    // Cells outside the line hold "~", so that a cell taken from beyond the end shows.
    void SetLine(std::string_view text, int pos) {
        C.EqaChr.fill('~');
        if (pos == kEmptied) {
            assert(text == "0");
            PutLine(C, "", 0);
        } else {
            PutLine(C, text, pos);
        }
        C.CurEqa = std::string(text);  // "" stays "": the new row's line before any key
        C.EqaWin.fill(std::string(kUntouched));
        C.AnsWin.fill(std::string(kUntouched));
        C.TotalWin = std::string(kUntouched);
        before_state_ = C;
        before_labels_ = C;
    }

    // Digits, ".", blank, "(", ")" type a key, "+-*/" an operator; "<" and ">" move the cursor,
    // "B" is Backspace, "C" ClearLine, "D" DeleteChar, "I" InsertBlank, "S" ShowEqa,
    // "%" PutPercent; "E3" and "A3" recall the equation and the answer of slot 3, "K+" continues
    // from the answer above with "+". The line's invariants are checked after every input.
    void Type(std::string_view keys) {
        for (size_t i = 0; i < keys.size(); ++i) {
            const char k = keys[i];
            switch (k) {
                case '+':
                case '-':
                case '*':
                case '/':
                    PutOp(C, k);
                    break;
                case '<':
                    CursorLeft(C);
                    break;
                case '>':
                    CursorRight(C);
                    break;
                case 'B':
                    BackSpace(C);
                    break;
                case 'C':
                    ClearLine(C);
                    break;
                case 'D':
                    DeleteChar(C);
                    break;
                case 'I':
                    InsertBlank(C);
                    break;
                case 'S':
                    ShowEqa(C);
                    break;
                case '%':
                    PutPercent(C);
                    break;
                case 'E':
                    RecallEqa(C, keys.at(++i) - '0');
                    break;
                case 'A':
                    RecallAns(C, keys.at(++i) - '0');
                    break;
                case 'K':
                    ContinueAns(C, keys.at(++i));
                    break;
                default:
                    PutKey(C, k);
                    break;
            }
            SCOPED_TRACE(testing::Message() << "after input " << i << " of " << keys);
            EXPECT_EQ(LineViolations(C), "");
        }
    }

    // Checks the line, its caption and the sounds. Only the current row's equation label may
    // change; an input that leaves the caption untouched must leave every field as it was.
    void Expect(const Want& w) const {
        EXPECT_EQ(C.CurEqa, w.line);
        EXPECT_EQ(C.EqaLen, w.len);
        EXPECT_EQ(C.CurPos, w.pos);
        EXPECT_EQ(Caption(), w.caption);
        EXPECT_EQ(Io.ErrSounds(), w.errs);
        EXPECT_EQ(Io.Beeps, w.beeps);
        EXPECT_EQ(Io.Samples.size(), static_cast<size_t>(w.errs)) << "a sample besides err.wav";
        for (int s = 0; s < kSlots; ++s) {
            if (s != Slot()) {
                EXPECT_EQ(C.EqaWin[s], kUntouched) << "equation label " << s;
            }
            EXPECT_EQ(C.AnsWin[s], kUntouched) << "answer label " << s;
        }
        EXPECT_EQ(C.TotalWin, kUntouched);
        if (w.caption == kUntouched) {
            const State& now = C;
            const Labels& now_labels = C;
            EXPECT_TRUE(now == before_state_) << "a field changed";
            EXPECT_TRUE(now_labels == before_labels_) << "a caption changed";
        }
    }

    void Run(const LineCase& k) {
        SCOPED_TRACE(k.name);
        SetLine(k.line, k.pos);
        Type(k.keys);
        Expect(k.want);
    }

  private:
    State before_state_;
    Labels before_labels_;
};

template <size_t N>
void RunCases(const LineCase (&cases)[N]) {
    for (const LineCase& k : cases) {
        LineBench b;
        b.Run(k);
    }
}

}  // namespace tallimo::test

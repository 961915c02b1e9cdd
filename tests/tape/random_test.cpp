// Long random sequences of every bound input through the dispatch, checking the state record's
// invariants and the picture in the window after each one.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "core/amount.h"
#include "tests/tape/tape_fixture.h"
#include "ui/dispatch.h"

namespace tallimo::tapetest {
namespace {

// Every violated invariant, one a line; empty when the state is sound. Indexing goes through
// .at() so that a row or slot out of range shows as a failure, not as a stray read.
std::string Violations(const Calc& c) {
    std::ostringstream out;
    // Collects instead of stopping, so that one broken step reports everything that went wrong
    // together.
    auto expect = [&out](bool ok, const std::string& what) {
        if (!ok) out << what << "\n";
    };
    expect(0 <= c.CurPos && c.CurPos <= c.EqaLen && c.EqaLen <= kLineCells, "cursor or length");
    // The check above lets the cursor stand just after the text; this one takes that away for a
    // full line, whose cursor must sit on its last cell, index 19.
    expect(c.CurPos <= kLineCells - 1, "cursor past the 20th cell");
    if (c.EqaLen > 0) {
        std::string cells;
        for (int i = 0; i < c.EqaLen; ++i) cells += c.EqaChr.at(i);
        // The line is held twice, as text and as cells, and each edit has to keep the two in step.
        expect(c.CurEqa == cells,
               "line text '" + c.CurEqa + "' differs from cells '" + cells + "'");
    } else {
        // No cells means either the new row, with empty text, or a stored empty row, with the
        // marker "0".
        expect(c.CurEqa.empty() || c.CurEqa == "0", "empty line holds '" + c.CurEqa + "'");
    }
    // -1 stands for an empty tape, so LastRow + 1 is both the number of rows and the index of the
    // new row.
    expect(-1 <= c.LastRow && c.LastRow <= kTapeRows - 1, "LastRow " + std::to_string(c.LastRow));
    // The cursor may stand one past the last stored row, on the new row, except on a full tape,
    // where row 99 is the end.
    expect(0 <= c.CurRow && c.CurRow <= kTapeRows - 1 && c.CurRow <= c.LastRow + 1,
           "CurRow " + std::to_string(c.CurRow) + " with LastRow " + std::to_string(c.LastRow));
    expect(0 <= c.TopRow && c.TopRow <= c.CurRow && c.CurRow <= c.TopRow + kSlots - 1,
           "CurRow " + std::to_string(c.CurRow) + " outside the window at " +
               std::to_string(c.TopRow));
    expect(c.Reading == kOff, "a read-back still running after its input returned");
    expect(c.ErrFlag == kOff || c.ErrFlag == kOn, "ErrFlag not a flag");

    // The total is adjusted as rows change; summing the answers from scratch shows any drift in
    // it.
    Amount sum{};
    for (int r = 0; r <= c.LastRow; ++r) {
        const std::string& eqa = c.RowEqa.at(r);
        // Even an empty row has text, the marker "0", so an empty string here means a row was
        // stored or moved wrongly.
        expect(!eqa.empty() && eqa.size() <= static_cast<std::size_t>(kLineCells),
               "row " + std::to_string(r) + " equation '" + eqa + "'");
        expect(InRange(c.RowAns.at(r)), "row " + std::to_string(r) + " answer out of range");
        sum = sum + c.RowAns.at(r);
    }
    expect(c.TotalAmt == sum,
           "total " + AmountText(c.TotalAmt) + " but the answers sum to " + AmountText(sum));
    expect(InRange(c.TotalAmt), "total out of range");

    // The window shows the tape: every slot's captions follow from the state.
    for (int s = 0; s < kSlots; ++s) {
        const int row = c.TopRow + s;
        // False for the new row and for slots past the end of the tape, which have no text or
        // answer to look up.
        const bool stored = row <= c.LastRow;
        std::string eqa, ans;
        if (row != c.CurRow) {
            eqa = stored ? " " + c.RowEqa.at(row) : "";
        } else if (c.EqaLen == 0) {
            eqa = " ==";
        } else if (c.CurPos == c.EqaLen) {
            // The leading blank and 18 characters leave room for ==; a nineteenth leaves room for
            // one =.
            eqa = " " + c.CurEqa + (c.EqaLen < 19 ? "==" : "=");
        } else {
            eqa = " " + c.CurEqa;
            // One is added for the leading blank: with 12 in the line and the cursor at 1, the
            // caption is " 1#".
            eqa.at(c.CurPos + 1) = '#';
        }
        // The current row shows its stored answer while its line is being edited, since the answer
        // changes at the commit and not with each key.
        ans = stored ? FormatAmount(c.RowAns.at(row)) : BlankAns();
        expect(c.EqaWin.at(s) == eqa,
               "slot " + std::to_string(s) + " shows '" + c.EqaWin.at(s) + "', not '" + eqa + "'");
        // Answer and total captions are compared only with SubMode off; the equations must match
        // in either mode.
        if (c.SubMode == kOff) {
            expect(c.AnsWin.at(s) == ans, "slot " + std::to_string(s) + " answer shows '" +
                                              c.AnsWin.at(s) + "', not '" + ans + "'");
        }
    }
    if (c.SubMode == kOff) {
        // A zero total has two valid looks: blank, as after clearing the tape, or the formatted
        // zero.
        const bool cleared = c.TotalAmt == Amount{} && c.TotalWin == BlankAns();
        expect(cleared || c.TotalWin == FormatAmount(c.TotalAmt),
               "total label '" + c.TotalWin + "' for the total " + AmountText(c.TotalAmt));
    }
    return out.str();
}

// One input of the window, with a printable name for the failure trace.
struct Input {
    std::string Name;
    std::function<void(Calc&)> Run;
};

std::vector<Input> AllInputs() {
    std::vector<Input> in;
    for (int code : {vk::PageUp, vk::PageDown, vk::End, vk::Home, vk::Left, vk::Up, vk::Right,
                     vk::Down, vk::Insert, vk::Delete, 112 /* an unbound function key */}) {
        // The code is captured by value because the function runs long after this loop variable is
        // gone.
        in.push_back({"key " + std::to_string(code), [code](Calc& c) { KeyDown(c, code); }});
    }
    for (char ch : std::string("0123456789.,  ()+-*/\b%\r=FfSsTtCcXxZzq")) {
        // Named by its character code, so that Enter and Backspace appear as 13 and 8 in the trace
        // instead of breaking it up.
        in.push_back({"char " + std::to_string(ch), [ch](Calc& c) { KeyPress(c, ch); }});
    }
    for (char ch : std::string("0123456789.")) {
        in.push_back({std::string("button ") + ch, [ch](Calc& c) { Click(c, Button::Num, ch); }});
    }
    for (char ch : std::string("+-*/")) {
        in.push_back({std::string("button ") + ch, [ch](Calc& c) { Click(c, Button::Op, ch); }});
    }
    // The text is for the trace alone; the Button value decides what runs, so "End" sends
    // Button::Home.
    const std::pair<const char*, Button> buttons[] = {
        {"Clr", Button::Ac}, {"Ins", Button::Ins}, {"Del", Button::Del},  {"End", Button::Home},
        {"F", Button::Rec},  {"Lt", Button::Left}, {"Rt", Button::Right}, {"Up", Button::Up},
        {"Sd", Button::Ck},  {"Dn", Button::Down}, {"Tax", Button::Tax},
    };
    for (const auto& [name, b] : buttons) {
        in.push_back({std::string("button ") + name, [b](Calc& c) { Click(c, b); }});
    }
    for (int s = 0; s < kSlots; ++s) {
        in.push_back(
            {"EqaWin " + std::to_string(s), [s](Calc& c) { MouseUp(c, Label::EqaWin, s); }});
        in.push_back(
            {"AnsWin " + std::to_string(s), [s](Calc& c) { MouseUp(c, Label::AnsWin, s); }});
    }
    in.push_back({"TotalWin", [](Calc& c) { MouseUp(c, Label::TotalWin); }});
    in.push_back({"TotalWin0", [](Calc& c) { MouseUp(c, Label::TotalWin0); }});
    return in;
}

// Drives steps random inputs from the tape start; digits and Enter come more often, so that
// the tape fills and the window travels. Stops at the first broken invariant.
void Drive(const std::vector<Row>& start, unsigned seed, int steps) {
    // Static, so the list is built once and shared by each seed's run.
    static const std::vector<Input> inputs = AllInputs();
    static const std::string typing = "0123456789+-.";
    FakeCalc f;
    // The seed in the name keeps one run from reading or overwriting a file saved by another.
    f.C.DataPath = ::testing::TempDir() + "tallimo_random_" + std::to_string(seed) + ".txt";
    f.C.TaxRate = ".05";  // as loading the data file leaves it
    BuildTape(f.C, start, 0, 0);
    // Violations compares this label with the total, so it must fit the starting rows before the
    // first check.
    f.C.TotalWin = FormatAmount(f.C.TotalAmt);
    // Checked before any input, so that a bad starting tape is not blamed on the first step.
    ASSERT_EQ(Violations(f.C), "") << "the starting tape";

    // The fixed seed makes a failure repeatable with the same standard library; how the
    // distributions turn its numbers into choices may differ between libraries.
    std::mt19937 rng(seed);
    // Ten equal outcomes: 0 to 3 type a character, 4 and 5 press Enter, 6 to 9 take any input from
    // the list.
    std::uniform_int_distribution<int> kind(0, 9);
    // Both bounds are inclusive, hence the - 1.
    std::uniform_int_distribution<std::size_t> any(0, inputs.size() - 1);
    std::uniform_int_distribution<std::size_t> key(0, typing.size() - 1);
    std::deque<std::string> recent;
    for (int step = 0; step < steps; ++step) {
        const int k = kind(rng);
        std::string name;
        std::string broken;
        // An index out of range, in an input or in Violations, throws; catching it here adds the
        // seed and the last inputs to the report.
        try {
            if (k < 4) {
                const char ch = typing[key(rng)];
                // The name is set before the input runs, so that it is known even if the input
                // throws.
                name = std::string("type ") + ch;
                KeyPress(f.C, ch);
            } else if (k < 6) {
                name = "Enter";
                KeyPress(f.C, '\r');
            } else {
                const Input& in = inputs[any(rng)];
                name = in.Name;
                in.Run(f.C);
            }
            broken = Violations(f.C);
        } catch (const std::exception& e) {
            broken = std::string("threw: ") + e.what() + "\n";
        }
        recent.push_back(name);
        if (recent.size() > 20) recent.pop_front();
        if (!broken.empty()) {
            std::string trail;
            for (const std::string& r : recent) trail += r + "; ";
            // Returns from Drive at once, since later steps would only repeat the damage; the
            // calling loop still goes on to its next seed.
            FAIL() << "seed " << seed << ", input " << step << " (" << name << ")\n"
                   << broken << "last inputs: " << trail;
        }
    }
    std::remove(f.C.DataPath.c_str());
}

TEST(RandomInputs, KeepTheStateSoundFromAnEmptyTape) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Drive({}, seed, 4000);
    }
}

// Starting with 100 rows brings the refusals at the end of the tape within reach from the first
// steps, which a tape filled by random typing would seldom get to. The seeds differ from those
// above, so the sequences and data files do too.
TEST(RandomInputs, KeepTheStateSoundFromAFullTape) {
    for (unsigned seed = 101; seed <= 112; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Drive(Numbered(100), seed, 4000);
    }
}

}  // namespace
}  // namespace tallimo::tapetest

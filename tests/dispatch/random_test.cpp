// Long random sequences of every bound input through the dispatch, checking the state record's
// invariants and the picture in the window (the subtotal with its run in subtotal mode) after
// each one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "core/amount.h"
#include "dispatch/dispatch.h"
#include "tests/support/invariants.h"
#include "tests/support/tape_fixture.h"

namespace tallimo::tapetest {
namespace {

// One input of the window, with a printable name for the failure trace.
struct Input {
    std::string Name;
    std::function<void(Calc&)> Run;
};

std::vector<Input> AllInputs() {
    std::vector<Input> in;
    for (int code : {vk::PageUp, vk::PageDown, vk::End, vk::Home, vk::Left, vk::Up, vk::Right,
                     vk::Down, vk::Insert, vk::Delete, 112 /* an unbound function key */}) {
        in.push_back({"key " + std::to_string(code), [code](Calc& c) { KeyDown(c, code); }});
    }
    for (char ch : std::string("0123456789.,  ()+-*/\b%\r=FfSsTtCcXxZzq")) {
        // Control characters go by their code, the others as themselves: "char 8", "char T".
        const std::string shown = ch < ' ' ? std::to_string(ch) : std::string(1, ch);
        in.push_back({"char " + shown, [ch](Calc& c) { KeyPress(c, ch); }});
    }
    for (char ch : std::string("0123456789.")) {
        in.push_back({std::string("button ") + ch, [ch](Calc& c) { Click(c, Button::Num, ch); }});
    }
    for (char ch : std::string("+-*/")) {
        in.push_back({std::string("button ") + ch, [ch](Calc& c) { Click(c, Button::Op, ch); }});
    }
    const std::pair<const char*, Button> buttons[] = {
        {"Clr", Button::Ac}, {"Ins", Button::Ins}, {"Del", Button::Del},  {"End", Button::Home},
        {"F", Button::Rec},  {"Lt", Button::Left}, {"Rt", Button::Right}, {"Up", Button::Up},
        {"Sd", Button::Ck},  {"Dn", Button::Down}, {"Tax", Button::Tax},
    };
    for (const auto& button : buttons) {
        const Button b = button.second;
        in.push_back({std::string("button ") + button.first, [b](Calc& c) { Click(c, b); }});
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

// How far a walk reached into the features that only a few inputs open.
struct Reach {
    int StepsInSubMode = 0;
    int TaxRows = 0;  // rows appended by X, Z or Tax
    int Copies = 0;
};

bool IsTaxInput(const std::string& name) {
    return name == "char X" || name == "char x" || name == "char Z" || name == "char z" ||
           name == "button Tax";
}

// Drives steps random inputs from the tape start; digits and Enter come more often, so that
// the tape fills and the window travels. Stops at the first broken invariant.
void Drive(const std::vector<Row>& start, unsigned seed, int steps, Reach& reach) {
    static const std::vector<Input> inputs = AllInputs();
    static const std::string typing = "0123456789+-.";
    FakeCalc f;
    f.C.DataPath = ::testing::TempDir() + "tallimo_random_" + std::to_string(seed) + ".txt";
    f.C.TaxRate = ".05";  // as loading the data file leaves it
    BuildTape(f.C, start, 0, 0);
    f.C.TotalWin = FormatAmount(f.C.TotalAmt);
    ASSERT_EQ(Violations(f.C), "") << "the starting tape";

    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<std::size_t> any(0, inputs.size() - 1);
    std::uniform_int_distribution<std::size_t> key(0, typing.size() - 1);
    std::deque<std::string> recent;
    for (int step = 0; step < steps; ++step) {
        const int k = kind(rng);
        std::string name;
        std::string broken;
        try {
            if (k < 4) {
                const char ch = typing[key(rng)];
                name = std::string("type ") + ch;
                KeyPress(f.C, ch);
            } else if (k < 6) {
                name = "Enter";
                KeyPress(f.C, '\r');
            } else {
                const Input& in = inputs[any(rng)];
                name = in.Name;
                const int last_row = f.C.LastRow;
                in.Run(f.C);
                const std::string tax_end = "*" + f.C.TaxRate;
                const std::string& last = f.C.RowEqa.at(std::max(0, static_cast<int>(f.C.LastRow)));
                if (IsTaxInput(name) && f.C.LastRow > last_row && last.size() > tax_end.size() &&
                    last.ends_with(tax_end)) {
                    ++reach.TaxRows;
                }
            }
            broken = Violations(f.C);
            if ((name == "char C" || name == "char c") &&
                f.Io.Clipboard != AmountText(f.C.SubMode == kOn ? f.C.SubAmt : f.C.TotalAmt)) {
                broken += "the clipboard holds '" + f.Io.Clipboard + "'\n";
            }
            // Every read-back has ended by the time the input that started it returns.
            if (f.C.Reading != kOff) {
                broken += "a read-back still running after its input returned\n";
            }
            if (f.C.SubMode == kOn) ++reach.StepsInSubMode;
        } catch (const std::exception& e) {
            broken = std::string("threw: ") + e.what() + "\n";
        }
        recent.push_back(name);
        if (recent.size() > 20) recent.pop_front();
        if (!broken.empty()) {
            std::string trail;
            for (const std::string& r : recent) trail += r + "; ";
            FAIL() << "seed " << seed << ", input " << step << " (" << name << ")\n"
                   << broken << "last inputs: " << trail;
        }
    }
    reach.Copies += f.Io.ClipboardWrites;
    std::remove(f.C.DataPath.c_str());
}

TEST(RandomInputs, KeepTheStateSoundFromAnEmptyTape) {
    Reach reach;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Drive({}, seed, 4000, reach);
    }
    // The walks must have spent time in subtotal mode, appended tax rows and copied, or the
    // checks above said nothing about those features.
    EXPECT_GT(reach.StepsInSubMode, 1000);
    EXPECT_GT(reach.TaxRows, 10);
    EXPECT_GT(reach.Copies, 10);
}

TEST(RandomInputs, KeepTheStateSoundFromAFullTape) {
    Reach reach;
    for (unsigned seed = 101; seed <= 112; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Drive(Numbered(100), seed, 4000, reach);
    }
    EXPECT_GT(reach.StepsInSubMode, 1000);
}

}  // namespace
}  // namespace tallimo::tapetest

// Long random sequences of every bound input through the dispatch, checking the state record's
// invariants and the picture in the window (the subtotal with its run in subtotal mode) after
// each one.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <exception>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/amount.h"
#include "dispatch/dispatch.h"
#include "tests/support/inputs.h"
#include "tests/support/invariants.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/tape_fixture.h"

namespace tallimo::tapetest {
namespace {

// One input of the window, with a printable name for the failure trace.
struct Input {
    std::string Name;
    std::function<void(Calc&)> Run;
};

// The inputs a walk draws from, in a fixed order: every bound input of the window by its name
// in the tests' map, a blank twice, and two inputs that nothing is bound to.
std::vector<Input> WalkInputs() {
    std::vector<std::string> names = {"PgUp", "PgDn",  "End",  "Home", "Left",
                                      "Up",   "Right", "Down", "Ins",  "Del"};
    std::vector<Input> in;
    auto add = [&in](const std::string& name) {
        const NamedInput* named = FindInput(name);
        if (named == nullptr) throw std::logic_error("no input called " + name);
        in.push_back({name, named->Send});
    };
    for (const std::string& name : names) add(name);
    in.push_back({"key F1", [](Calc& c) { KeyDown(c, 112); }});
    for (char ch : std::string("0123456789.,  ()+-*/\b%\r=FfSsTtCcXxZz")) {
        add(ch == '\b' ? "Back" : ch == '\r' ? "Enter" : std::string(1, ch));
    }
    in.push_back({"q", [](Calc& c) { KeyPress(c, 'q'); }});
    for (char ch : std::string("0123456789.")) add(std::string("BtnNum ") + ch);
    for (char ch : std::string("+-*/")) add(std::string("BtnOp ") + ch);
    for (const char* name : {"BtnAc", "BtnIns", "BtnDel", "BtnHome", "BtnRec", "BtnLeft",
                             "BtnRight", "BtnUp", "BtnCk", "BtnDown", "BtnTax"}) {
        add(name);
    }
    for (int s = 0; s < kSlots; ++s) {
        add("EqaWin " + std::to_string(s));
        add("AnsWin " + std::to_string(s));
    }
    add("TotalWin");
    add("TotalWin0");
    return in;
}

// How far a walk reached into the features that only a few inputs open.
struct Reach {
    int StepsInSubMode = 0;
    int TaxRows = 0;  // rows appended by X, Z or Tax
    int Copies = 0;
};

bool IsTaxInput(const std::string& name) {
    return name == "X" || name == "x" || name == "Z" || name == "z" || name == "BtnTax";
}

// Drives steps random inputs from the tape start; digits and Enter come more often, so that
// the tape fills and the window travels. Stops at the first broken invariant.
void Drive(const std::vector<Row>& start, unsigned seed, int steps, Reach& reach) {
    static const std::vector<Input> inputs = WalkInputs();
    static const std::string typing = "0123456789+-.";
    const ScratchFolder folder;
    FakeCalc f;
    f.C.DataPath = folder.In("tallimo10.txt");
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
            if ((name == "C" || name == "c") &&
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

// A calculator on fake ports with a line placed straight into its cells, for the
// evaluator's tests.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/state.h"
#include "tests/support/fake_ports.h"
#include "tests/support/line.h"

namespace tallimo {

// Cells 0..n-1 take the line and the cells after it hold 9; CurEqa deliberately holds
// something else, so a test passes only when the line is read from its cells.
struct LineCalc : FakeCalc {
    explicit LineCalc(std::string_view line) { Put(line); }

    void Put(std::string_view line) {
        C.EqaChr.fill('9');
        PutLine(C, line);
        C.CurEqa = "7*7";
    }
};

// One entry of the token table; no value for a close placeholder, whose value nothing
// reads.
struct Entry {
    std::string op;
    std::optional<double> val;
};
inline const std::nullopt_t kPlaceholder = std::nullopt;

// Entries 0..want.size()-1 of the token table are the wanted ones.
inline void ExpectTable(const Calc& c, const std::vector<Entry>& want) {
    for (std::size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(c.TokOp[k], want[k].op);
        if (want[k].val) {
            EXPECT_EQ(c.TokVal[k], *want[k].val);
        }
    }
}

}  // namespace tallimo

// Building starting tapes, driving the tape operations by name and typed text, and checking
// the resulting tape and the seven slots against a compact picture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/amount.h"
#include "core/state.h"
#include "tests/support/fake_ports.h"
#include "tests/support/inputs.h"

namespace tallimo {

// Amounts print as their count of ten-thousandths in failure messages.
inline void PrintTo(const Amount& a, std::ostream* os) { *os << a.Count << "/10000"; }

}  // namespace tallimo

namespace tallimo::tapetest {

// A stored row: its equation and its answer in hundredths.
struct Row {
    std::string Eqa;
    std::int64_t Cents = 0;
};

Amount Money(std::int64_t cents);

// Rows "1", "2", ... "n" with answers 1, 2, ... n.
std::vector<Row> Numbered(int n);

// rows with row inserted before index at.
std::vector<Row> Inserted(std::vector<Row> rows, int at, Row row);

// The answer caption of an amount of whole hundredths: "12   ", "12.50", "-0.05".
std::string Caption(std::int64_t cents);

// The caption of a stored equation loaded into the editor with its cursor marks.
std::string Marked(const std::string& eqa);

inline const std::string kBlank(16, ' ');

// Stored answers whose total is in range while the run of the last two is not.
inline const std::vector<Row> kWide = {
    {"-900000000000", -90000000000000},
    {"900000000000", 90000000000000},
    {"900000000000", 90000000000000},
};
inline const std::string kStale = "stale";

// Loads rows as the tape (total the sum of the answers unless given), puts the editor on cur
// with the window at top, and draws everything as loading does. Entries past the tape hold
// leftovers that must never show.
void BuildTape(Calc& c, const std::vector<Row>& rows, int cur, int top,
               std::optional<std::int64_t> total_cents = std::nullopt);

// Sets every caption to kStale, so that a check can tell which ones were redrawn.
void MarkStale(Calc& c);

// Checks the slots against picture, one letter a slot for row top + s:
//   r stored row, c current stored row, e current empty row, E current stored row whose line
//   was emptied but not committed (its answer still shows), n current new row, - past the
//   tape, s not redrawn (both captions kStale), l the current row holding an edited line
//   (captions left to the line editor), b stored row whose answer subtotal mode blanks.
void ExpectPicture(const Calc& c, const std::vector<Row>& rows, const std::string& picture);

// Checks the stored rows, LastRow and the total against rows.
void ExpectRows(const Calc& c, const std::vector<Row>& rows);

// The whole record and every caption, for comparing a state before and after a refusal.
struct Snapshot {
    explicit Snapshot(const Calc& c);
    State St;
    Labels Lb;
};
// The record and the captions compare as wholes, so that no field escapes. Only the
// evaluator's working fields (ErrFlag, CurAns and the token table), which a refused check
// leaves as they fell, are not compared; callers check ErrFlag themselves.
void ExpectUnchanged(const Snapshot& before, const Calc& after);

// Runs the named steps of a scenario on the calculator (tests/support/inputs.h): their
// operations directly, or the inputs through the window's dispatch.
using Driver = void (*)(Calc&, const std::vector<std::string>&);

// A starting tape, an input, and what the tape and the window must show afterwards. Besides
// what is listed, every scenario checks the record's invariants and the picture as a whole.
struct Scenario {
    const char* Name;
    std::vector<Row> Start;
    int Cur;
    int Top;
    std::vector<std::string> Input;
    std::vector<Row> Rows;  // the tape afterwards; the total must be their sum
    int WantCur;
    int WantTop;
    std::string Picture;
    int Errs = 0;  // error samples played
    // Start from stale captions (MarkStale after loading), to show which slots are redrawn.
    bool FromStale = false;
    // The total label afterwards; when not given, the caption of the rows' sum.
    std::optional<std::string> TotalWin = std::nullopt;
    std::string Rate = ".05";  // the tax rate, as loading the data file leaves it
    Flag WantSubMode = kOff;
    int WantSubTop = 0;
    std::int64_t WantSubCents = 0;  // the subtotal last shown
    std::string WantWord = "Total         ";
    // The edited line afterwards, when the picture leaves the current slot to the editor.
    std::optional<std::string> WantLine = std::nullopt;
    // False when the starting tape holds what only an edited data file could bring (an answer
    // out of range): the record's invariants are then not checked, the picture still is.
    bool Sound = true;
    Driver Via = nullptr;  // RunOperations when not given
};

void RunScenario(const Scenario& s);

}  // namespace tallimo::tapetest

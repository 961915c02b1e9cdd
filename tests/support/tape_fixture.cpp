// The tape tests' own model of what a tape looks like, kept apart from the calculator's code.
#include "tests/support/tape_fixture.h"

#include <cassert>
#include <cstdlib>
#include <numeric>

#include "tape/commit.h"
#include "tests/support/invariants.h"

namespace tallimo::tapetest {

// Whole cents convert without rounding: with a scale of 10000, 250 cents give a count of 25000.
Amount Money(std::int64_t cents) { return Amount{cents * (kAmountScale / 100)}; }

// Row index i holds equation i + 1, so Numbered(3) has "3" at index 2 and sums to 600 cents.
std::vector<Row> Numbered(int n) {
    std::vector<Row> rows;
    for (int i = 1; i <= n; ++i) rows.push_back({std::to_string(i), i * 100});
    return rows;
}

// The rows are taken by value, so the caller's list stays as it was. An at equal to the size
// appends; anything beyond it is out of bounds.
std::vector<Row> Inserted(std::vector<Row> rows, int at, Row row) {
    rows.insert(rows.begin() + at, std::move(row));
    return rows;
}

std::string Caption(std::int64_t cents) {
    // Whole amounts get three spaces where the point and two digits would stand, so the units line
    // up with those of other captions.
    if (cents % 100 == 0) return std::to_string(cents / 100) + "   ";
    // The sign is written separately because integer division would lose it: -5 / 100 is 0, yet
    // the caption must be "-0.05". The fraction 5 also needs its leading zero.
    const std::int64_t magnitude = std::llabs(cents);
    const std::int64_t fraction = magnitude % 100;
    return (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." +
           (fraction < 10 ? "0" : "") + std::to_string(fraction);
}

// Models a line just loaded, with the cursor after its end. Up to 18 characters leave room for
// "==" and 19 for a single "=". With 20 the cursor stands on the last character, which "#"
// replaces, so the caption does not grow beyond 21 characters.
std::string Marked(const std::string& eqa) {
    if (eqa.size() <= 18) return " " + eqa + "==";
    if (eqa.size() == 19) return " " + eqa + "=";
    return " " + eqa.substr(0, 19) + "#";
}

void BuildTape(Calc& c, const std::vector<Row>& rows, int cur, int top,
               std::optional<std::int64_t> total_cents) {
    assert(rows.size() <= static_cast<std::size_t>(kTapeRows));
    // Every entry is written, also those past the tape, where "77" and 77.00 stand as leftovers.
    // Code that reads beyond LastRow then shows a value that no check expects.
    for (int r = 0; r < kTapeRows; ++r) {
        const bool stored = r < static_cast<int>(rows.size());
        c.RowEqa.at(r) = stored ? rows[r].Eqa : "77";
        c.RowAns.at(r) = stored ? Money(rows[r].Cents) : Money(7700);
    }
    const std::int64_t sum =
        std::accumulate(rows.begin(), rows.end(), std::int64_t{0},
                        [](std::int64_t a, const Row& r) { return a + r.Cents; });
    const std::int64_t total = total_cents.value_or(sum);
    // The cast comes before the subtraction so that an empty list gives -1 and not a wrapped
    // unsigned number.
    c.LastRow = static_cast<std::int16_t>(rows.size()) - 1;
    c.TotalAmt = Money(total);
    c.TotalWin = Caption(total);
    c.CurRow = static_cast<std::int16_t>(cur);
    c.TopRow = static_cast<std::int16_t>(top);
    // Drawing comes last because it depends on the rows, CurRow and TopRow set above.
    ShowAll(c);
}

// The word label TotalWin0 is not touched, so a scenario from stale captions can still compare it.
void MarkStale(Calc& c) {
    for (int s = 0; s < kSlots; ++s) c.EqaWin.at(s) = c.AnsWin.at(s) = kStale;
    c.TotalWin = kStale;
}

void ExpectPicture(const Calc& c, const std::vector<Row>& rows, const std::string& picture) {
    // A fatal check returns from this function only; without it a short picture would be indexed
    // past its end.
    ASSERT_EQ(picture.size(), static_cast<std::size_t>(kSlots));
    for (int s = 0; s < kSlots; ++s) {
        SCOPED_TRACE("slot " + std::to_string(s));
        const int row = c.TopRow + s;
        const bool stored = row < static_cast<int>(rows.size());
        const char kind = picture[s];
        std::string eqa, ans;
        // Each letter selects the two captions expected for row TopRow + s. With TopRow 1 and
        // three stored rows, "rc-----" means row 1 as stored, row 2 as the current row and nothing
        // below.
        switch (kind) {
            case 'r':
            case 'c':
            case 'E':
            case 'b':
                // Must come before the rows are indexed, since these four letters read the stored
                // row.
                ASSERT_TRUE(stored) << "the picture puts a stored row past the tape";
                eqa = kind == 'c'   ? Marked(rows[row].Eqa)
                      : kind == 'E' ? " =="
                                    : " " + rows[row].Eqa;
                ans = kind == 'b' ? kBlank : Caption(rows[row].Cents);
                break;
            case 'e':
                eqa = " ==";
                ans = "0   ";
                break;
            case 'n':
                eqa = " ==";
                ans = kBlank;
                break;
            case '-':
                eqa = "";
                ans = kBlank;
                break;
            case 's':
                eqa = ans = kStale;
                break;
            case 'l':
                EXPECT_EQ(c.CurRow, row) << "the picture's current slot is not the current row";
                continue;
            default:
                FAIL() << "unknown picture letter " << kind;
        }
        EXPECT_EQ(c.EqaWin.at(s), eqa);
        EXPECT_EQ(c.AnsWin.at(s), ans);
        // These letters also fix the position of the editor: the captions could match by chance
        // while CurRow points at another row.
        if (kind == 'c' || kind == 'e' || kind == 'n' || kind == 'E') {
            EXPECT_EQ(c.CurRow, row) << "the picture's current slot is not the current row";
        }
    }
}

void ExpectRows(const Calc& c, const std::vector<Row>& rows) {
    // Stops here on a wrong row count, because comparing the rows one by one would then only add
    // misleading failures. No rows means a LastRow of -1.
    ASSERT_EQ(c.LastRow, static_cast<int>(rows.size()) - 1);
    std::int64_t sum = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        EXPECT_EQ(c.RowEqa.at(r), rows[r].Eqa);
        EXPECT_EQ(c.RowAns.at(r), Money(rows[r].Cents));
        sum += rows[r].Cents;
    }
    EXPECT_EQ(c.TotalAmt, Money(sum));
}

// Takes copies of the State and Labels parts of the calculator, so later operations on it do not
// alter the snapshot.
Snapshot::Snapshot(const Calc& c) : St(c), Lb(c) {}

void ExpectUnchanged(const Snapshot& before, const Calc& after) {
    State want = before.St;
    // Copying these four fields from the later state makes them equal by construction, which
    // leaves them out of the comparison while a field added to State is still covered by its ==.
    want.ErrFlag = after.ErrFlag;
    want.CurAns = after.CurAns;
    want.TokOp = after.TokOp;
    want.TokVal = after.TokVal;
    const State& got = after;
    const Labels& shown = after;
    EXPECT_TRUE(got == want) << "the record changed: row " << got.CurRow << " (was " << want.CurRow
                             << "), line '" << got.CurEqa << "' (was '" << want.CurEqa
                             << "'), last row " << got.LastRow << " (was " << want.LastRow << ")";
    EXPECT_TRUE(shown == before.Lb) << "a caption changed";
}

void RunScenario(const Scenario& s) {
    SCOPED_TRACE(s.Name);
    FakeCalc f;
    f.C.TaxRate = s.Rate;
    BuildTape(f.C, s.Start, s.Cur, s.Top);
    // Must follow BuildTape, whose drawing would overwrite the stale captions, and come before the
    // input, whose redrawing is what the picture checks.
    if (s.FromStale) MarkStale(f.C);
    (s.Via ? s.Via : RunOperations)(f.C, s.Input);
    // A fatal failure inside this helper ends the helper alone, so the checks below still run and
    // report.
    ExpectRows(f.C, s.Rows);
    EXPECT_EQ(f.C.CurRow, s.WantCur);
    EXPECT_EQ(f.C.TopRow, s.WantTop);
    ExpectPicture(f.C, s.Rows, s.Picture);
    EXPECT_EQ(f.Io.ErrSounds(), s.Errs);
    EXPECT_EQ(f.Io.Beeps, 0);
    std::int64_t sum = 0;
    for (const Row& r : s.Rows) sum += r.Cents;
    // Without a label of its own, the scenario expects the sum of the rows it wants afterwards,
    // not of those it started with.
    EXPECT_EQ(f.C.TotalWin, s.TotalWin.value_or(Caption(sum)));
    EXPECT_EQ(f.C.SubMode, s.WantSubMode);
    EXPECT_EQ(f.C.SubTop, s.WantSubTop);
    EXPECT_EQ(f.C.SubAmt, Money(s.WantSubCents));
    EXPECT_EQ(f.C.TotalWin0, s.WantWord);
    if (s.WantLine) {
        EXPECT_EQ(f.C.CurEqa, *s.WantLine);
    }
    if (s.Sound) {
        EXPECT_EQ(RecordViolations(f.C), "");
    }
    // Stale captions are the point of a FromStale scenario; only the record is then checked.
    if (!s.FromStale) {
        EXPECT_EQ(WindowViolations(f.C), "");
    }
}

}  // namespace tallimo::tapetest

// Opening rows with Ins, removing them with Del, and emptying the tape with Clr.
#include "tape/rows.h"

#include <gtest/gtest.h>

#include "tests/support/tape_fixture.h"

namespace tallimo::tapetest {
namespace {

// Checks how rows appear and disappear: Ins opens an empty row below the current one, Del first
// empties the line and then removes the row, and the Clr button empties the tape. Both keys depend
// on the cursor: on a character they edit the line, after its end or on an empty line they work on
// rows. Stored rows, total, current row and window top have to move together, so the expected
// tapes are built by inserting into or erasing from the starting list.
std::vector<Row> Removed(std::vector<Row> rows, int at) {
    rows.erase(rows.begin() + at);
    return rows;
}

// The middle row is a stored empty one, with the marker "0" and answer 0, as Ins leaves it.
const std::vector<Row> kWithEmptyRow = {{"5", 500}, {"0", 0}, {"7", 700}};

// The new row takes the index after the current one and the cursor goes to it, so the old row 4
// becomes row 5. From slot 6 the window top must go from 0 to 1 to show it. An edited line is
// committed before the rows shift; otherwise the 9 typed on row 1 would be lost.
TEST(InsertKey, OpensAnEmptyRowBelowTheCurrentOne) {
    // clang-format off
    const Scenario cases[] = {
        {"row 3 of ten rows", Numbered(10), 3, 0, {"Ins"}, Inserted(Numbered(10), 4, {"0", 0}), 4,
         0, "rrrrerr"},
        {"from slot 6 the window scrolls", Numbered(10), 6, 0, {"Ins"},
         Inserted(Numbered(10), 7, {"0", 0}), 7, 1, "rrrrrre"},
        {"the edited row is stored first", Numbered(5), 1, 0, {"Del", "9", "Ins"},
         {{"1", 100}, {"9", 900}, {"0", 0}, {"3", 300}, {"4", 400}, {"5", 500}}, 2, 0, "rrerrr-"},
        {"below an empty row", kWithEmptyRow, 0, 0, {"Ins"}, Inserted(kWithEmptyRow, 1, {"0", 0}),
         1, 0, "rerr---"},
    };
    // clang-format on
    for (const Scenario& s : cases) RunScenario(s);
}

// Below the last row the new row already waits, and an empty row needs no second one, so these
// cases are silent. A full tape is tested before them: row 99 is also the last stored row, yet it
// sounds the error. An emptied line is not committed either, so its row keeps the old equation and
// answer.
TEST(InsertKey, RefusesWhereNoRowCanOpen) {
    // clang-format off
    const Scenario cases[] = {
        {"the last stored row", Numbered(4), 3, 0, {"Ins"}, Numbered(4), 3, 0, "rrrc---"},
        {"the new row", Numbered(4), 4, 0, {"Ins"}, Numbered(4), 4, 0, "rrrrn--"},
        {"an empty row", kWithEmptyRow, 1, 0, {"Ins"}, kWithEmptyRow, 1, 0, "rer----"},
        {"an emptied line", Numbered(4), 1, 0, {"Del", "Ins"}, Numbered(4), 1, 0, "rErr---"},
        {"a full tape sounds the error", Numbered(100), 50, 50, {"Ins"}, Numbered(100), 50, 50,
         "crrrrrr", 1},
        {"a full tape sounds it on row 99 too", Numbered(100), 99, 93, {"Ins"}, Numbered(100), 99,
         93, "rrrrrrc", 1},
        {"a full tape sounds it on an emptied line too", Numbered(100), 50, 50, {"Del", "Ins"},
         Numbered(100), 50, 50, "Errrrrr", 1},
    };
    // clang-format on
    for (const Scenario& s : cases) RunScenario(s);
}

// From the end of 12+3, two steps left put the cursor on the plus, index 2, and the blank goes in
// there. A 20-character line loads with its cursor on the last cell, so Ins always means the line
// there, and no cell is free.
TEST(InsertKey, WithTheCursorOnACharacterWorksInTheLine) {
    const struct {
        const char* Name;
        std::string Eqa;
        std::vector<std::string> Steps;
        std::string WantEqa;
        int WantPos;
        int Errs;
    } cases[] = {
        {"a blank opens under the cursor", "12+3", {"Left", "Left", "Ins"}, "12 +3", 2, 0},
        {"a full line refuses the blank",
         "12345678901234567890",
         {"Ins"},
         "12345678901234567890",
         19,
         1},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Name);
        FakeCalc f;
        // Two rows follow the current one, so Ins could open a row here if it took the wrong
        // branch.
        BuildTape(f.C, {{tc.Eqa, 100}, {"1", 100}, {"2", 200}}, 0, 0);
        RunOperations(f.C, tc.Steps);
        EXPECT_EQ(f.C.CurEqa, tc.WantEqa);
        EXPECT_EQ(f.C.CurPos, tc.WantPos);
        EXPECT_EQ(f.C.LastRow, 2) << "no row may open";
        EXPECT_EQ(f.C.RowEqa[0], tc.Eqa) << "the line is not committed";
        EXPECT_EQ(f.Io.ErrSounds(), tc.Errs);
    }
}

// Until the second press the row keeps its equation and answer, and the total stays 25; then 10
// leaves and 15 remains. A stored empty row has an empty line already, so one press is enough. The
// cursor keeps its index and shows the row that moved up, or the new row if the last one went. On
// a full tape, removing row 99 makes it the new row again.
TEST(DeleteKey, RemovesARowWithTwoPresses) {
    const std::vector<Row> ten_fifteen = {{"10", 1000}, {"15", 1500}};
    // clang-format off
    const Scenario cases[] = {
        {"the first press only empties the line", ten_fifteen, 0, 0, {"Del"}, ten_fifteen, 0, 0,
         "Er-----"},
        {"the second press takes the answer out of the total", ten_fifteen, 0, 0, {"Del", "Del"},
         {{"15", 1500}}, 0, 0, "c------"},
        {"the rows below move up", {{"5", 500}, {"10", 1000}, {"15", 1500}}, 1, 0, {"Del", "Del"},
         {{"5", 500}, {"15", 1500}}, 1, 0, "rc-----"},
        {"an empty row goes at the first press", kWithEmptyRow, 1, 0, {"Del"},
         {{"5", 500}, {"7", 700}}, 1, 0, "rc-----"},
        {"the last row leaves the editor on the new row", {{"5", 500}, {"7", 700}}, 1, 0,
         {"Del", "Del"}, {{"5", 500}}, 1, 0, "rn-----"},
        {"the only row leaves an empty tape", {{"5", 500}}, 0, 0, {"Del", "Del"}, {}, 0, 0,
         "n------"},
        {"the new row with an empty line does nothing", Numbered(2), 2, 0, {"Del"}, Numbered(2), 2,
         0, "rrn----"},
        {"in a scrolled window the window stays", Numbered(20), 16, 10, {"Del", "Del"},
         Removed(Numbered(20), 16), 16, 10, "rrrrrrc"},
        {"row 99 of a full tape", Numbered(100), 99, 93, {"Del", "Del"}, Removed(Numbered(100), 99),
         99, 93, "rrrrrrn"},
    };
    // clang-format on
    for (const Scenario& s : cases) RunScenario(s);
}

// Two steps left of the end, the cursor is on the plus, and deleting it gives 123 with the cursor
// still at 2. Deleting the only character left must end in the same state as clearing the line:
// marker text, length 0, cursor 0.
TEST(DeleteKey, InsideTheLineWorksOnCharacters) {
    const struct {
        const char* Name;
        std::vector<std::string> Steps;
        std::string WantEqa;
        int WantLen;
        int WantPos;
    } cases[] = {
        {"the character under the cursor goes", {"Left", "Left", "Del"}, "123", 3, 2},
        {"the cursor after the end clears the line", {"Del"}, "0", 0, 0},
        {"a one-character line is cleared with the cursor on it",
         {"Back", "Back", "Back", "Left", "Del"},
         "0",
         0,
         0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Name);
        FakeCalc f;
        BuildTape(f.C, {{"12+3", 1500}, {"1", 100}}, 0, 0);
        RunOperations(f.C, tc.Steps);
        EXPECT_EQ(f.C.CurEqa, tc.WantEqa);
        EXPECT_EQ(f.C.EqaLen, tc.WantLen);
        EXPECT_EQ(f.C.CurPos, tc.WantPos);
        // The edits stay in the editor; the tape keeps 12+3 with 1500 until a commit.
        ExpectRows(f.C, {{"12+3", 1500}, {"1", 100}});
        EXPECT_EQ(f.Io.ErrSounds(), 0);
    }
}

// The window, which started at top 3, must return to row 0, and the total label goes blank instead
// of showing a zero.
TEST(ClearAll, EmptiesTapeWindowAndTotal) {
    RunScenario({"", Numbered(11), 5, 3, {"BtnAc"}, {}, 0, 0, "n------", 0, false, kBlank});
}

TEST(ClearAll, LeavesTheRateAndTheWordAloneAndTheTapeUsable) {
    FakeCalc f;
    BuildTape(f.C, Numbered(11), 5, 3);
    // Set by hand to recognisable values, since an untouched field could not be told from one that
    // was reset.
    f.C.TaxRate = ".05";
    f.C.TotalWin0 = "TOTAL         ";
    RunOperations(f.C, {"BtnAc"});
    EXPECT_EQ(f.C.TaxRate, ".05");
    EXPECT_EQ(f.C.TotalWin0, "TOTAL         ");
    // Empty text and not the marker "0": row 0 is the new row now, with nothing stored in it.
    EXPECT_EQ(f.C.CurEqa, "");
    EXPECT_EQ(f.C.EqaLen, 0);
    EXPECT_EQ(f.C.CurPos, 0);
    RunOperations(f.C, {"5", "Enter"});
    ExpectRows(f.C, {{"5", 500}});
    // Starting again from nothing gives 5; a total left over from the eleven rows would add their
    // 66.
    EXPECT_EQ(f.C.TotalWin, "5   ");
    ExpectPicture(f.C, {{"5", 500}}, "rn-----");
}

}  // namespace
}  // namespace tallimo::tapetest

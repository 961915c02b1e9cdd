// Committing the edited line, moving down with Enter, and drawing the slots.
#include "tape/commit.h"

#include <gtest/gtest.h>

#include "tests/support/line.h"
#include "tests/support/tape_fixture.h"

namespace tallimo::tapetest {
namespace {

// Drives the tape with named keys and checks the stored rows, the total, the cursor and the
// captions. Enter runs RowDown, which stores the edited line under CommitRow's rules, moves one
// row and scrolls when needed; ShowCurRow and ShowAll turn rows into editor and slot contents.
// Table cases give the starting rows, current row and window top, then the keys, then the expected
// values and one picture letter per slot. A refused line must leave the tape and the edited text
// as they were. Amounts are in hundredths, so 12+3 is stored as 1500.
const std::int64_t kMax = 99999999999900;  // 999999999999 in hundredths

// An unchanged row is not evaluated again: 2+2 stored with 500 keeps 500. The limit case adds 99
// to kMax, giving 99999999999999, one hundredth below 10^12. From slot 6 the window follows by one
// row, so row 7 needs top 1. Row 99 has nowhere to go, so Enter is refused before the line is
// stored; Up can still store that same line.
TEST(RowDown, StoresMovesAndRedraws) {
    // clang-format off
    const Scenario cases[] = {
        {"a typed line is stored and the editor moves to the new row", {}, 0, 0, {"12+3", "Enter"},
         {{"12+3", 1500}}, 1, 0, "rn-----"},
        {"the empty new row does not move and makes no sound", Numbered(2), 2, 0, {"Enter"},
         Numbered(2), 2, 0, "rrn----"},
        {"0 with the cursor after it stores an empty row", {}, 0, 0, {"0", "Enter"}, {{"0", 0}}, 1,
         0, "rn-----"},
        {"0 with the cursor on it counts as empty", {}, 0, 0, {"0", "Left", "Enter"}, {}, 0, 0,
         "l------"},
        {"an unchanged row keeps a stored answer its equation would not give",
         {{"2+2", 500}, {"1", 100}}, 0, 0, {"Enter"}, {{"2+2", 500}, {"1", 100}}, 1, 0, "rc-----"},
        {"editing 10 to 4 lowers the total by 6", {{"10", 1000}, {"15", 1500}}, 0, 0,
         {"Back", "Back", "4", "Enter"}, {{"4", 400}, {"15", 1500}}, 1, 0, "rc-----"},
        {"an emptied stored row is stored as the marker with answer 0",
         {{"10", 1000}, {"15", 1500}}, 0, 0, {"Del", "Enter"}, {{"0", 0}, {"15", 1500}}, 1, 0,
         "rc-----"},
        {"a total just below the limit is accepted", {{"999999999999", kMax}}, 1, 0,
         {".99", "Enter"}, {{"999999999999", kMax}, {".99", 99}}, 2, 0, "rrn----"},
        {"leaving slot 6 scrolls the window by one row", Numbered(10), 6, 0, {"Enter"},
         Numbered(10), 7, 1, "rrrrrrc"},
        {"committing from slot 6 scrolls onto the new row", Numbered(6), 6, 0, {"7", "Enter"},
         Numbered(7), 7, 1, "rrrrrrn"},
        {"row 99 refuses Enter and stores nothing", Numbered(100), 99, 93, {"Enter"}, Numbered(100),
         99, 93, "rrrrrrc", 1},
        {"row 99 refuses even a changed line", Numbered(100), 99, 93, {"Del", "5", "Enter"},
         Numbered(100), 99, 93, "rrrrrrl", 1},
        {"a line refused on row 99 is stored by leaving it upwards", Numbered(100), 99, 93,
         {"Del", "5", "Enter", "Up"}, Inserted(Numbered(99), 99, {"5", 500}), 98, 93, "rrrrrcr", 1},
        {"the empty new row 99 ignores Enter silently", Numbered(99), 99, 93, {"Enter"},
         Numbered(99), 99, 93, "rrrrrrn"},
        {"a line on the new row 99 is refused, and Up stores it", Numbered(99), 99, 93,
         {"5", "Enter", "Up"}, Inserted(Numbered(99), 99, {"5", 500}), 98, 93, "rrrrrcr", 1},
    };
    // clang-format on
    for (const Scenario& s : cases) RunScenario(s);
}

// A slot marked s must still hold the stale text, which exposes needless drawing as well as
// missing drawing. Going from row 1 to row 2 touches slots 1 and 2 and nothing else. Cases that
// store nothing also expect the stale text in the total; the commit case leaves that argument out
// because its total changes.
TEST(RowDown, RedrawsOnlyTheSlotsItChanges) {
    // clang-format off
    const Scenario cases[] = {
        {"inside the window: the row left and the new current row", Numbered(5), 1, 0, {"Enter"},
         Numbered(5), 2, 0, "srcssss", 0, true, kStale},
        {"a commit also rewrites the total", Numbered(5), 1, 0, {"Del", "9", "Enter"},
         {{"1", 100}, {"9", 900}, {"3", 300}, {"4", 400}, {"5", 500}}, 2, 0, "srcssss", 0, true},
        {"scrolling redraws every slot", Numbered(10), 6, 0, {"Enter"}, Numbered(10), 7, 1,
         "rrrrrrc", 0, true, kStale},
        {"a refusal redraws nothing", Numbered(100), 99, 93, {"Enter"}, Numbered(100), 99, 93,
         "sssssss", 1, true, kStale},
    };
    // clang-format on
    for (const Scenario& s : cases) RunScenario(s);
}

// While Reading is on, Enter means stop: the pending 9 must be neither stored nor refused, and the
// cursor must stay on row 1.
TEST(RowDown, DuringReadBackOnlyRequestsTheStop) {
    FakeCalc f;
    BuildTape(f.C, Numbered(3), 1, 0);
    RunOperations(f.C, {"Del", "9"});
    f.C.Reading = kOn;
    // Taken after Reading is switched on, so that StopReq is the one difference the comparison
    // expects.
    Snapshot want(f.C);
    want.St.StopReq = kOn;
    RowDown(f.C);
    ExpectUnchanged(want, f.C);
    EXPECT_EQ(f.Io.ErrSounds(), 0);
}

// Each bad line is typed over a stored row (or onto the new row) and every move that would
// leave the row is tried on a fresh copy: one error sample, and nothing else changes.
TEST(CommitRow, RefusalBlocksEveryMove) {
    // Seven ways off a row, each of which has to commit the line first. Cases on rows where some
    // of these do nothing list their own moves instead.
    const std::vector<std::string> all_moves = {"Enter", "Up",   "Home", "End",
                                                "PgUp",  "PgDn", "Ins"};
    // The sums behind the cases: 999999999999.996 rounds to 10^12 although the total would be only
    // 400000000003; 1 + 10 + 999999999990 gives 1000000000001; 999999999999 + 1 gives exactly
    // 10^12; dropping -700000000000 from a total of 900000000000 leaves 1600000000000. The range
    // check therefore has to cover the answer and the new total separately, and removing an amount
    // as well as adding one.
    const struct {
        const char* Name;
        std::vector<Row> Start;
        int Cur;
        std::vector<std::string> Typed;
        // Up and Home are left out for row 0, where they do nothing, and Ins for the new row,
        // where it opens nothing. Del is listed for the emptied row because a second press would
        // remove it and lift the total just the same.
        std::vector<std::string> Moves;
    } cases[] = {
        {"a line ending in an operator", Numbered(3), 1, {"Del", "1+"}, all_moves},
        // The row above keeps the total in range: only the answer itself is out of it.
        {"an answer that rounds to 10^12",
         {{"-600000000000", -60000000000000}, {"2", 200}, {"3", 300}},
         1,
         {"Del", "999999999999.996"},
         all_moves},
        {"a changed answer bringing the total to 10^12",
         {{"1", 100}, {"5", 500}, {"999999999990", 99999999999000}},
         1,
         {"Del", "10"},
         all_moves},
        {"a new row bringing the total to 10^12",
         {{"999999999999", kMax}},
         1,
         {"1"},
         {"Enter", "Up", "Home", "End", "PgUp", "PgDn"}},
        {"emptying a negative row would lift the total past 10^12",
         {{"-700000000000", -70000000000000},
          {"800000000000", 80000000000000},
          {"800000000000", 80000000000000}},
         0,
         {"Del"},
         {"Enter", "End", "PgDn", "Del", "Ins"}},
    };
    for (const auto& tc : cases) {
        for (const std::string& move : tc.Moves) {
            SCOPED_TRACE(std::string(tc.Name) + ", then " + move);
            FakeCalc f;
            BuildTape(f.C, tc.Start, tc.Cur, 0);
            RunOperations(f.C, tc.Typed);
            // Typing must be silent, otherwise the single error sound counted below could not be
            // put down to the move.
            ASSERT_EQ(f.Io.ErrSounds(), 0) << "typing the line was refused";
            // Taken after typing, so the comparison also demands that the bad line stays in the
            // editor for correction.
            const Snapshot before(f.C);
            RunOperations(f.C, {move});
            ExpectUnchanged(before, f.C);
            // Ins on an empty line does not commit; everything else refuses audibly once.
            const bool commits = !(move == "Ins" && f.C.EqaLen == 0);
            EXPECT_EQ(f.Io.ErrSounds(), commits ? 1 : 0);
            EXPECT_EQ(f.C.ErrFlag, commits ? kOn : kOff);
        }
    }
}

// Three ways through CommitRow end well: storing a line, finding the new row empty, and finding a
// stored row unchanged. Callers can tell a refusal by ErrFlag only if each of them resets it.
TEST(CommitRow, ClearsErrFlagOnSuccessAndWhenNothingToDo) {
    const struct {
        const char* Name;
        std::vector<Row> Start;
        int Cur;
        std::vector<std::string> Typed;
    } cases[] = {
        {"a stored line", {}, 0, {"5"}},
        {"the empty new row", Numbered(2), 2, {}},
        {"an unchanged stored row", Numbered(2), 1, {}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Name);
        FakeCalc f;
        BuildTape(f.C, tc.Start, tc.Cur, 0);
        RunOperations(f.C, tc.Typed);
        // Set by hand after the typing, so that an early return that skips the reset is caught.
        f.C.ErrFlag = kOn;
        CommitRow(f.C);
        EXPECT_EQ(f.C.ErrFlag, kOff);
        EXPECT_EQ(f.Io.ErrSounds(), 0);
    }
}

// Storing and moving are separate steps: CommitRow updates the row and the total label, and leaves
// the slots to its caller.
TEST(CommitRow, DoesNotMoveOrRedrawTheSlots) {
    FakeCalc f;
    BuildTape(f.C, Numbered(3), 1, 0);
    RunOperations(f.C, {"Del", "40"});
    // Has to follow the typing, since keys that edit the line redraw its slot and would overwrite
    // the stale text.
    MarkStale(f.C);
    CommitRow(f.C);
    EXPECT_EQ(f.C.CurRow, 1);
    EXPECT_EQ(f.C.RowEqa[1], "40");
    // Row 1 goes from 2 to 40, so the total goes from 6 to 1 + 40 + 3 = 44, or 4400 hundredths.
    EXPECT_EQ(f.C.TotalAmt, Money(4400));
    // Whole amounts carry three blanks where the point and two decimals would stand, which keeps
    // the digits aligned.
    EXPECT_EQ(f.C.TotalWin, "44   ");
    for (int s = 0; s < kSlots; ++s) {
        EXPECT_EQ(f.C.EqaWin[s], kStale);
        EXPECT_EQ(f.C.AnsWin[s], kStale);
    }
}

// The caption is a blank, the text and an end mark. Up to 18 characters leave room for ==, 19 for
// a single =. With 20 the cursor cannot stand after the text, so it sits on index 19 and # covers
// the last character.
TEST(ShowCurRow, LoadsTheRowIntoTheEditor) {
    const std::string nineteen = "1234567890123456789";
    const std::string twenty = "12345678901234567890";
    const struct {
        const char* Name;
        std::vector<Row> Start;
        std::string WantEqa;
        // Differs from the text's size for a stored empty row: its text is the marker "0", but its
        // length is 0 and it shows as an empty line.
        int WantLen;
        int WantPos;
        std::string WantCaption;
        std::string WantAns;
    } cases[] = {
        {"a short equation, cursor after it", {{"12+3", 1500}}, "12+3", 4, 4, " 12+3==", "15   "},
        {"eighteen characters end in ==",
         {{"123456789012345678", 0}},
         "123456789012345678",
         18,
         18,
         " 123456789012345678==",
         "0   "},
        {"nineteen characters end in one =",
         {{nineteen, 1250}},
         nineteen,
         19,
         19,
         " " + nineteen + "=",
         "12.50"},
        {"twenty characters: the cursor sits on the last",
         {{twenty, -5}},
         twenty,
         20,
         19,
         " 1234567890123456789#",
         "-0.05"},
        {"an empty row loads as the marker", {{"0", 0}}, "0", 0, 0, " ==", "0   "},
        {"the new row loads as the empty text", {}, "", 0, 0, " ==", kBlank},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Name);
        FakeCalc f;
        BuildTape(f.C, tc.Start, 0, 0);
        // Leftovers of an earlier line must not survive the load.
        PutLine(f.C, "99", 1);
        ShowCurRow(f.C);
        EXPECT_EQ(f.C.CurEqa, tc.WantEqa);
        EXPECT_EQ(f.C.EqaLen, tc.WantLen);
        EXPECT_EQ(f.C.CurPos, tc.WantPos);
        // Compares just the cells in use; for the marker row that is none, even though CurEqa
        // holds "0".
        EXPECT_EQ(std::string(f.C.EqaChr.data(), tc.WantLen), tc.WantEqa.substr(0, tc.WantLen));
        EXPECT_EQ(f.C.EqaWin[0], tc.WantCaption);
        EXPECT_EQ(f.C.AnsWin[0], tc.WantAns);
    }
}

TEST(ShowAll, DrawsEveryKindOfSlot) {
    FakeCalc f;
    // Row 3 is current, so its slot alone carries the == mark. The stored empty row shows its
    // marker 0 because it is not being edited, and slots 4 to 6 lie past the last row and stay
    // blank.
    BuildTape(f.C, {{"1", 100}, {"0", 0}, {"2.5", 250}, {"-3", -300}}, 3, 0);
    EXPECT_EQ(f.C.EqaWin,
              (std::array<std::string, kSlots>{" 1", " 0", " 2.5", " -3==", "", "", ""}));
    EXPECT_EQ(f.C.AnsWin, (std::array<std::string, kSlots>{"1   ", "0   ", "2.50", "-3   ", kBlank,
                                                           kBlank, kBlank}));
}

}  // namespace
}  // namespace tallimo::tapetest

// Moving through the tape: one row up, home, end and by pages.
#include "tape/navigate.h"

#include <gtest/gtest.h>

#include "tests/support/tape_fixture.h"

namespace tallimo::tapetest {
namespace {

// Checks the moves that can jump or scroll: End, PgDn, PgUp, Up and Home. Each move first stores
// an edited line, then picks the new current row and window top, and redraws. An empty new row is
// left without storing anything, and a move with nowhere to go changes nothing. End scrolls just
// far enough to show its target in the last slot: with seven rows the new row is 7 and the top 7 -
// 6 = 1, while a full tape ends on row 99 with top 93.
TEST(GoEnd, GoesToTheNewRowBelowTheLastStoredRows) {
    // clang-format off
    const Scenario cases[] = {
        {"four rows fit the window", Numbered(4), 0, 0, {"End"}, Numbered(4), 4, 0, "rrrrn--"},
        {"six rows put the new row in slot 6", Numbered(6), 1, 0, {"End"}, Numbered(6), 6, 0,
         "rrrrrrn"},
        {"seven rows start the window at row 1", Numbered(7), 0, 0, {"End"}, Numbered(7), 7, 1,
         "rrrrrrn"},
        {"eleven rows", Numbered(11), 0, 0, {"End"}, Numbered(11), 11, 5, "rrrrrrn"},
        {"a full tape ends on row 99", Numbered(100), 0, 0, {"End"}, Numbered(100), 99, 93,
         "rrrrrrc"},
        {"row 99 refuses with the error sample", Numbered(100), 99, 93, {"End"}, Numbered(100), 99,
         93, "rrrrrrc", 1},
        {"on the empty new row nothing happens", Numbered(4), 4, 0, {"End"}, Numbered(4), 4, 0,
         "rrrrn--"},
        {"on the new row a typed line is entered as Enter would", {}, 0, 0, {"8", "End"},
         {{"8", 800}}, 1, 0, "rn-----"},
        {"an edited row is stored before the move", Numbered(3), 0, 0, {"Del", "9", "End"},
         {{"9", 900}, {"2", 200}, {"3", 300}}, 3, 0, "rrrn---"},
    };
    // clang-format on
    for (const Scenario& s : cases) RunScenario(s);
}

// A page adds 7 to the window top and puts the cursor in slot 0, whatever slot it was in: top 0
// goes to 7, 14 and 21. If the next top would pass the new row, the cursor goes to the end
// instead; with 18 rows and top 14, row 18 is already visible and the window stays. On a full tape
// top 90 goes to 97, and the next page stops at row 99 because 104 does not exist. A typed line
// counts before the page is worked out: storing a seventh row makes row 7 reachable as the new
// row.
TEST(PageMove, PagesDownToTheEndOfTheTape) {
    // clang-format off
    const Scenario cases[] = {
        {"21 rows, first page", Numbered(21), 3, 0, {"PgDn"}, Numbered(21), 7, 7, "crrrrrr"},
        {"21 rows, second page", Numbered(21), 3, 0, {"PgDn", "PgDn"}, Numbered(21), 14, 14,
         "crrrrrr"},
        {"21 rows, third page lands on the new row", Numbered(21), 3, 0, {"PgDn", "PgDn", "PgDn"},
         Numbered(21), 21, 21, "n------"},
        {"21 rows, a fourth page does nothing", Numbered(21), 3, 0,
         {"PgDn", "PgDn", "PgDn", "PgDn"}, Numbered(21), 21, 21, "n------"},
        {"18 rows from the window at 7", Numbered(18), 7, 7, {"PgDn"}, Numbered(18), 14, 14,
         "crrr---"},
        {"18 rows, the end inside the window keeps the window", Numbered(18), 7, 7,
         {"PgDn", "PgDn"}, Numbered(18), 18, 14, "rrrrn--"},
        {"four rows go straight to the new row", Numbered(4), 1, 0, {"PgDn"}, Numbered(4), 4, 0,
         "rrrrn--"},
        {"full tape, the window reaches past row 99", Numbered(100), 90, 90, {"PgDn"},
         Numbered(100), 97, 97, "crr----"},
        {"full tape, the next page moves to row 99", Numbered(100), 90, 90, {"PgDn", "PgDn"},
         Numbered(100), 99, 97, "rrc----"},
        {"a typed new row is stored before the page", Numbered(6), 6, 0, {"7", "PgDn"}, Numbered(7),
         7, 7, "n------"},
    };
    // clang-format on
    for (const Scenario& s : cases) RunScenario(s);
}

// The top goes back by 7 but not below 0: 12 gives 5, while 5 would give -2 and so gives 0. The
// cursor lands in slot 0 even when it started lower in the window.
TEST(PageMove, PagesUpToRowZero) {
    // clang-format off
    const Scenario cases[] = {
        {"from the window at 12", Numbered(100), 14, 12, {"PgUp"}, Numbered(100), 5, 5, "crrrrrr"},
        {"from the window at 5 to the top", Numbered(21), 7, 5, {"PgUp"}, Numbered(21), 0, 0,
         "crrrrrr"},
        {"from the new row of 11 rows", Numbered(11), 11, 5, {"PgUp"}, Numbered(11), 0, 0,
         "crrrrrr"},
    };
    // clang-format on
    for (const Scenario& s : cases) RunScenario(s);
}

// Kept apart from the other paging cases because it needs stale captions: on the empty new row the
// position would look right even if the whole window had been redrawn.
TEST(PageMove, PageDownWithNothingToDoRedrawsNothing) {
    RunScenario({"", Numbered(3), 3, 0, {"PgDn"}, Numbered(3), 3, 0, "sssssss", 0, true, kStale});
}

TEST(RowUp, MovesAndScrolls) {
    // clang-format off
    const Scenario cases[] = {
        {"inside the window", Numbered(5), 3, 0, {"Up"}, Numbered(5), 2, 0, "rrcrr--"},
        {"from slot 0 the window scrolls up", Numbered(20), 10, 10, {"Up"}, Numbered(20), 9, 9,
         "crrrrrr"},
        {"from the empty new row nothing is stored", Numbered(4), 4, 0, {"Up"}, Numbered(4), 3, 0,
         "rrrc---"},
        {"from the new row a typed line is stored", Numbered(4), 4, 0, {"5", "Up"}, Numbered(5), 3,
         0, "rrrcr--"},
        {"row 0 does nothing, even with a bad line", Numbered(3), 0, 0, {"Del", "1+", "Up"},
         Numbered(3), 0, 0, "lrr----"},
    };
    // clang-format on
    for (const Scenario& s : cases) RunScenario(s);
}

// Without scrolling, two slots change: the row left and the row reached. Leaving the empty new row
// 4 must blank slot 4, because nothing is stored there and its == mark would otherwise remain.
// When the top moves from 10 to 9, each slot shows a different row, so the whole window is drawn.
TEST(RowUp, RedrawsOnlyTheSlotsItChanges) {
    // clang-format off
    const Scenario cases[] = {
        {"inside the window", Numbered(5), 2, 0, {"Up"}, Numbered(5), 1, 0, "scrssss", 0, true,
         kStale},
        {"leaving the empty new row draws it past the tape", Numbered(4), 4, 0, {"Up"}, Numbered(4),
         3, 0, "sssc-ss", 0, true, kStale},
        {"scrolling redraws every slot", Numbered(20), 10, 10, {"Up"}, Numbered(20), 9, 9,
         "crrrrrr", 0, true, kStale},
    };
    // clang-format on
    for (const Scenario& s : cases) RunScenario(s);
}

// Home commits before it jumps, so changing 3 to 30 is stored as 3000 even though row 2 is then
// left far behind. As with Up, being on row 0 already ends the move before any commit, which is
// why the bad line stays without a sound.
TEST(GoHome, GoesToRowZero) {
    // clang-format off
    const Scenario cases[] = {
        {"from deep in the tape", Numbered(40), 33, 30, {"Home"}, Numbered(40), 0, 0, "crrrrrr"},
        {"an edited row is stored first", Numbered(3), 2, 0, {"Del", "30", "Home"},
         {{"1", 100}, {"2", 200}, {"30", 3000}}, 0, 0, "crr----"},
        {"row 0 does nothing, even with a bad line", Numbered(3), 0, 0, {"Del", "1+", "Home"},
         Numbered(3), 0, 0, "lrr----"},
    };
    // clang-format on
    for (const Scenario& s : cases) RunScenario(s);
}

}  // namespace
}  // namespace tallimo::tapetest

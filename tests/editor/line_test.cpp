// Typing, cursor movement, removal and opening of cells in the edited line.
#include <gtest/gtest.h>

#include <string>

#include "tests/editor/line_bench.h"

namespace tallimo::test {
namespace {

// These lengths lie around the change of the end mark. A caption is a blank and up to twenty
// cells, so 18 characters leave room for "==", 19 for a single "=", and 20 for none.
const std::string k18 = "123456789012345678";
const std::string k19 = "1234567890123456789";
const std::string k20 = "12345678901234567890";
const std::string kUntouchedCaption(kUntouched);

// A key overwrites the cell under the cursor and does not push the rest along: "9" on the 2 of
// "123" gives "193". In the caption "#" stands in place of the character under the cursor, here
// the 3. The marker "0" of an emptied line takes no cell, so "7" after it gives "7", not "07".
TEST(PutKey, WritesAtTheCursorAndMovesOn) {
    const LineCase cases[] = {
        {"extends an empty line", "", 0, "12+3", {"12+3", 4, 4, " 12+3=="}},
        {"replaces the character under the cursor", "123", 1, "9", {"193", 3, 2, " 19#"}},
        {"replaces the first cell", "123", 0, "7", {"723", 3, 1, " 7#3"}},
        {"point, blank and parentheses anywhere", "", 0, "(.) )", {"(.) )", 5, 5, " (.) )=="}},
        {"emptied line starts afresh", "0", kEmptied, "7", {"7", 1, 1, " 7=="}},
        {"a typed 0 under the cursor is replaced", "0", 0, "5", {"5", 1, 1, " 5=="}},
        {"replacing the last character leaves the cursor after the end",
         "12",
         1,
         "3",
         {"13", 2, 2, " 13=="}},
    };
    // RunCases makes a new bench for each case. SetLine does not reset the sound counts, so a
    // shared bench would carry beeps from one case into the next.
    RunCases(cases);
}

// The cursor has no position after a full line and stays on cell 19, where further keys overwrite
// one another. A beep comes with each write to that cell, not with the line being full, so a key
// typed at cell 3 of a full line is silent.
TEST(PutKey, EndMarkShortensOnNineteenAndTheTwentiethCellBeeps) {
    // In the 25-digit case the first 19 digits are silent. The 20th and the five after it all land
    // in cell 19, which makes six beeps and leaves the last digit, 5, there.
    const LineCase cases[] = {
        {"18 characters", "", 0, k18, {k18, 18, 18, " " + k18 + "=="}},
        {"19 characters", "", 0, k19, {k19, 19, 19, " " + k19 + "="}},
        {"20 characters", "", 0, k20, {k20, 20, 19, " " + k19 + "#", 0, 1}},
        {"25 digits: the 20th cell takes each of the last six",
         "",
         0,
         k20 + "12345",
         {k19 + "5", 20, 19, " " + k19 + "#", 0, 6}},
        {"full line, cursor on the last cell",
         std::string(kFull),
         19,
         "7",
         {"1+2+3+4+5+6+7+8+9+17", 20, 19, " 1+2+3+4+5+6+7+8+9+1#", 0, 1}},
        {"full line, cursor inside: no beep",
         std::string(kFull),
         3,
         "9",
         {"1+293+4+5+6+7+8+9+10", 20, 4, " 1+29#+4+5+6+7+8+9+10", 0, 0}},
    };
    RunCases(cases);
}

// Plus and minus can also be signs, so neither the start of the line nor an operator before the
// cursor stops them. They overwrite like any key: "+" on the first cell of "12" gives "+2".
TEST(PutOp, AcceptsPlusAndMinusEverywhere) {
    const LineCase cases[] = {
        {"plus on an empty line", "", 0, "+", {"+", 1, 1, " +=="}},
        {"minus on an emptied line", "0", kEmptied, "-", {"-", 1, 1, " -=="}},
        {"minus after an operator is a sign", "5*", 2, "-", {"5*-", 3, 3, " 5*-=="}},
        {"minus after minus", "5-", 2, "-", {"5--", 3, 3, " 5--=="}},
        {"plus at the start of a line replaces its first character",
         "12",
         0,
         "+",
         {"+2", 2, 1, " +#"}},
    };
    RunCases(cases);
}

// The cell before the cursor decides, not the one under it: in "5+3" with the cursor on the 3, the
// plus before it refuses the star. On the first cell there is nothing before, and the marker of an
// emptied line is no operand. The full line is refused for the same reason, the plus in cell 1,
// not for lack of room.
TEST(PutOp, RefusesStarAndSlashAtTheStartOrAfterAnOperator) {
    const std::string& u = kUntouchedCaption;
    const LineCase cases[] = {
        {"star on an empty line", "", 0, "*", {"", 0, 0, u, 1}},
        {"slash on an emptied line", "0", kEmptied, "/", {"0", 0, 0, u, 1}},
        {"star with the cursor on the first cell", "12", 0, "*", {"12", 2, 0, u, 1}},
        {"star after minus", "5-", 2, "*", {"5-", 2, 2, u, 1}},
        {"slash after plus", "5+", 2, "/", {"5+", 2, 2, u, 1}},
        {"star after star", "5*", 2, "*", {"5*", 2, 2, u, 1}},
        {"slash after slash", "5/", 2, "/", {"5/", 2, 2, u, 1}},
        {"star on a character that follows an operator", "5+3", 2, "*", {"5+3", 3, 2, u, 1}},
        {"refused on a full line", std::string(kFull), 2, "*", {std::string(kFull), 20, 2, u, 1}},
    };
    RunCases(cases);
}

// A star needs something other than an operator in the cell just before it. A blank is enough,
// since the search does not go back past it. In "5+3" with the cursor on the plus, the 5 comes
// before, so the star replaces the plus and gives "5*3".
TEST(PutOp, AcceptsStarAndSlashAfterAnOperand) {
    const LineCase cases[] = {
        {"star after a digit", "5", 1, "*", {"5*", 2, 2, " 5*=="}},
        {"slash after a closing parenthesis", "(1+2)", 5, "/", {"(1+2)/", 6, 6, " (1+2)/=="}},
        {"a blank between lets the star through", "5 ", 2, "*", {"5 *", 3, 3, " 5 *=="}},
        {"only the cell before the cursor counts", "5+3", 1, "*", {"5*3", 3, 2, " 5*#"}},
        {"star into the 20th cell beeps", k19, 19, "*", {k19 + "*", 20, 19, " " + k19 + "#", 0, 1}},
    };
    RunCases(cases);
}

// A line of n characters has n + 1 cursor positions, the last one after the end, so "45" goes 0,
// 1, 2 and back to 0. A full line has just its twenty cells and goes from 19 straight to 0. With
// no cells in use the key does nothing, not even redraw the caption.
TEST(CursorRight, WalksTheRingOfPositions) {
    const std::string& u = kUntouchedCaption;
    const LineCase cases[] = {
        {"from after the end to the first character", "45", 2, ">", {"45", 2, 0, " #5"}},
        {"onwards to after the end", "45", 0, ">>", {"45", 2, 2, " 45=="}},
        {"19 characters: after the end shows one =", k19, 18, ">", {k19, 19, 19, " " + k19 + "="}},
        {"full line: from cell 19 to cell 0",
         std::string(kFull),
         19,
         ">",
         {std::string(kFull), 20, 0, " #+2+3+4+5+6+7+8+9+10"}},
        {"full line: never after the end",
         std::string(kFull),
         18,
         ">",
         {std::string(kFull), 20, 19, " 1+2+3+4+5+6+7+8+9+1#"}},
        {"nothing on an empty line", "", 0, ">", {"", 0, 0, u}},
        {"nothing on an emptied line", "0", kEmptied, ">", {"0", 0, 0, u}},
    };
    RunCases(cases);
}

// The same ring the other way round, so a step right and a step left cancel out even across the
// end. On "7" two steps left go from 1 to 0 and back to 1.
TEST(CursorLeft, WalksTheRingOfPositions) {
    const std::string& u = kUntouchedCaption;
    const LineCase cases[] = {
        {"from the first character to after the end", "45", 0, "<", {"45", 2, 2, " 45=="}},
        {"from after the end onto the last character", "45", 2, "<", {"45", 2, 1, " 4#"}},
        {"a round trip from after the end", "45", 2, "><", {"45", 2, 2, " 45=="}},
        {"19 characters: to after the end", k19, 0, "<", {k19, 19, 19, " " + k19 + "="}},
        {"full line: from cell 0 to cell 19",
         std::string(kFull),
         0,
         "<",
         {std::string(kFull), 20, 19, " 1+2+3+4+5+6+7+8+9+1#"}},
        {"a one-character line", "7", 1, "<<", {"7", 1, 1, " 7=="}},
        {"nothing on an empty line", "", 0, "<", {"", 0, 0, u}},
        {"nothing on an emptied line", "0", kEmptied, "<", {"0", 0, 0, u}},
    };
    RunCases(cases);
}

// The cell before the cursor goes and the cursor moves back with its character: in "12+3" with the
// cursor on the plus, the 2 goes and the plus is now cell 1. With the cursor on the first cell
// nothing happens, and no error sounds. Removing the only character leaves the marker "0", not an
// empty text.
TEST(BackSpace, RemovesTheCharacterBeforeTheCursor) {
    const std::string& u = kUntouchedCaption;
    // On the full line the cursor is on the final 0, not after it, so Backspace takes the 1 before
    // it and leaves "9+0" at the end.
    const LineCase cases[] = {
        {"cursor keeps standing on its character", "12+3", 2, "B", {"1+3", 3, 1, " 1#3"}},
        {"from after the end", "12+3", 4, "B", {"12+", 3, 3, " 12+=="}},
        {"down to the last character", "12", 2, "BB", {"0", 0, 0, " =="}},
        {"one character left: the line is emptied", "7", 1, "B", {"0", 0, 0, " =="}},
        {"full line, cursor on cell 19",
         std::string(kFull),
         19,
         "B",
         {"1+2+3+4+5+6+7+8+9+0", 19, 18, " 1+2+3+4+5+6+7+8+9+#"}},
        {"then the end mark returns",
         std::string(kFull),
         19,
         "B>",
         {"1+2+3+4+5+6+7+8+9+0", 19, 19, " 1+2+3+4+5+6+7+8+9+0="}},
        {"nothing with the cursor on the first cell", "12", 0, "B", {"12", 2, 0, u}},
        {"nothing on a one-character line with the cursor on it", "7", 0, "B", {"7", 1, 0, u}},
        {"nothing on an empty line", "", 0, "B", {"", 0, 0, u}},
    };
    RunCases(cases);
}

// Afterwards CurEqa is "0" but EqaLen is 0, which sets an emptied line apart from a new row's line
// (text "") and from a typed 0 (length 1). The next key must not keep the marker, so 9 gives "9".
TEST(ClearLine, LeavesTheMarkerOfAnEmptiedLine) {
    const LineCase cases[] = {
        {"a short line", "12+3", 4, "C", {"0", 0, 0, " =="}},
        {"a full line", std::string(kFull), 7, "C", {"0", 0, 0, " =="}},
        {"typing after it starts a new line", "12+3", 4, "C9", {"9", 1, 1, " 9=="}},
    };
    RunCases(cases);
}

// The cursor keeps its index while the cells after it close up. When the last character goes, that
// index is the position after the end: "123" at 2 becomes "12" at 2. On the full line this takes
// the final 0, where Backspace from the same cell takes the 1.
TEST(DeleteChar, RemovesTheCharacterUnderTheCursor) {
    const LineCase cases[] = {
        {"cursor moves onto the next character", "123", 1, "D", {"13", 2, 1, " 1#"}},
        {"the last character: cursor after the end", "123", 2, "D", {"12", 2, 2, " 12=="}},
        {"the first character", "123", 0, "D", {"23", 2, 0, " #3"}},
        {"a full line gets its end mark back",
         std::string(kFull),
         19,
         "D",
         {"1+2+3+4+5+6+7+8+9+1", 19, 19, " 1+2+3+4+5+6+7+8+9+1="}},
    };
    RunCases(cases);
}

// The cells from the cursor on move one to the right and the cursor stays on the blank, so a key
// typed next fills it: "123" becomes "1 23", then "1523". Filling the 20th cell this way does not
// beep. A full line has no cell for its last character to move to and is refused with the error
// sound.
TEST(InsertBlank, OpensABlankUnderTheCursor) {
    const LineCase cases[] = {
        {"cursor on the new blank", "123", 1, "I", {"1 23", 4, 1, " 1#23"}},
        {"a typed character takes the blank's place", "123", 1, "I5", {"1523", 4, 2, " 15#3"}},
        {"before the first character", "12", 0, "I", {" 12", 3, 0, " #12"}},
        {"19 characters become a full line without a beep",
         k19,
         18,
         "I",
         {"123456789012345678 9", 20, 18, " 123456789012345678#9"}},
        {"refused on a full line",
         std::string(kFull),
         5,
         "I",
         {std::string(kFull), 20, 5, kUntouchedCaption, 1}},
    };
    RunCases(cases);
}

// A new row's line and an emptied one both show just the end mark, since the caption follows the
// cells in use and not the text "0". A typed 0 does take a cell, so it shows as "0==", or as "#"
// when the cursor covers it.
TEST(ShowEqa, DrawsTheLineWithItsCursorMark) {
    const LineCase cases[] = {
        {"the empty line of a new row", "", 0, "S", {"", 0, 0, " =="}},
        {"an emptied line shows no marker", "0", kEmptied, "S", {"0", 0, 0, " =="}},
        {"a typed 0 with the cursor on it", "0", 0, "S", {"0", 1, 0, " #"}},
        {"a typed 0 with the cursor after it", "0", 1, "S", {"0", 1, 1, " 0=="}},
        {"cursor on an operator", "12+3", 2, "S", {"12+3", 4, 2, " 12#3"}},
    };
    RunCases(cases);
}

}  // namespace
}  // namespace tallimo::test

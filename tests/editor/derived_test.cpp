// Continuing from the answer above, the written-out percent, and recalls from the tape.
#include <gtest/gtest.h>

#include <string>

#include "tests/editor/line_bench.h"

namespace tallimo::test {
namespace {

// The cases need a std::string here because Want::caption is one, and a string_view does not turn
// into a string by itself.
const std::string kUntouchedCaption(kUntouched);

// Amounts are stored scaled by kAmountScale. The bare values below show the scale: Amount{-25000}
// is recalled as "-2.5", so one unit is 10000 and Units(15) holds 150000.
constexpr Amount Units(std::int64_t units) { return Amount{units * kAmountScale}; }

// Row 1 is edited in slot 0 of a window that starts at row 1; slot 6 shows row 7, past the
// last stored row. Row 0 is off screen, so a slot taken as a row number shows in the result.
struct TapeBench : LineBench {
    // Slot s shows row TopRow + s, so E0 reads row 1 ("12+3") and E4 reads row 5 ("-5/2"). The
    // rows also cover the special cases: row 2 is an empty row with the equation "0", row 4 fills
    // a line by itself, and row 6 has a real equation whose answer is 0.
    TapeBench() {
        const struct {
            const char* eqa;
            Amount ans;
        } rows[] = {
            {"100", Units(100)}, {"12+3", Units(15)},       {"0", Units(0)},
            {"(1+2)", Units(3)}, {kFull.data(), Units(55)}, {"-5/2", Amount{-25000}},
            {"5-5", Units(0)},
        };
        // Summed from the rows so that the total agrees with them: 100 + 15 + 0 + 3 + 55 - 2.5 +
        // 0.
        Amount total;
        for (int r = 0; r < 7; ++r) {
            C.RowEqa[r] = rows[r].eqa;
            C.RowAns[r] = rows[r].ans;
            total = total + rows[r].ans;
        }
        // It has text and a nonzero answer on purpose: if a recall ignored LastRow, slot 6 would
        // put 99 into the line.
        C.RowEqa[7] = "99";  // a leftover above the last row
        C.RowAns[7] = Units(99);
        C.LastRow = 6;
        C.TotalAmt = total;  // 170.5
        C.TopRow = 1;
        C.CurRow = 1;
    }
};

// Like RunCases, but on the filled tape. A new bench for each case keeps the line and the sound
// counts of one case out of the next.
template <size_t N>
void RunTapeCases(const LineCase (&cases)[N]) {
    for (const LineCase& k : cases) {
        TapeBench b;
        b.Run(k);
    }
}

// The answer's text and the operator become the new line. An answer of 0 counts here and gives
// "0+", whereas RecallAns takes 0 as nothing. The longest case has a sign, twelve digits, a point
// and four decimals, 18 characters, so the operator makes 19 and the caption has room for one "=".
TEST(ContinueAns, StartsTheLineFromTheAnswerAbove) {
    const struct {
        const char* name;
        Amount above;
        int pos;  // 0 for the new row's empty line, kEmptied for the marker
        char op;
        Want want;
    } cases[] = {
        {"answer 0", Units(0), 0, '+', {"0+", 2, 2, " 0+=="}},
        {"a fraction, times", Amount{125000}, 0, '*', {"12.5*", 5, 5, " 12.5*=="}},
        {"a negative answer, divided", Units(-3), 0, '/', {"-3/", 3, 3, " -3/=="}},
        {"a negative fraction", Amount{-500}, 0, '+', {"-0.05+", 6, 6, " -0.05+=="}},
        {"the marker of an emptied line gives way", Units(7), kEmptied, '+', {"7+", 2, 2, " 7+=="}},
        {"the longest answer still takes its operator",
         Amount{-9'999'999'999'999'999},
         0,
         '+',
         {"-999999999999.9999+", 19, 19, " -999999999999.9999+="}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TapeBench b;
        b.C.CurRow = 4;  // the row above is row 3, shown in slot 2
        // Row 3 keeps its equation "(1+2)", so a line started from the equation instead of the
        // answer would show.
        b.C.RowAns[3] = k.above;
        // SetLine asserts that an emptied line comes with the text "0".
        b.SetLine(k.pos == kEmptied ? "0" : "", k.pos);
        b.Type(std::string("K") + k.op);
        b.Expect(k.want);
    }
}

TEST(ContinueAns, RefusesAnAnswerWithNoRoomForItsOperator) {
    // Only a damaged tape holds such an answer; the line must stay within its twenty cells.
    TapeBench b;
    // Row 0 is the row above the edited row 1. It is changed before SetLine takes its snapshot,
    // because a refusal must leave the state equal to that snapshot. The text has 20 characters,
    // so the operator would need a 21st cell.
    b.C.RowAns[0] = Amount{-999'999'999'999'999'999};  // "-99999999999999.9999"
    b.SetLine("", 0);
    b.Type("K+");
    b.Expect({"", 0, 0, kUntouchedCaption, 1});
}

// The percent adds the four characters "/100" after the last one, so 16 characters are the most
// that fit. They fill the line without a beep, unlike a typed 20th character, and the cursor then
// stands on cell 19, where "#" covers the final 0.
TEST(PutPercent, WritesOutADivisionByHundred) {
    const std::string k15 = "123456789012345";
    const std::string k16 = "1234567890123456";
    const LineCase cases[] = {
        {"a number", "50", 2, "%", {"50/100", 6, 6, " 50/100=="}},
        {"after a product", "200*5", 5, "%", {"200*5/100", 9, 9, " 200*5/100=="}},
        {"15 characters become 19", k15, 15, "%", {k15 + "/100", 19, 19, " " + k15 + "/100="}},
        {"16 characters fill the line without a beep",
         k16,
         16,
         "%",
         {k16 + "/100", 20, 19, " " + k16 + "/10#"}},
        {"a typed 0 with the cursor after it", "0", 1, "%", {"0/100", 5, 5, " 0/100=="}},
    };
    RunCases(cases);
}

// The cursor must stand after the end of a line that has cells in use, with four cells free; 17 +
// 4 would be 21. The marker "0" of an emptied line is no number, as EqaLen is 0, but a typed 0 is
// one once the cursor has passed it.
TEST(PutPercent, RefusesWithoutRoomOrWithTheCursorInside) {
    const std::string& u = kUntouchedCaption;
    const std::string k17 = "12345678901234567";
    const LineCase cases[] = {
        {"17 characters", k17, 17, "%", {k17, 17, 17, u, 1}},
        {"a full line", std::string(kFull), 19, "%", {std::string(kFull), 20, 19, u, 1}},
        {"the empty line", "", 0, "%", {"", 0, 0, u, 1}},
        {"an emptied line", "0", kEmptied, "%", {"0", 0, 0, u, 1}},
        {"cursor on the last character", "50", 1, "%", {"50", 2, 1, u, 1}},
        {"a typed 0 with the cursor on it", "0", 0, "%", {"0", 1, 0, u, 1}},
    };
    RunCases(cases);
}

// The text goes in at EqaLen, not at the cursor, and goes in whole or not at all: 17 + 3
// characters just fit, 1 + 20 are refused with the error sound. Reaching twenty beeps once. A row
// whose equation is "0" and a slot past LastRow add nothing and make no sound, while "5-5" is
// recalled although its answer is 0.
TEST(RecallEqa, AppendsTheEquationShownInASlot) {
    const std::string& u = kUntouchedCaption;
    const LineCase cases[] = {
        {"into the empty line", "", 0, "E0", {"12+3", 4, 4, " 12+3=="}},
        {"into an emptied line the marker gives way",
         "0",
         kEmptied,
         "E0",
         {"12+3", 4, 4, " 12+3=="}},
        {"not evaluated", "3*", 2, "E2", {"3*(1+2)", 7, 7, " 3*(1+2)=="}},
        {"at the end wherever the cursor stood", "99", 0, "E0", {"9912+3", 6, 6, " 9912+3=="}},
        {"after a typed 0", "0", 0, "E4", {"0-5/2", 5, 5, " 0-5/2=="}},
        {"twenty characters fill the line and beep",
         "",
         0,
         "E3",
         {std::string(kFull), 20, 19, " 1+2+3+4+5+6+7+8+9+1#", 0, 1}},
        {"reaching twenty from a short line",
         "1+2+3+4+5+6+7+8+9",
         17,
         "E5",
         {"1+2+3+4+5+6+7+8+95-5", 20, 19, " 1+2+3+4+5+6+7+8+95-#", 0, 1}},
        {"an empty row gives nothing", "7", 1, "E1", {"7", 1, 1, u}},
        {"an empty slot gives nothing, leftovers or not", "7", 1, "E6", {"7", 1, 1, u}},
        {"refused past twenty characters", "1", 1, "E3", {"1", 1, 1, u, 1}},
        {"refused on a full line",
         std::string(kFull),
         19,
         "E0",
         {std::string(kFull), 20, 19, u, 1}},
    };
    RunTapeCases(cases);
}

// A7 asks for the total, the lower numbers for the answer in that slot. The text is appended as it
// stands, so "10" and -2.5 become "10-2.5". The room is checked as for equations: 15 characters
// and "170.5" make 20, 16 would make 21. An answer of 0 adds nothing, even from row 6, which has
// the equation "5-5".
TEST(RecallAns, AppendsTheAnswerOrTheTotalAsText) {
    const std::string& u = kUntouchedCaption;
    const LineCase cases[] = {
        {"an answer into the empty line", "", 0, "A0", {"15", 2, 2, " 15=="}},
        {"a negative answer brings its sign", "10", 2, "A4", {"10-2.5", 6, 6, " 10-2.5=="}},
        {"the total", "2*", 2, "A7", {"2*170.5", 7, 7, " 2*170.5=="}},
        {"after a typed 0 the cells and the text agree", "0", 0, "A2", {"03", 2, 2, " 03=="}},
        {"into an emptied line", "0", kEmptied, "A2", {"3", 1, 1, " 3=="}},
        {"at the end wherever the cursor stood", "1+1", 1, "A0", {"1+115", 5, 5, " 1+115=="}},
        {"the total filling the line beeps",
         "123456789012345",
         3,
         "A7",
         {"123456789012345170.5", 20, 19, " 123456789012345170.#", 0, 1}},
        {"refused past twenty characters",
         "1234567890123456",
         16,
         "A7",
         {"1234567890123456", 16, 16, u, 1}},
        {"an answer of 0 gives nothing", "7", 1, "A5", {"7", 1, 1, u}},
        {"an empty row gives nothing", "7", 1, "A1", {"7", 1, 1, u}},
        {"an empty slot gives nothing", "7", 1, "A6", {"7", 1, 1, u}},
    };
    RunTapeCases(cases);
}

// With LastRow at -1 no row is stored, so slot 0 is past the end as well and the leftover 5 must
// stay out. Both recalls are silent: having nothing to recall is not an error.
TEST(RecallAns, TotalOfAnEmptyTapeGivesNothing) {
    LineBench b;
    b.C.LastRow = -1;
    b.C.TopRow = 0;
    b.C.CurRow = 0;
    b.C.RowAns[0] = Units(5);  // a leftover of a cleared tape
    b.SetLine("", 0);
    b.Type("A7A0");
    b.Expect({"", 0, 0, kUntouchedCaption});
}

}  // namespace
}  // namespace tallimo::test

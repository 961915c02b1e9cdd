// The words a screen reader says: what is announced after each kind of input, and the names of
// the labels, over states that the real operations leave behind.
#include "announce/words.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tape/commit.h"
#include "tests/support/folder_fixture.h"
#include "tests/support/inputs.h"
#include "tests/support/tape_fixture.h"

namespace tallimo::tapetest {
namespace {

// A tape, inputs that bring it into shape unheard, and the one input whose words are checked.
struct Said {
    // Shown by SCOPED_TRACE, so that a mismatch in a table names its case.
    const char* Name;
    // The stored rows, each an equation and its answer in hundredths: {"5", 500} is a row that
    // reads 5 and answers 5.00.
    std::vector<Row> Start;
    // Counted from 0, while the words count from 1. A value equal to the number of stored rows
    // means the new row: Numbered(3) with Cur 3 is announced as row 4.
    int Cur;
    // Index of the row in the uppermost slot of the window. It matters to the inputs that scroll
    // or page, so it must keep Cur within the slots shown.
    int Top;
    // Typed text and named keys, sent in order. What they would have announced is dropped before
    // Input is sent.
    std::vector<std::string> Setup;
    std::string Input;
    // Compared whole, not searched for a part. An empty string means that the input must announce
    // nothing.
    const char* Want;
};

// A fresh folder for the data file, so that the save key can succeed.
class AnnouncementTest : public FolderTest {
  protected:
    // Runs the case and returns the words announced after its input.
    std::string Run(const Said& k, const std::string& data_path) {
        // A new calculator for each call, so that no case depends on the ones before it in its
        // table; the data file at data_path is all that can outlast a call.
        FakeCalc f;
        Calc& c = f.C;
        // Fixed here because the tax cases count on it: a total of 6.00 gives a tax row of 0.30.
        c.TaxRate = ".05";
        c.DataPath = data_path;
        BuildTape(c, k.Start, k.Cur, k.Top);
        // Puts the row at Cur into the line editor, so that inputs such as Back followed by 9 edit
        // the stored equation and turn row 3 of Numbered(3) into 9.
        ShowCurRow(c);
        SendInputs(c, k.Setup);
        // Forgets what the set-up inputs recorded. Without this the words could tell of a commit
        // or a move made during Setup instead of the one input under test.
        c.Did = {};
        SendInputs(c, {k.Input});
        return Announcement(c);
    }
};

// Covers entering, moving, inserting, removing and refused input outside subtotal mode. An answer
// comes before the row arrived at, and entering the new row says the answer and total without
// naming the next row.
TEST_F(AnnouncementTest, SaysTheAnswerTheTotalAndTheRowArrivedAt) {
    // Traced for "Up from an edited row": 3 becomes 9, the commit makes the total 1+2+9 = 12.00,
    // and then row 2 is reached. Paging goes by Top and not by Cur: Page down from Top 0 arrives
    // at index 7, which is row 8; Page up from Top 8 arrives at index 1, which is row 2, although
    // Cur was 10. In the Del case the first Del empties the line and the second removes the row,
    // so the former row 3 is announced as row 2.
    const Said cases[] = {
        {"Enter on the new row", {}, 0, 0, {"12+3"}, "Enter", "15.00, total 15.00"},
        {"= below a stored row", {{"1", 100}}, 1, 0, {"5*2"}, "=", "10.00, total 11.00"},
        {"Down from an unchanged row enters nothing: only the row arrived at",
         Numbered(3),
         0,
         0,
         {},
         "Down",
         "Row 2: 2 equals 2.00"},
        {"Dn onto the new row", Numbered(3), 2, 0, {}, "BtnDown", "Row 4: new row"},
        {"Enter at the foot of the window scrolls",
         Numbered(7),
         6,
         0,
         {},
         "Enter",
         "Row 8: new row"},
        {"Up moves only", Numbered(3), 2, 0, {}, "Up", "Row 2: 2 equals 2.00"},
        {"Up from an edited row enters it first",
         Numbered(3),
         2,
         0,
         {"Back", "9"},
         "Up",
         "9.00, total 12.00. Row 2: 2 equals 2.00"},
        {"Up button", Numbered(3), 1, 0, {}, "BtnUp", "Row 1: 1 equals 1.00"},
        {"Home", Numbered(9), 8, 2, {}, "Home", "Row 1: 1 equals 1.00"},
        {"End", Numbered(3), 0, 0, {}, "End", "Row 4: new row"},
        {"End button from the first row", Numbered(3), 0, 0, {}, "BtnHome", "Row 4: new row"},
        {"Page down", Numbered(20), 0, 0, {}, "PgDn", "Row 8: 8 equals 8.00"},
        {"Page up", Numbered(20), 10, 8, {}, "PgUp", "Row 2: 2 equals 2.00"},
        {"Enter on a stored empty row",
         {{"1", 100}, {"0", 0}, {"3", 300}},
         0,
         0,
         {},
         "Enter",
         "Row 2: empty row"},
        {"Enter on a changed row says its answer and the total",
         Numbered(3),
         0,
         0,
         {"Back", "4"},
         "Enter",
         "4.00, total 9.00. Row 2: 2 equals 2.00"},
        {"Ins opens an empty row", Numbered(3), 0, 0, {}, "Ins", "Row 2: empty row"},
        {"Del on an emptied line removes the row",
         Numbered(3),
         1,
         0,
         {"Del"},
         "Del",
         "Row 2 removed, total 4.00. Row 2: 3 equals 3.00"},
        {"Enter on the empty new row moves nowhere", Numbered(2), 2, 0, {}, "Enter", ""},
        {"a line ending in an operator",
         {},
         0,
         0,
         {"1+"},
         "Enter",
         "Not entered: the equation is incomplete"},
        {"a parenthesis without its pair",
         {},
         0,
         0,
         {"(2"},
         "Enter",
         "Not entered: the parentheses do not match"},
        {"a division by zero", {}, 0, 0, {"1/0"}, "Enter", "Not entered: division by zero"},
        {"a number with two points",
         {},
         0,
         0,
         {"1.2.3"},
         "Enter",
         "Not entered: a number cannot be read"},
        {"an answer out of range",
         {},
         0,
         0,
         {"999999*9999999"},
         "Enter",
         "Not entered: the amount is too large"},
        {"Enter on row 100", Numbered(100), 99, 93, {}, "Enter", "Tape full"},
        {"* at the start of the line", {}, 0, 0, {}, "*", "No operator here"},
        {"typing is echoed by the reader itself", {}, 0, 0, {"1"}, "+", ""},
        {"an unbound key", Numbered(2), 1, 0, {}, "q", ""},
        {"Left", {}, 0, 0, {"12+3"}, "Left", "Cursor on character 4, three"},
        {"Right to the end", {}, 0, 0, {"12", "Left"}, "Right", "Cursor at the end"},
        {"Right at the end wraps to the start",
         {},
         0,
         0,
         {"12"},
         "Right",
         "Cursor on character 1, one"},
    };
    for (const Said& k : cases) {
        SCOPED_TRACE(k.Name);
        // The data path can stay empty because no input in this table saves.
        EXPECT_EQ(Run(k, ""), k.Want);
    }
}

// The subtotal starts at the current row and grows with each row the cursor moves over, in either
// direction. A subtotal is said after the row arrived at, and leaving the mode brings the total
// back into the words.
TEST_F(AnnouncementTest, SaysTheSubtotalTheTaxRowClearingAndCopying) {
    // From row 3, T gives 3.00 and Up adds row 2 for 5.00. Tax after an edited row enters the 7
    // first: 1+7+3 = 11.00, the tax is 0.55 and the total said at the end is 11.55. BtnAc empties
    // the tape in the normal mode but merely leaves subtotal mode, hence "Tape empty" in one case
    // and "Total 6.00" in another. Copied amounts carry no trailing zeros, so 12.50 is said as
    // 12.5.
    const Said cases[] = {
        {"T on a stored row", Numbered(3), 1, 0, {}, "T", "Subtotal 2.00, row 2"},
        {"T on the new row starts at 0", Numbered(3), 3, 0, {}, "t", "Subtotal 0.00, row 4"},
        {"the word label enters the mode",
         Numbered(3),
         2,
         0,
         {},
         "TotalWin0",
         "Subtotal 3.00, row 3"},
        {"Up in the mode grows the run",
         Numbered(3),
         2,
         0,
         {"T"},
         "Up",
         "Row 2: 2 equals 2.00, subtotal 5.00"},
        {"Down in the mode",
         Numbered(3),
         0,
         0,
         {"T"},
         "Down",
         "Row 2: 2 equals 2.00, subtotal 3.00"},
        {"T again leaves the mode", Numbered(3), 2, 0, {"T", "Up"}, "T", "Total 6.00"},
        {"Clr in the mode leaves it", Numbered(3), 2, 0, {"T"}, "BtnAc", "Total 6.00"},
        {"a run out of range leaves the mode",
         kWide,
         1,
         0,
         {"T"},
         "Down",
         "Subtotal out of range. Total 900000000000.00"},
        {"X on the new row", Numbered(3), 3, 0, {}, "X", "Tax 0.30, total 6.30"},
        {"Tax after an edited row",
         Numbered(3),
         1,
         0,
         {"Back", "7"},
         "BtnTax",
         "7.00. Tax 0.55, total 11.55"},
        {"BtnAc", Numbered(3), 1, 0, {}, "BtnAc", "Tape empty"},
        {"Del of the last remaining row empties the tape",
         {{"5", 500}},
         0,
         0,
         {"Del"},
         "Del",
         "Row 1 removed, tape empty"},
        {"C copies the total", {{"12.5", 1250}}, 1, 0, {}, "C", "Copied 12.5"},
        {"c in the mode copies the subtotal", Numbered(3), 2, 0, {"T", "Up"}, "c", "Copied 5"},
    };
    for (const Said& k : cases) {
        SCOPED_TRACE(k.Name);
        EXPECT_EQ(Run(k, ""), k.Want);
    }
}

// Saving enters an edited line first, so the answer and total are heard even when the save itself
// then fails. On the unchanged new row there is nothing to enter and the result of the save stands
// alone.
TEST_F(AnnouncementTest, SaysWhetherTheTapeWasSaved) {
    const std::string good = dir_ + "/tallimo10.txt";
    // A folder where the data file should be: the save is refused.
    const std::string bad = dir_ + "/folder";
    // Must exist before the cases run, since the failing case depends on finding a folder at the
    // path of its data file.
    std::filesystem::create_directory(bad);
    // Pairs each case with its own data path, because here the outcome depends on the path as well
    // as on the input.
    struct {
        Said Case;
        std::string Path;
    } cases[] = {
        {{"F enters and saves", {}, 0, 0, {"12"}, "F", "12.00, total 12.00. Tape saved"}, good},
        {{"the button on the new row only saves", Numbered(2), 2, 0, {}, "BtnRec", "Tape saved"},
         good},
        {{"a failed save",
          {},
          0,
          0,
          {"12"},
          "F",
          "12.00, total 12.00. Tape not saved: "
          "the data file is not a plain file"},
         bad},
        {{"F in subtotal mode is refused", Numbered(2), 1, 0, {"T"}, "F", "Not in subtotal mode"},
         good},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Case.Name);
        EXPECT_EQ(Run(k.Case, k.Path), k.Case.Want);
    }
    // Checks the disk as well as the words: "Tape saved" has to have left a plain file behind.
    EXPECT_TRUE(std::filesystem::is_regular_file(good));
}

// Nothing is announced about a read-back, nor for the stop that ends it: the voice speaks.
TEST(Announcement, SilentAboutARead) {
    // Sets the recorded flags by hand instead of sending inputs, so that each combination can be
    // checked without playing any sound.
    FakeCalc f;
    BuildTape(f.C, Numbered(3), 0, 0);
    // Stays set through all three checks, so that the silence cannot come from a record with
    // nothing in it.
    f.C.Did.Arrived = true;
    f.C.Did.ReadBack = true;
    EXPECT_EQ(Announcement(f.C), "");
    // The second way to be silent: the record no longer mentions a read-back, but one is still
    // running.
    f.C.Did.ReadBack = false;
    f.C.Reading = kOn;
    EXPECT_EQ(Announcement(f.C), "");
    // A read-back that the sound device cut short says so.
    f.C.Reading = kOff;
    f.C.Did.ReadBack = true;
    // A refusal outranks the silence: ReadBack is set again, as in the first check, yet the reason
    // is announced, and without the row arrived at.
    f.C.Did.Refused = Refusal::NoSound;
    EXPECT_EQ(Announcement(f.C), "Read-back stopped: no sound device");
}

// A commit is said with its result first and in at most 40 characters, so that the next key
// does not cut off the total: the longest answer and total there are.
TEST_F(AnnouncementTest, ACommitStaysShort) {
    // The largest negative amount in range: one more hundredth would reach 10^12, which a commit
    // refuses. Its 16 characters also fit the 20 cells of the line.
    const Said longest = {"the longest amounts",
                          {},
                          0,
                          0,
                          {"-999999999999.99"},
                          "Enter",
                          "-999999999999.99, total -999999999999.99"};
    const std::string said = Run(longest, "");
    EXPECT_EQ(said, longest.Want);
    // Exactly at the limit: 16 characters for the answer, 8 for ", total " and 16 for the total
    // make 40. One more character in the wording would fail here.
    EXPECT_LE(said.size(), 40u);
}

// What a listener hears as the window opens: how much tape there is, and where typing goes.
TEST(StartWords, TellTheTapeAndTheRowInTheEditor) {
    // Covers the singular "1 row" against "3 rows", and a total of 15.00+30.00+3.33 = 48.33. A
    // stored "0" stands for an empty line, so it counts as a row but no equation follows "in the
    // editor".
    const struct {
        const char* Name;
        std::vector<Row> Start;
        const char* Want;
    } cases[] = {
        {"an empty tape", {}, "Tape empty; row 1 in the editor"},
        {"one row", {{"5", 500}}, "1 row, total 5.00; row 1 in the editor: 5"},
        {"a saved tape",
         {{"12+3", 1500}, {"30", 3000}, {"10/3", 333}},
         "3 rows, total 48.33; row 1 in the editor: 12+3"},
        {"an empty row first", {{"0", 0}, {"2", 200}}, "2 rows, total 2.00; row 1 in the editor"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        FakeCalc f;
        BuildTape(f.C, k.Start, 0, 0);
        // Loads the first row into the editor, which is the state the words describe; no input is
        // sent before they are asked for.
        ShowCurRow(f.C);
        EXPECT_EQ(StartWords(f.C), k.Want);
    }
}

// A state built by real operations, and the names some of its labels must carry.
struct Named {
    // The first five fields work as in Said. There is no single input to judge, because the names
    // depend on the state reached and not on the last key.
    const char* Name;
    std::vector<Row> Start;
    int Cur;
    int Top;
    std::vector<std::string> Setup;
    // Lists just the labels that matter to the case; the others go unchecked.
    std::vector<std::pair<std::string, std::string>> Want;  // label, name
};

// Looks up a name by the label's text, so that the tables can write "EqaWin3" for slot 3. The slot
// number counts from 0, unlike the row number inside the name.
std::string NameOf(const LabelNames& n, const std::string& label) {
    for (int s = 0; s < kSlots; ++s) {
        if (label == "EqaWin" + std::to_string(s)) return n.EqaWin[s];
        if (label == "AnsWin" + std::to_string(s)) return n.AnsWin[s];
    }
    if (label == "TotalWin") return n.TotalWin;
    if (label == "TotalWin0") return n.TotalWin0;
    // A misspelt label in a table fails the test instead of passing unnoticed. The failure is a
    // non-fatal one because a function that returns a value cannot use a fatal assertion; the
    // empty string returned then differs from every wanted name as well.
    ADD_FAILURE() << "no label " << label;
    return {};
}

TEST(NamesOf, ReadWhatTheLabelsShow) {
    // With 99 stored rows and Top 95, slot 3 holds row 99 and slot 4 the new row 100. The tape
    // ends there, so slots 5 and 6 have no row number to give.
    std::vector<Row> last_rows = Numbered(99);
    // In the subtotal case T on row 4 and Up to row 3 make a run of 4+3 = 7.00, and row 1, outside
    // it, is named without an answer. Two Lefts after "5*2" put the cursor on character 2, whose
    // sign the name spells out as "times". Twenty characters fill the line, so the cursor rests on
    // character 20 instead of "at the end".
    const Named cases[] = {
        {"an empty tape",
         {},
         0,
         0,
         {},
         {{"EqaWin0", "Row 1, editing: empty line"},
          {"AnsWin0", "Row 1 answer: empty"},
          {"EqaWin1", "Row 2: empty"},
          {"TotalWin", "Total 0.00"},
          {"TotalWin0", "Total"}}},
        {"rows count from 1 down the tape",
         Numbered(9),
         9,
         3,
         {},
         {{"EqaWin0", "Row 4: 4 equals 4.00"},
          {"AnsWin5", "Row 9 answer: 9.00"},
          {"EqaWin6", "Row 10, editing: empty line"},
          {"TotalWin", "Total 45.00"}}},
        {"the cursor mark hides a character that the name gives back",
         {},
         0,
         0,
         {"5*2", "Left", "Left"},
         {{"EqaWin0", "Row 1, editing: 5*2, cursor on character 2, times"}}},
        {"a stored row in the editor keeps its answer",
         Numbered(2),
         1,
         0,
         {},
         {{"EqaWin1", "Row 2, editing: 2, cursor at the end. Answer 2.00"},
          {"AnsWin1", "Row 2 answer: 2.00"}}},
        {"a full line with the cursor on its last cell",
         {},
         0,
         0,
         {"12345678901234567890"},
         {{"EqaWin0", "Row 1, editing: 12345678901234567890, cursor on character 20, zero"}}},
        {"parentheses and blanks",
         {},
         0,
         0,
         {"(2 )", "Left"},
         {{"EqaWin0", "Row 1, editing: (2 ), cursor on character 4, close parenthesis"}}},
        {"negative and large amounts",
         {{"-1234.56", -123456}, {"999999999999", 99999999999900}},
         2,
         0,
         {},
         {{"EqaWin0", "Row 1: -1234.56 equals -1234.56"},
          {"AnsWin1", "Row 2 answer: 999999999999.00"},
          {"TotalWin", "Total 999999998764.44"}}},
        {"subtotal mode hides the answers outside its run",
         Numbered(5),
         3,
         0,
         {"T", "Up"},
         {{"EqaWin0", "Row 1: 1"},
          {"AnsWin0", "Row 1 answer: empty"},
          {"AnsWin3", "Row 4 answer: 4.00"},
          {"EqaWin2", "Row 3, editing: 3, cursor at the end. Answer 3.00"},
          {"TotalWin", "Subtotal 7.00"},
          {"TotalWin0", "Subtotal"}}},
        {"a run out of range",
         kWide,
         1,
         0,
         {"T", "Down"},
         {{"TotalWin", "Total 900000000000.00"}, {"TotalWin0", "Total, subtotal out of range"}}},
        {"slots past the end of the tape",
         last_rows,
         99,
         95,
         {},
         {{"EqaWin3", "Row 99: 99 equals 99.00"},
          {"EqaWin4", "Row 100, editing: empty line"},
          {"EqaWin5", "Past the end of the tape: empty"},
          {"AnsWin6", "Past the end of the tape answer: empty"}}},
    };
    for (const Named& k : cases) {
        SCOPED_TRACE(k.Name);
        FakeCalc f;
        BuildTape(f.C, k.Start, k.Cur, k.Top);
        ShowCurRow(f.C);
        SendInputs(f.C, k.Setup);
        // Taken once, after all the inputs, so that every label of a case is checked against the
        // same state.
        const LabelNames names = NamesOf(f.C);
        // The label is added to the message because one case checks several, and the trace gives
        // no more than the case's name.
        for (const auto& [label, want] : k.Want) EXPECT_EQ(NameOf(names, label), want) << label;
    }
}

}  // namespace
}  // namespace tallimo::tapetest

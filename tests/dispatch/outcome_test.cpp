// What each input tells it did: the outcome record written by the operations, through the
// window's inputs (keys, buttons, label releases and the Ctrl commands), with the reasons of
// refusals, and undo and redo naming the change they took back.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "announce/words.h"
#include "dispatch/dispatch.h"
#include "store/format.h"
#include "tests/support/fake_ports.h"
#include "tests/support/scratch_folder.h"

namespace tallimo {
namespace {

// Drives a calculator through its window inputs and compares what the last input left behind with
// literal text. An Input is a function held back until Run starts a fresh calculator and sends it
// the setup steps and then the last one; Told then flattens the outcome record into one line, and
// Announcement gives the words for it. The record describes the latest input alone, so nothing of
// the setup shows in the wanted text. The tests on pasting, tax rates and notes start their own
// calculators and also look at the rows, the rate and the notes directly.
std::string Cents(Amount a) {
    std::ostringstream out;
    // With 10000 counts to the unit this divides by 100, so 15.00, a count of 150000, prints as
    // 1500. Integer division drops anything below a hundredth.
    out << a.Count / (kAmountScale / 100);
    return out.str();
}

// The record in a line of text, field by field, so that a failure shows all of it.
std::string Told(const Outcome& d) {
    std::ostringstream out;
    // Rows are stored from 0 and printed from 1. An entry on row 0 that goes from nothing to 15.00
    // reads "row 1 appended 0->1500; ".
    const auto entry = [&](const char* what, const Entered& e) {
        out << what << ' ' << e.Row + 1 << (e.Appended ? " appended " : " replaced ")
            << Cents(e.Before) << "->" << Cents(e.After) << "; ";
    };
    // The pieces come out in this fixed order, whatever order the operation wrote them in, and the
    // wanted texts depend on it: moving a field here changes them.
    if (d.Refused != Refusal::None) out << "refused: " << RefusalWords(d.Refused) << "; ";
    if (d.Row) entry("row", *d.Row);
    if (d.Tax) entry("tax", *d.Tax);
    if (d.Removed) out << "removed " << *d.Removed + 1 << "; ";
    if (d.Inserted) out << "inserted " << *d.Inserted + 1 << "; ";
    if (d.Emptied) out << "emptied; ";
    if (d.Arrived) out << "arrived; ";
    if (d.CursorMoved) out << "cursor; ";
    // Indexed by the enumerator's value, so the texts must stand in the order of the enum; the
    // empty first one is for an input that left subtotal mode alone.
    const char* sub[] = {"", "sub entered; ", "sub moved; ", "sub left; ", "sub out of range; "};
    out << sub[static_cast<int>(d.Sub)];
    if (d.ReadBack) out << "read; ";
    if (d.Copied) out << "copied " << *d.Copied << "; ";
    // SaveFailed is looked at only after a try, so an input that saves nothing prints neither
    // word.
    if (d.SaveTried) out << (d.SaveFailed ? "not saved; " : "saved; ");
    if (d.Undo) {
        // Also in the order of its enum: a kind added there needs its word at the same place here,
        // or the index names the wrong change or runs past the end.
        const char* what[] = {"none", "replaced", "removed", "inserted",
                              "tax",  "emptied",  "paste",   "note"};
        // The row is printed for every kind, even where the change was to the whole tape: undoing
        // Clr reads "undone emptied 1".
        out << (d.Undo->Redo ? "redone " : "undone ") << what[static_cast<int>(d.Undo->What)] << ' '
            << d.Undo->Row + 1 << "; ";
    }
    std::string text = out.str();
    // Each piece ends in "; " and the last one is cut off. An empty record must skip this, because
    // size() - 2 is unsigned and would wrap to a huge length.
    if (text.size() >= 2) text.resize(text.size() - 2);
    return text;
}

using Input = std::function<void(Inputs&)>;

// Typed text, one character at a time, "\r" for Enter.
Input Type(std::string text) {
    // The text is captured by value because the function runs long after Type has returned. The
    // cast keeps bytes above 127 from reaching KeyPress as negative numbers.
    return [text](Inputs& in) {
        for (char ch : text) in.KeyPress(static_cast<unsigned char>(ch));
    };
}
// For keys that go in by code, such as the arrows, Home, Ins and Del; characters go through Type
// and KeyPress instead.
Input Down(int code) {
    return [code](Inputs& in) { in.KeyDown(code); };
}
Input Press(Button b, int index = 0) {
    return [b, index](Inputs& in) { in.Click(b, index); };
}
Input Release(Label l, int slot = 0) {
    return [l, slot](Inputs& in) { in.MouseUp(l, slot); };
}
Input Ctrl(Command cmd) {
    return [cmd](Inputs& in) { in.Run(cmd); };
}

// A Last of several characters is several inputs, and the record is that of the final one: for
// "12+3\r" it is what Enter did. With Said left out, the announcement is not compared.
struct Case {
    const char* Name;
    std::vector<Input> Setup;  // from an empty tape
    Input Last;
    const char* Want;            // the record the last input wrote
    const char* Said = nullptr;  // and, when given, the words announced for it
};

// A calculator started on an empty tape in a folder, driven through the window's inputs.
struct Started {
    explicit Started(const ScratchFolder& folder) { In.StartUp(folder.Path(), folder.Path()); }
    // Members are built in the order they are declared, and Io, C and In each feed the next, so
    // the order matters. The constructor's body runs after them and can use In.
    FakePorts Io;
    Calc C{Io};
    Inputs In{C};
};

class OutcomeTest : public ::testing::Test {
  protected:
    // Returns the record as text and hands the announced words back through said. Both are taken
    // while the calculator still exists, since it ends with this call.
    std::string Run(const Case& k, std::string* said) {
        Started s(folder_);
        Calc& c = s.C;
        Inputs& in = s.In;
        for (const Input& step : k.Setup) step(in);
        k.Last(in);
        *said = Announcement(c);
        return Told(c.Did);
    }
    // Taking the array by reference lets the compiler work out N, so a table can grow without a
    // count to keep in step.
    template <std::size_t N>
    void Expect(const Case (&cases)[N]) {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.Name);
            std::string said;
            // Run also fills said, so this comparison has to come before the one on the words.
            EXPECT_EQ(Run(k, &said), k.Want);
            if (k.Said) {
                EXPECT_EQ(said, k.Said);
            }
        }
    }
    // The test framework makes a new fixture, and so a new folder, for each test, but the cases of
    // one table share it. A case that saves leaves a data file that the next calculator loads, so
    // cases that need an empty tape belong before it.
    ScratchFolder folder_;
};

// Leaves the cursor on the empty new row, row 4.
const std::string kThree = "1\r2\r3\r";  // rows 1, 2, 3: total 6

// The tax cases use the rate .05: a total of 6.00 gives a row of 0.30, written 0->30, and with the
// typed 4 entered first the total is 10.00 and the tax 0->50. The first Del empties the line "1"
// and the second enters that as 0 before removing the row, so one record holds both "replaced
// 100->0" and "removed 1".
TEST_F(OutcomeTest, EveryKindOfInputTellsWhatItDid) {
    const Case cases[] = {
        {"Enter on the new row",
         {},
         Type("12+3\r"),
         "row 1 appended 0->1500; arrived",
         "15.00, total 15.00"},
        {"Up after changing a row",
         {Type(kThree), Down(vk::Up), Type("\b9")},
         Down(vk::Up),
         "row 3 replaced 300->900; arrived"},
        {"Enter on an unchanged row only moves",
         {Type(kThree), Down(vk::Home)},
         Type("\r"),
         "arrived"},
        {"Home", {Type(kThree)}, Down(vk::Home), "arrived"},
        {"Ins on a stored row",
         {Type(kThree), Down(vk::Home)},
         Down(vk::Insert),
         "inserted 2; arrived"},
        {"Del twice removes the row",
         {Type(kThree), Down(vk::Home), Down(vk::Delete)},
         Press(Button::Del),
         "row 1 replaced 100->0; removed 1; arrived"},
        {"Clr empties the tape", {Type(kThree)}, Press(Button::Ac), "emptied", "Tape empty"},
        {"X adds the tax row", {Type(kThree)}, Type("x"), "tax 4 appended 0->30; arrived"},
        {"the Tax button after a typed line",
         {Type(kThree), Type("4")},
         Press(Button::Tax),
         "row 4 appended 0->400; tax 5 appended 0->50; arrived"},
        {"T enters subtotal mode",
         {Type(kThree), Down(vk::Up)},
         Type("T"),
         "sub entered",
         "Subtotal 3.00, row 3"},
        {"Up in subtotal mode",
         {Type(kThree), Down(vk::Up), Type("T")},
         Down(vk::Up),
         "arrived; sub moved"},
        {"the word label leaves the mode",
         {Type(kThree), Down(vk::Up), Type("T")},
         Release(Label::TotalWin0),
         "sub left"},
        {"Left moves the cursor", {Type("12")}, Down(vk::Left), "cursor"},
        {"a recalled answer", {Type(kThree)}, Release(Label::AnsWin, 1), ""},
        {"C copies the total", {Type(kThree)}, Type("C"), "copied 6"},
        {"Ctrl+C copies the row",
         {Type(kThree), Down(vk::Home)},
         Ctrl(Command::CopyRow),
         "copied 1 = 1"},
        {"F saves",
         {Type("5")},
         Type("F"),
         "row 1 appended 0->500; arrived; saved",
         "5.00, total 5.00. Tape saved"},
        {"the F button on the new row", {Type(kThree)}, Press(Button::Rec), "saved"},
        {"S reads the tape", {Type(kThree)}, Type("S"), "read"},
    };
    Expect(cases);
}

// Rows appended with Enter are no undo steps, so Ctrl+Z after three of them finds nothing. In the
// case with T, Clr merely leaves the mode and empties nothing, so there is again nothing to take
// back.
TEST_F(OutcomeTest, ARefusalTellsItsReason) {
    const Case cases[] = {
        {"an incomplete line",
         {Type("12+")},
         Type("\r"),
         "refused: not entered: the equation is incomplete",
         "Not entered: the equation is incomplete"},
        {"an open group",
         {Type("(2")},
         Type("\r"),
         "refused: not entered: the parentheses do not match"},
        {"a division by zero", {Type("1/0")}, Type("="), "refused: not entered: division by zero"},
        {"* on an empty first row", {}, Type("*"), "refused: no operator here"},
        {"% on an empty line", {}, Type("%"), "refused: no operator here"},
        {"Enter on row 100",
         {[](Inputs& in) {
             // Stores 99 rows, so that the "1" typed next stands on row 100, which Enter refuses
             // to store.
             for (int r = 0; r < 99; ++r) Type("1\r")(in);
             Type("1")(in);
         }},
         Type("\r"),
         "refused: tape full",
         "Tape full"},
        {"F in subtotal mode",
         {Type(kThree), Down(vk::Up), Type("T")},
         Type("F"),
         "refused: not in subtotal mode"},
        {"Ctrl+Z with nothing to undo",
         {Type(kThree)},
         Ctrl(Command::Undo),
         "refused: nothing to undo",
         "Nothing to undo"},
        {"Ctrl+Y with nothing to redo", {}, Ctrl(Command::Redo), "refused: nothing to redo"},
        {"Ctrl+Z in subtotal mode",
         {Type(kThree), Down(vk::Up), Type("T"), Press(Button::Ac)},
         Ctrl(Command::Undo),
         "refused: nothing to undo"},
        {"Ctrl+C on the new row",
         {Type(kThree)},
         Ctrl(Command::CopyRow),
         "refused: nothing to copy: the new row is empty"},
    };
    Expect(cases);
}

// The words give the total and the current row after the step: undoing the tax row goes back from
// 6.30 to 6.00, and redoing it ends on the new row 5. Deleting a row with two Dels changes it to 0
// and then removes it, yet one undo brings back "1 equals 1.00".
TEST_F(OutcomeTest, UndoAndRedoNameTheChangeTheyTookBack) {
    const Case cases[] = {
        {"undo after Clr",
         {Type(kThree), Press(Button::Ac)},
         Ctrl(Command::Undo),
         "undone emptied 1",
         "Undone: tape emptied, total 6.00. Row 4: new row"},
        {"undo after a removal",
         {Type(kThree), Down(vk::Home), Down(vk::Delete), Down(vk::Delete)},
         Ctrl(Command::Undo),
         "undone removed 1",
         "Undone: row 1 removed, total 6.00. Row 1: 1 equals 1.00"},
        {"undo after a tax row",
         {Type(kThree), Type("X")},
         Ctrl(Command::Undo),
         "undone tax 4",
         "Undone: tax row 4, total 6.00. Row 4: new row"},
        {"redo of the tax row",
         {Type(kThree), Type("X"), Ctrl(Command::Undo)},
         Ctrl(Command::Redo),
         "redone tax 4",
         "Redone: tax row 4, total 6.30. Row 5: new row"},
        {"undo of a replaced row",
         {Type(kThree), Down(vk::Home), Type("\b7\r")},
         Ctrl(Command::Undo),
         "undone replaced 1",
         "Undone: row 1 changed, total 6.00. Row 1: 1 equals 1.00"},
    };
    Expect(cases);
}

// Pasting: one line into the edited line, several as rows from the new row on, all or none,
// one undo step; and what each paste tells.
TEST_F(OutcomeTest, APasteEntersAllItsLinesOrNone) {
    // In "1,234.50" the comma is dropped, while "3,50" becomes 3.50. The column gives 5 + 12.99 +
    // 3.50 - 1.00 = 20.49, and the line end after its last amount adds no row. A line typed
    // beforehand becomes a row but is not counted as pasted, and one bad line keeps out the good
    // ones before it.
    const struct {
        const char* Name;
        std::string Before;  // typed first, "\r" for Enter
        std::string Pasted;
        std::vector<std::string> Rows;  // the tape afterwards
        std::string Line;               // the edited line afterwards
        const char* Said;
    } cases[] = {
        {"one line goes into the line", "1\r2+", "1,234.50", {"1"}, "2+1234.50", ""},
        {"a column from the new row on",
         "5\r",
         "12.99\n\xE2\x82\xAC 3,50\n-1.00\n",
         {"5", "12.99", "3.50", "-1.00"},
         "",
         "3 rows pasted, total 20.49"},
        {"a typed line is entered first",
         "5",
         "1\n2",
         {"5", "1", "2"},
         "",
         "2 rows pasted, total 8.00"},
        {"a spreadsheet's rows",
         "",
         "milk\t2.50\nbread\t1.20",
         {},
         "",
         "Not pasted: line 1, not an amount or an equation"},
        {"a bad line in the column enters nothing",
         "7\r",
         "1\n2+\n3",
         {"7"},
         "",
         "Not pasted: line 2, not entered: the equation is incomplete"},
        {"a line longer than 20 characters",
         "",
         "1\n123456789012345678901",
         {},
         "",
         "Not pasted: line 2, line full"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        Started s(folder_);
        Calc& c = s.C;
        Inputs& in = s.In;
        Type(k.Before)(in);
        in.Paste(k.Pasted, '.');
        std::vector<std::string> rows;
        // On an empty tape LastRow is -1, so the loop adds nothing and rows matches an empty list.
        for (int r = 0; r <= c.LastRow; ++r) rows.push_back(c.RowEqa[r]);
        EXPECT_EQ(rows, k.Rows);
        // Only the first EqaLen cells belong to the line, so the string is built from that length.
        EXPECT_EQ(std::string(c.EqaChr.data(), c.EqaLen), k.Line);
        EXPECT_EQ(Announcement(c), k.Said);
    }
}

// Ctrl+T's rate: taken when the data file's rate line can hold it, the next tax row using it
// and the next save writing it; refused otherwise, the rate in use unchanged.
TEST_F(OutcomeTest, ATaxRateIsTakenWhenTheDataFileCanHoldIt) {
    // The rate is typed in percent and kept as the text of a fraction: 7.5 becomes .075. The
    // fraction of 33.333333 is cut to seven digits, .3333333, so the file gets 33.33333. A refused
    // rate leaves .05 in use, which is written as 5. Without a TaxRow the X step is skipped.
    const struct {
        const char* Typed;
        const char* Rate;    // TaxRate afterwards (nullptr: refused, still ".05")
        const char* Line;    // line 1 of the data file written back
        const char* TaxRow;  // the tax row's equation on a total of 10
    } cases[] = {
        {"7.5", ".075", "7.5", "10*.075"},
        {"8", ".08", "8", "10*.08"},
        {" 12.5 ", ".125", "12.5", "10*.125"},
        {"100", "1", "100", "10*1"},
        {"0", "0", "0", nullptr},  // a tax of 0 adds a row of 0
        {"-5", "-0.05", "-5", "10*-0.05"},
        {"33.333333", ".3333333", "33.33333", "10*.3333333"},
        {"", nullptr, "5", nullptr},
        {"abc", nullptr, "5", nullptr},
        {"7,5", nullptr, "5", nullptr},  // the window turns a decimal comma into a point first
        {"5%", nullptr, "5", nullptr},
        {"1e3", nullptr, "5", nullptr},
        {"1000000000000", nullptr, "5", nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Typed);
        Started s(folder_);
        Calc& c = s.C;
        Inputs& in = s.In;
        // Gives the tax row a total of 10 to work on; as this is row 0, the tax row lands in
        // RowEqa[1].
        Type("10\r")(in);
        in.SetRate(k.Typed);
        EXPECT_EQ(c.TaxRate, k.Rate ? k.Rate : ".05");
        // A rate that is taken leaves the record empty, so its success shows in the announcement
        // alone.
        EXPECT_EQ(Told(c.Did), k.Rate ? "" : "refused: not a tax rate: give it in percent, as 7.5");
        if (k.Rate) {
            EXPECT_EQ(Announcement(c), std::string("Tax rate ") + k.Line + " %");
        }
        const std::optional<std::string> bytes = TapeBytes(c);
        ASSERT_TRUE(bytes);
        // The rate is the first line of the file, and lines end in a carriage return, so this cuts
        // out just that line.
        EXPECT_EQ(bytes->substr(0, bytes->find('\r')), k.Line);
        if (k.TaxRow) {
            Type("X")(in);
            EXPECT_EQ(c.RowEqa[1], k.TaxRow);
        }
    }
}

// A note stays with its row through every change of the tape, and undo and redo bring the
// notes back with the rows.
TEST_F(OutcomeTest, NotesMoveWithTheirRows) {
    // Lists each row as equation:note, then looks through the unused rows up to kTapeRows. A note
    // left there after a removal would turn up on a later row, and here it makes the text differ.
    const auto notes = [](const Calc& c) {
        std::string all;
        for (int r = 0; r <= c.LastRow; ++r) all += c.RowEqa[r] + ":" + c.RowNote[r] + " ";
        for (int r = c.LastRow + 1; r < kTapeRows; ++r) {
            if (!c.RowNote[r].empty()) all += "(past the tape: " + c.RowNote[r] + ")";
        }
        return all;
    };
    // Holding the bare pointer is enough because the notes passed in are literals, which last as
    // long as the program.
    const auto note = [](const char* text) { return [text](Inputs& in) { in.SetNote(text); }; };
    // An inserted row shows as "0:" with no note, and a tax row also starts without one. Blanks at
    // the ends of a note are cut and a tab inside becomes a blank, so a note of blanks alone is
    // empty and removes the old one.
    const struct {
        const char* Name;
        std::vector<Input> Steps;  // after rows 1, 2, 3 with notes a, b, c
        const char* Want;
    } cases[] = {
        {"as noted", {}, "1:a 2:b 3:c "},
        {"Ins below row 1", {Down(vk::Home), Down(vk::Insert)}, "1:a 0: 2:b 3:c "},
        {"Del of row 2",
         {Down(vk::Home), Down(vk::Down), Down(vk::Delete), Down(vk::Delete)},
         "1:a 3:c "},
        {"Del of the last row leaves no note behind",
         {Down(vk::Up), Down(vk::Delete), Down(vk::Delete)},
         "1:a 2:b "},
        {"Clr", {Press(Button::Ac)}, ""},
        {"Clr, then undo", {Press(Button::Ac), Ctrl(Command::Undo)}, "1:a 2:b 3:c "},
        {"Del, undo, redo",
         {Down(vk::Home), Down(vk::Delete), Down(vk::Delete), Ctrl(Command::Undo),
          Ctrl(Command::Redo)},
         "2:b 3:c "},
        {"a changed row keeps its note", {Down(vk::Up), Type("\b9\r")}, "1:a 2:b 9:c "},
        {"an empty note removes it", {Down(vk::Home), note("  ")}, "1: 2:b 3:c "},
        {"undo takes a note back",
         {Down(vk::Home), note("z"), Ctrl(Command::Undo)},
         "1:a 2:b 3:c "},
        {"blanks and line ends", {Down(vk::Home), note(" x\ty\n ")}, "1:x y 2:b 3:c "},
        {"a tax row has none", {Type("X")}, "1:a 2:b 3:c 6*.05: "},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        Started s(folder_);
        Calc& c = s.C;
        Inputs& in = s.In;
        // The new row cannot take a note, so each row is entered first, gone back to with Up,
        // noted, and left again with Down.
        for (const char* row : {"1", "2", "3"}) {
            Type(row)(in);
            Type("\r")(in);
            Down(vk::Up)(in);
            // Row "1" gets 'a' + 0, row "3" gets 'a' + 2 = 'c'.
            in.SetNote(std::string(1, static_cast<char>('a' + (row[0] - '1'))));
            Down(vk::Down)(in);
        }
        for (const Input& step : k.Steps) step(in);
        EXPECT_EQ(notes(c), k.Want);
    }
}

TEST_F(OutcomeTest, ANoteIsSaidAndRefusedWhereItCannotBe) {
    Started s(folder_);
    Calc& c = s.C;
    Inputs& in = s.In;
    in.SetNote("milk");
    EXPECT_EQ(Announcement(c), "No note on the new row: enter it first");
    // F enters the typed line as well as saving, so the tape has one row, nothing is unsaved, and
    // the cursor is on the new row below.
    Type("12.99F")(in);
    EXPECT_FALSE(in.Unsaved());
    Down(vk::Up)(in);
    in.SetNote("milk \xE2\x82\xAC");
    EXPECT_EQ(Announcement(c), "Note on Row 1: milk \xE2\x82\xAC");
    EXPECT_TRUE(in.Unsaved());
    in.SetNote(std::string(61, 'x'));
    EXPECT_EQ(Told(c.Did), "refused: the note is longer than 60 characters");
    // Sixty is the last length taken; the refusals before and after it must leave the stored note
    // as it was.
    in.SetNote(std::string(60, 'x'));
    EXPECT_EQ(c.RowNote[0], std::string(60, 'x'));
    // The byte FF cannot occur in UTF-8 text, and the note keeps its earlier value.
    in.SetNote("\xFF");
    EXPECT_EQ(c.RowNote[0], std::string(60, 'x'));
    // Leaving the row and coming back makes the arrival the latest input, so that its words, with
    // the note at the end, are announced.
    Down(vk::Down)(in);
    Down(vk::Up)(in);
    EXPECT_EQ(Announcement(c), "Row 1: 12.99 equals 12.99. Note: " + std::string(60, 'x'));
}

TEST_F(OutcomeTest, APasteIsOneUndoStepAndKnowsTheTapeEnds) {
    Started s(folder_);
    Calc& c = s.C;
    Inputs& in = s.In;
    Type("1\r")(in);
    in.Paste("2\n3\n4", '.');
    ASSERT_EQ(c.LastRow, 3);
    in.Run(Command::Undo);
    EXPECT_EQ(c.LastRow, 0);
    // The number is the first pasted row: row 1 was there before, so the paste began at row 2.
    EXPECT_EQ(Told(c.Did), "undone paste 2");
    in.Run(Command::Redo);
    EXPECT_EQ(c.LastRow, 3);
    // Rows past the tape's end: nothing is entered.
    std::string column;
    for (int i = 0; i < 97; ++i) column += "1\n";
    in.Paste(column, '.');
    EXPECT_EQ(c.LastRow, 3);
    EXPECT_EQ(Announcement(c), "Not pasted: line 96, tape full");
    // Refused in subtotal mode.
    Type("T")(in);
    in.Paste("5", '.');
    EXPECT_EQ(Told(c.Did), "refused: not in subtotal mode");
}

}  // namespace
}  // namespace tallimo

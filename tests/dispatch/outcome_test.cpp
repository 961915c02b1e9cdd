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
#include "tests/support/fake_ports.h"
#include "tests/support/scratch_folder.h"

namespace tallimo {
namespace {

std::string Cents(Amount a) {
    std::ostringstream out;
    out << a.Count / (kAmountScale / 100);
    return out.str();
}

// The record in a line of text, field by field, so that a failure shows all of it.
std::string Told(const Outcome& d) {
    std::ostringstream out;
    const auto entry = [&](const char* what, const Entered& e) {
        out << what << ' ' << e.Row + 1 << (e.Appended ? " appended " : " replaced ")
            << Cents(e.Before) << "->" << Cents(e.After) << "; ";
    };
    if (d.Refused != Refusal::None) out << "refused: " << RefusalWords(d.Refused) << "; ";
    if (d.Row) entry("row", *d.Row);
    if (d.Tax) entry("tax", *d.Tax);
    if (d.Removed) out << "removed " << *d.Removed + 1 << "; ";
    if (d.Inserted) out << "inserted " << *d.Inserted + 1 << "; ";
    if (d.Emptied) out << "emptied; ";
    if (d.Arrived) out << "arrived; ";
    if (d.CursorMoved) out << "cursor; ";
    const char* sub[] = {"", "sub entered; ", "sub moved; ", "sub left; ", "sub out of range; "};
    out << sub[static_cast<int>(d.Sub)];
    if (d.ReadBack) out << "read; ";
    if (d.Copied) out << "copied " << *d.Copied << "; ";
    if (d.SaveTried) out << (d.SaveFailed ? "not saved; " : "saved; ");
    if (d.Undo) {
        const char* what[] = {"none", "replaced", "removed", "inserted", "tax", "emptied"};
        out << (d.Undo->Redo ? "redone " : "undone ") << what[static_cast<int>(d.Undo->What)] << ' '
            << d.Undo->Row + 1 << "; ";
    }
    std::string text = out.str();
    if (text.size() >= 2) text.resize(text.size() - 2);
    return text;
}

using Input = std::function<void(Inputs&)>;

// Typed text, one character at a time, "\r" for Enter.
Input Type(std::string text) {
    return [text](Inputs& in) {
        for (char ch : text) in.KeyPress(static_cast<unsigned char>(ch));
    };
}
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

struct Case {
    const char* Name;
    std::vector<Input> Setup;  // from an empty tape
    Input Last;
    const char* Want;            // the record the last input wrote
    const char* Said = nullptr;  // and, when given, the words announced for it
};

class OutcomeTest : public ::testing::Test {
  protected:
    std::string Run(const Case& k, std::string* said) {
        FakePorts io;
        Calc c(io);
        Inputs in(c);
        in.StartUp(folder_.Path(), folder_.Path());
        for (const Input& step : k.Setup) step(in);
        k.Last(in);
        *said = Announcement(c);
        return Told(c.Did);
    }
    template <std::size_t N>
    void Expect(const Case (&cases)[N]) {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.Name);
            std::string said;
            EXPECT_EQ(Run(k, &said), k.Want);
            if (k.Said) EXPECT_EQ(said, k.Said);
        }
    }
    ScratchFolder folder_;
};

const std::string kThree = "1\r2\r3\r";  // rows 1, 2, 3: total 6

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

}  // namespace
}  // namespace tallimo

// The words a screen reader says for the calculator: the names of the sixteen labels, and what
// is announced after an input, both computed from the state record.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/state.h"

namespace tallimo {

// What a screen reader says for one character of the line or of a button's caption: "Seven",
// "Plus", "Open parenthesis".
const char* CharacterWord(char ch);

// The names of the sixteen labels, one for each caption of Labels.
struct LabelNames {
    std::array<std::string, kSlots> EqaWin;
    std::array<std::string, kSlots> AnsWin;
    std::string TotalWin;
    std::string TotalWin0;

    friend bool operator==(const LabelNames&, const LabelNames&) = default;
};

// What each label shows, in words and with rows counted from 1:
//   EqaWin  "Row 3: 12+3 equals 15.00", "Row 2, editing: 5*2, cursor on character 3, two",
//           "Row 1, editing: empty line", "Row 4: empty", "Past the end of the tape: empty"
//   AnsWin  "Row 3 answer: 15.00", "Row 4 answer: empty"
//   TotalWin  "Total 25.00" or "Subtotal 6.50";  TotalWin0  "Total", "Subtotal" or
//   "Total, subtotal out of range"
LabelNames NamesOf(const Calc& c);

// What a listener hears when the window opens with a tape: its rows, its total and what the
// editor holds: "3 rows, total 48.33; row 1 in the editor: 12+3", "Tape empty; row 1 in the
// editor".
std::string StartWords(const Calc& c);
// When loading found notes it could not read: ". Some notes could not be read; the next save
// keeps them in tallimo10.notes.unreadable.txt"; else "".
std::string NotesWords(const Calc& c);

// Why an input was refused, in a few words: "the equation is incomplete", "tape full".
std::string RefusalWords(Refusal why);

// The words announced after an input, from what it did (c.Did) and the record it left, or ""
// when there is nothing to say (typing, which the reader echoes itself, or nothing changed):
//   a row entered     "15.00, total 15.00" (and the row arrived at when it holds something)
//   a move            "Row 5: 12+3 equals 15.00", "Row 6: new row"
//   subtotal mode     "Subtotal 6.50, rows 2 to 3", then "Row 4: 2 equals 2.00, subtotal
//                     8.50", and on leaving "Total 24.00"
//   the tax row       "Tax 1.20, total 25.20"
//   Clr               "Tape empty"
//   C                 "Copied 25.2"
//   F                 "... Tape saved" or "Tape not saved: the folder is read-only"
//   Left, Right       "Cursor on character 2, plus" or "Cursor at the end"
//   undo, redo        "Undone: tape emptied, total 132.30. Row 1: 12+3 equals 15.00"
//   a refusal         "Not entered: the equation is incomplete", "Nothing to undo"
// Nothing is announced about a read-back: the voice is speaking.
std::string Announcement(const Calc& c);

}  // namespace tallimo

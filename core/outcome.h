// What one input did, written by the operations where it happens: the window, the words a
// screen reader says, undo and the command line read it and work nothing out afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/amount.h"

namespace tallimo {

// Why an input was refused (the error sample played).
enum class Refusal : std::uint8_t {
    None,
    Incomplete,      // the line ends in an operator, or an operator stands where none may
    Unbalanced,      // a parenthesis without its pair, or a group inside a group
    Malformed,       // an operand that cannot be read: two points in a number, more points
                     // than digits, an operator where a number must begin, a number after ")"
    DivideByZero,    // a division by zero
    OutOfRange,      // the answer or the total would reach 10^12
    TapeFull,        // no row below row 100, no room for another row
    LineFull,        // the line would pass 20 characters
    OperatorHere,    // "*" or "/" at the start of the line or after an operator, "%" not after a
                     // number at the end of the line
    TaxLineTooLong,  // the tax row's equation would pass 20 characters
    SubtotalOutOfRange,  // the subtotal would reach 10^12; the mode was left
    SubtotalMode,        // not while subtotal mode is on
    NothingToUndo,
    NothingToRedo,
    NothingToCopy,  // the new row holds nothing yet
    NoSound,        // the sound device took no sample: the read-back ended
    NotSaved,       // the save failed; Outcome::SaveFailed says where and why
    NotPrinted,     // the printer refused the pages
    NotAnAmount,    // a pasted line is neither an amount nor an equation
    NotARate,       // a tax rate the data file's rate line cannot hold
    NothingToNote,  // a note needs a stored row
    NoteTooLong,    // a note of more than 60 characters
};

// The steps of a save, each of which can fail.
enum class SaveStep : std::uint8_t {
    Tape,      // the record does not make a tape the data file can hold
    Place,     // the path leads neither to a plain file nor to nothing
    ReadOnly,  // the data file is read-only
    Lock,      // taking the lock of saves
    Busy,      // another window's save of the same folder held the lock too long
    Read,      // reading the file that is there
    Keep,      // keeping the previous tape or a damaged file
    Write,     // writing the new tape into its temporary file
    Replace,   // putting the temporary file in the data file's place
};

// Where a save stopped, and the system's reason (an errno value, or 0 when there is none).
struct SaveFailure {
    SaveStep Step = SaveStep::Write;
    int Error = 0;
    bool Notes = false;  // the step was the notes file's, beside the data file
    friend bool operator==(const SaveFailure&, const SaveFailure&) = default;
};

// The reason of a failed save in a person's words: "the folder is read-only", "the disk is
// full", "another window is saving the same tape".
std::string SaveReason(const SaveFailure& f);

// A row that the input entered into the tape: appended on the new row, or a stored row
// replaced; its answer before (0 on the new row) and after.
struct Entered {
    int Row = 0;
    bool Appended = false;
    Amount Before;
    Amount After;
    friend bool operator==(const Entered&, const Entered&) = default;
};

// What happened to subtotal mode.
enum class Subtotal : std::uint8_t { None, Entered, Moved, Left, LeftOutOfRange };

// The changes of the tape that undo can take back, and which one a step took back.
enum class Change : std::uint8_t {
    None,
    Replaced,
    Removed,
    Inserted,
    TaxAdded,
    Emptied,
    Pasted,
    Noted,
};

// An undo or redo that was applied: which change it took back or made again, at which row.
struct Stepped {
    bool Redo = false;
    Change What = Change::None;
    int Row = 0;
    friend bool operator==(const Stepped&, const Stepped&) = default;
};

struct Outcome {
    Refusal Refused = Refusal::None;  // the first refusal of the input
    std::optional<Entered> Row;       // the user's line entered (the first entry of the input)
    std::optional<Entered> Tax;       // the tax row added
    std::optional<int> Removed;       // the row removed; the rows below moved up
    std::optional<int> Inserted;      // the empty row opened
    bool Emptied = false;             // Clr emptied the tape
    bool Arrived = false;             // the editor moved to another row
    bool CursorMoved = false;         // Left or Right moved the cursor in the line
    Subtotal Sub = Subtotal::None;
    bool ReadBack = false;              // a read-back ran, or a stop was asked of one
    std::optional<std::string> Copied;  // the text put on the clipboard
    bool SaveTried = false;             // F reached the save
    std::optional<SaveFailure> SaveFailed;
    std::optional<Stepped> Undo;
    std::optional<std::string> RateSet;  // the tax rate now in use, in percent ("7.5")
    std::optional<int> Noted;            // the row whose note was written or removed
    // Loading found notes it could not read, or that belong to another tape: they stay in the
    // notes file until the next save keeps them aside under this name.
    std::optional<std::string> NotesSetAside;
    int Pasted = 0;                   // rows entered from pasted lines
    std::optional<int> PasteRefused;  // the pasted line (from 0) whose refusal undid the paste

    // The tape's rows or total changed.
    bool TapeChanged() const {
        return Row || Tax || Removed || Inserted || Emptied || Pasted > 0 || Noted;
    }
    // The change undo takes back for this input (None for rows only appended on the new row).
    Change UndoableChange() const;
    // The row of that change.
    int ChangedRow() const;

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

}  // namespace tallimo

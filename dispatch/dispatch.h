// The calculator's inputs: key-downs, typed characters, button clicks and label mouse
// releases, each mapped to its operation under the guard on Reading and SubMode.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/state.h"
#include "undo/history.h"

namespace tallimo {

// The buttons of the window. Num and Op are arrays indexed by their character code.
enum class Button { Ac, Num, Op, Ins, Del, Home, Rec, Left, Right, Up, Ck, Down, Tax };

// The labels that react to a mouse release.
enum class Label { EqaWin, AnsWin, TotalWin, TotalWin0 };

// Virtual-key codes of the keys the calculator binds.
namespace vk {
inline constexpr int PageUp = 33, PageDown = 34, End = 35, Home = 36, Left = 37, Up = 38,
                     Right = 39, Down = 40, Insert = 45, Delete = 46;
}

// Start-up: loads the tape from the program's folder, then lets pending events run once.
void StartUp(Calc& c, const std::string& data_dir, const std::string& wav_dir);

// Key-down dispatch (shift state ignored). Every key is swallowed by the caller.
void KeyDown(Calc& c, int code);

// Character dispatch; letters act in either case.
void KeyPress(Calc& c, int ch);

// Types ch when it is a character that enters the line (a digit, ".", ",", blank, "(", ")",
// an operator or "%"), through the same binding as KeyPress; any other character is not run.
// True when it went into the line as typed: added at the end, "," as "." and "%" as "/100".
// False when it was refused (error sample), written over a character (the cursor on it, or
// the 20th cell of a full line), continued from the answer above, or is no such character.
bool TypeIntoLine(Calc& c, int ch);

// A button click, after the window has moved the focus to the focus holder; index is the
// member's character code for Num and Op (a code no member has does nothing), ignored otherwise.
void Click(Calc& c, Button b, int index = 0);

// A mouse release of any button on a label; slot is 0..6 for EqaWin and AnsWin (any other
// does nothing), ignored otherwise.
void MouseUp(Calc& c, Label l, int slot = 0);

// The desktop's Ctrl commands. None acts during a read-back.
enum class Command {
    Undo,      // Ctrl+Z; error sample in subtotal mode or with nothing to undo
    Redo,      // Ctrl+Shift+Z, Ctrl+Y; the same refusals
    CopyRow,   // Ctrl+C: the current row as "equation = answer"
    CopyTape,  // Ctrl+Shift+C: the whole tape as the printed listing
};

// The window's inputs: every input above and the Ctrl commands, on one calculator, with the
// changes that remove or replace rows kept for undo, and with what the data file holds
// followed, so that closing knows whether anything would be lost.
class Inputs {
  public:
    explicit Inputs(Calc& c) : c_(c) {}

    void StartUp(const std::string& data_dir, const std::string& wav_dir);
    // One key: its virtual-key code (0 for none) and its character (-1 for none), which may
    // both act.
    void Key(int code, int ch);
    void KeyDown(int code) { Key(code, -1); }
    void KeyPress(int ch) { Key(0, ch); }
    void Click(Button b, int index = 0);
    void MouseUp(Label l, int slot = 0);
    void Run(Command cmd);
    // Ctrl+V, Shift+Insert: the clipboard's text, with the locale's decimal separator ("."
    // or ","). One line goes into the edited line as if typed; several are entered as rows
    // from the new row on, as one undo step, or none of them when any one is refused. Nothing
    // during a read-back; refused in subtotal mode.
    void Paste(std::string_view text, char decimal);
    // Ctrl+T's dialog: the tax rate in percent, as line 1 of the data file holds it ("5",
    // "12.5"). A rate that line can hold is taken at once for the next tax row and written by
    // the next F; anything else is refused. Nothing during a read-back.
    void SetRate(std::string_view percent);
    // Ctrl+N's field: the note of the current stored row (UTF-8, at most kNoteChars
    // characters; blanks around it go, an empty one removes the note). Refused on the new
    // row. Nothing during a read-back.
    void SetNote(std::string_view note);

    // The tape differs from what was last loaded or saved, or a line is typed that is not
    // entered yet.
    bool Unsaved() const;
    // The tape or its notes differ from what the files last loaded or saved hold.
    bool TapeDiffers() const;
    // The tax rate in use, in percent, as the data file writes it ("5", "12.5").
    std::string RatePercent() const;
    // F as the question on closing runs it, after leaving subtotal mode: true when the data
    // file now holds the whole tape, with nothing typed left over.
    bool SaveBeforeClosing();

    const History& Steps() const { return history_; }

  private:
    // After every input: the undo steps, and the saved tape once F has written it.
    void After();

    Calc& c_;
    History history_;
    std::optional<std::string> saved_;                // the bytes of the tape last loaded or saved
    std::array<std::string, kTapeRows> saved_notes_;  // and its notes
};

}  // namespace tallimo

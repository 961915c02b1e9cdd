// The binding tables of every key, character, button and label, and the guard each one obeys.
#include "dispatch/dispatch.h"

#include <array>
#include <chrono>

#include "core/alphabet.h"
#include "core/text.h"
#include "editor/derived.h"
#include "editor/editor.h"
#include "listing/listing.h"
#include "persist/persist.h"
#include "store/format.h"
#include "store/replace.h"
#include "tape/commit.h"
#include "tape/navigate.h"
#include "tape/rows.h"
#include "tape/subtotal.h"
#include "tape/tax.h"
#include "voice/speak.h"

namespace tallimo {

namespace {

// Which flags must be off for a binding to run. A failed guard does nothing, silently.
enum class Guard {
    BothOff,     // no read-back and no subtotal mode
    ReadingOff,  // no read-back; subtotal mode allowed
    None,        // always; the operation itself turns into a stop request during a read-back
};

bool Holds(const Calc& c, Guard g) {
    switch (g) {
        case Guard::BothOff:
            return c.Reading == kOff && c.SubMode == kOff;
        case Guard::ReadingOff:
            return c.Reading == kOff;
        case Guard::None:
            return true;
    }
    return false;
}

// An operation as bound: it receives the input's argument (character, button index or slot).
using Action = void (*)(Calc&, int);

struct Binding {
    int Input;
    Guard When;
    Action Run;
};

// Runs the binding of input, when there is one and its guard holds, with arg.
template <std::size_t N>
void Dispatch(Calc& c, const Binding (&table)[N], int input, int arg) {
    for (const Binding& b : table) {
        if (b.Input != input) continue;
        if (Holds(c, b.When)) b.Run(c, arg);
        return;
    }
}

// "+", "*" and "/" on an empty line below row 0 continue from the answer above; "-" never
// does, since a leading minus is the sign of a new number.
bool Operator(Calc& c, int code) {
    if (code != '-' && c.CurRow > 0 && c.EqaLen == 0) {
        ContinueAns(c, code);
        return false;  // the line holds the answer above, not the operator alone
    }
    return PutOp(c, code);
}

// Saving is refused audibly in subtotal mode (also under a read-back of the subtotal run), and
// does nothing while a plain read-back runs.
void Save(Calc& c, int) {
    if (c.SubMode != kOff) {
        Refuse(c, Refusal::SubtotalMode);
    } else if (c.Reading == kOff) {
        RowDownSave(c, FilesOf(c));
    }
}

// A stop input this soon after a read-back ended by itself was pressed to stop it: the reading
// ran out first (a sound device that cut it short, or a user a moment late). It is taken as that
// stop, which has nothing left to do, rather than as an edit or a move, or Clr emptying the tape.
constexpr auto kLateStop = std::chrono::milliseconds(500);

bool IsLateStop(Calc& c) {
    return c.Reading == kOff && c.ReadBackEnded && c.Io.Now() - *c.ReadBackEnded < kLateStop;
}

// Clr (and Escape): stops a read-back, else leaves subtotal mode, else empties the tape.
void Clear(Calc& c, int) {
    if (IsLateStop(c)) return;
    if (c.Reading != kOff) {
        RequestStop(c);
    } else if (c.SubMode != kOff) {
        ToggleTotal(c);
    } else {
        ClearAll(c);
    }
}

// Enter, "=", Down and Dn: a stop request during a read-back (RowDown sees it).
void Down(Calc& c, int) {
    if (!IsLateStop(c)) RowDown(c);
}

void Up(Calc& c, int) { RowUp(c); }

// The End button toggles: from row 0 to the end of the tape, from anywhere else to row 0.
void HomeButton(Calc& c, int) {
    if (c.CurRow <= 0) {
        GoEnd(c);
    } else {
        GoHome(c);
    }
}

void PageUp(Calc& c, int) {
    if (c.CurRow != 0) PageMove(c, -kSlots);
}

void PageDown(Calc& c, int) {
    if (c.CurRow == kLastTapeRow) {
        Refuse(c, Refusal::TapeFull);
    } else {
        PageMove(c, +kSlots);
    }
}

// S and Sd read the subtotal run in subtotal mode, else the tape; during a read-back either
// turns into the stop request.
void Speak(Calc& c, int) {
    if (IsLateStop(c)) return;
    if (c.SubMode != kOff) {
        SpeakSubRange(c);
    } else {
        SpeakTape(c);
    }
}

void Toggle(Calc& c, int) { ToggleTotal(c); }

void Tax(Calc& c, int) { AddTax(c); }

bool Key(Calc& c, int code) { return PutKey(c, code); }

bool Point(Calc& c, int) { return PutKey(c, '.'); }

bool Percent(Calc& c, int) { return PutPercent(c); }

// Buttons bind the same operations as the keys; a click reports nothing.
void KeyButton(Calc& c, int code) { PutKey(c, code); }

void OpButton(Calc& c, int code) { Operator(c, code); }

const Binding kKeyDowns[] = {
    {vk::Left, Guard::BothOff, [](Calc& c, int) { CursorLeft(c); }},
    {vk::Right, Guard::BothOff, [](Calc& c, int) { CursorRight(c); }},
    {vk::Down, Guard::None, Down},
    {vk::Up, Guard::ReadingOff, Up},
    {vk::Home, Guard::BothOff, [](Calc& c, int) { GoHome(c); }},
    {vk::End, Guard::BothOff, [](Calc& c, int) { GoEnd(c); }},
    {vk::PageUp, Guard::BothOff, PageUp},
    {vk::PageDown, Guard::BothOff, PageDown},
    {vk::Insert, Guard::BothOff, [](Calc& c, int) { InsertKey(c); }},
    {vk::Delete, Guard::BothOff, [](Calc& c, int) { DeleteKey(c); }},
};

// The characters that enter the line, all under the guard BothOff. Each entry says whether the
// character went into the line as typed: added at its end, written out as its text.
using Entry = bool (*)(Calc&, int);

struct EntryBinding {
    int Input;
    Entry Run;
};

const EntryBinding kEntries[] = {
    {'0', Key},      {'1', Key},      {'2', Key},      {'3', Key},      {'4', Key},
    {'5', Key},      {'6', Key},      {'7', Key},      {'8', Key},      {'9', Key},
    {'.', Point},    {',', Point},    {' ', Key},      {'(', Key},      {')', Key},
    {'+', Operator}, {'-', Operator}, {'*', Operator}, {'/', Operator}, {'%', Percent},
};

// Every other character. Letters appear here in upper case only; KeyPress folds lower case
// onto them.
const Binding kChars[] = {
    {'\b', Guard::BothOff, [](Calc& c, int) { BackSpace(c); }},
    {'\r', Guard::None, Down},
    {'=', Guard::None, Down},
    {'F', Guard::None, Save},
    {'S', Guard::None, Speak},
    {'T', Guard::ReadingOff, Toggle},
    {'C', Guard::ReadingOff, [](Calc& c, int) { CopyTotal(c); }},
    {'X', Guard::BothOff, Tax},
    {'Z', Guard::BothOff, Tax},
};

// A typed character's binding, looked up by code: command-line evaluation types millions.
struct CharBinding {
    Entry Enter = nullptr;         // for a character that enters the line
    const Binding* Run = nullptr;  // for any other bound character
};

const CharBinding& BindingOf(int ch) {
    static const auto by_code = [] {
        std::array<CharBinding, 128> index{};
        for (const EntryBinding& b : kEntries)
            index.at(static_cast<std::size_t>(b.Input)).Enter = b.Run;
        for (const Binding& b : kChars) index.at(static_cast<std::size_t>(b.Input)).Run = &b;
        return index;
    }();
    static constexpr CharBinding kNone{};
    if (ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
    if (ch < 0 || ch >= static_cast<int>(by_code.size())) return kNone;
    return by_code[static_cast<std::size_t>(ch)];
}

// Buttons carry their enum value as the input; Num and Op pass their member index on.
constexpr int In(Button b) { return static_cast<int>(b); }

const Binding kButtons[] = {
    {In(Button::Ac), Guard::None, Clear},
    {In(Button::Num), Guard::BothOff, KeyButton},
    {In(Button::Op), Guard::BothOff, OpButton},
    {In(Button::Ins), Guard::BothOff, [](Calc& c, int) { InsertKey(c); }},
    {In(Button::Del), Guard::BothOff, [](Calc& c, int) { DeleteKey(c); }},
    {In(Button::Home), Guard::BothOff, HomeButton},
    {In(Button::Rec), Guard::None, Save},
    {In(Button::Left), Guard::BothOff, [](Calc& c, int) { CursorLeft(c); }},
    {In(Button::Right), Guard::BothOff, [](Calc& c, int) { CursorRight(c); }},
    {In(Button::Up), Guard::ReadingOff, Up},
    {In(Button::Ck), Guard::None, Speak},
    {In(Button::Down), Guard::None, Down},
    {In(Button::Tax), Guard::BothOff, Tax},
};

constexpr int In(Label l) { return static_cast<int>(l); }

const Binding kLabels[] = {
    {In(Label::EqaWin), Guard::BothOff, RecallEqa},
    {In(Label::AnsWin), Guard::BothOff, RecallAns},
    {In(Label::TotalWin), Guard::BothOff, [](Calc& c, int) { RecallAns(c, kSlots); }},
    {In(Label::TotalWin0), Guard::ReadingOff, Toggle},
};

// The members of the window's two button arrays, by character code.
bool IsNumButton(int i) { return IsDigit(static_cast<char>(i)) || i == '.'; }

bool IsOpButton(int i) { return IsOperator(static_cast<char>(i)); }

}  // namespace

void StartUp(Calc& c, const std::string& data_dir, const std::string& wav_dir) {
    LoadTape(c, data_dir, wav_dir, FilesOf(c));
    c.Io.PumpEvents();
}

void KeyDown(Calc& c, int code) { Dispatch(c, kKeyDowns, code, code); }

void KeyPress(Calc& c, int ch) {
    const CharBinding& b = BindingOf(ch);
    if (b.Enter != nullptr) {
        if (Holds(c, Guard::BothOff)) b.Enter(c, ch);
    } else if (b.Run != nullptr && Holds(c, b.Run->When)) {
        b.Run->Run(c, ch);
    }
}

bool TypeIntoLine(Calc& c, int ch) {
    const CharBinding& b = BindingOf(ch);
    return b.Enter != nullptr && Holds(c, Guard::BothOff) && b.Enter(c, ch);
}

void Click(Calc& c, Button b, int index) {
    // An index that no member of the array has names no button, and the line only ever takes
    // the characters of its own keys.
    if (b == Button::Num && !IsNumButton(index)) return;
    if (b == Button::Op && !IsOpButton(index)) return;
    Dispatch(c, kButtons, In(b), index);
}

void MouseUp(Calc& c, Label l, int slot) {
    // The equation and answer labels are one per slot; a slot outside the window names none.
    const bool per_slot = l == Label::EqaWin || l == Label::AnsWin;
    if (per_slot && (slot < 0 || slot >= kSlots)) return;
    Dispatch(c, kLabels, In(l), slot);
}

void Inputs::StartUp(const std::string& data_dir, const std::string& wav_dir) {
    c_.Did = {};
    tallimo::StartUp(c_, data_dir, wav_dir);
    history_.Start(c_);
    saved_ = TapeBytes(c_);
    saved_notes_ = c_.RowNote;
}

void Inputs::Key(int code, int ch) {
    c_.Did = {};
    if (code != 0) tallimo::KeyDown(c_, code);
    // Key-down and character may both act; whatever the first did, the second still comes.
    if (ch >= 0) tallimo::KeyPress(c_, ch);
    After();
}

void Inputs::Click(Button b, int index) {
    c_.Did = {};
    tallimo::Click(c_, b, index);
    After();
}

void Inputs::MouseUp(Label l, int slot) {
    c_.Did = {};
    tallimo::MouseUp(c_, l, slot);
    After();
}

void Inputs::Run(Command cmd) {
    c_.Did = {};
    if (c_.Reading != kOff) return;
    switch (cmd) {
        case Command::Undo:
        case Command::Redo: {
            const bool undo = cmd == Command::Undo;
            if (c_.SubMode != kOff) {
                Refuse(c_, Refusal::SubtotalMode);
            } else if (!(undo ? history_.Undo(c_) : history_.Redo(c_))) {
                Refuse(c_, undo ? Refusal::NothingToUndo : Refusal::NothingToRedo);
            }
            return;
        }
        case Command::CopyRow:
            CopyRow(c_);
            return;
        case Command::CopyTape:
            Copy(c_, TapeListing(ViewOfTape(c_, ListingDate())));
            return;
    }
}

void Inputs::SetRate(std::string_view percent) {
    c_.Did = {};
    if (c_.Reading != kOff) return;
    // The rate must also write back as a line that reads as the same rate.
    const std::optional<std::string> rate = RateOfPercentLine(percent);
    const std::optional<std::string> line = rate ? RatePercentText(*rate) : std::nullopt;
    if (!line || RateOfPercentLine(*line) != rate) {
        Refuse(c_, Refusal::NotARate);
        return;
    }
    c_.TaxRate = *rate;
    c_.Did.RateSet = *line;
}

void Inputs::SetNote(std::string_view note) {
    c_.Did = {};
    if (c_.Reading != kOff) return;
    if (c_.CurRow > c_.LastRow) {
        Refuse(c_, Refusal::NothingToNote);
        return;
    }
    const std::optional<std::string> text = NoteText(note);
    if (!text) {
        Refuse(c_, Refusal::NoteTooLong);
        return;
    }
    std::string& kept = c_.RowNote[c_.CurRow];
    if (*text == kept) return;
    kept = *text;
    c_.Did.Noted = c_.CurRow;
    After();
}

bool Inputs::TapeDiffers() const { return TapeBytes(c_) != saved_ || c_.RowNote != saved_notes_; }

std::string Inputs::RatePercent() const { return RatePercentText(c_.TaxRate).value_or(c_.TaxRate); }

bool Inputs::Unsaved() const {
    if (TapeDiffers()) return true;
    if (c_.CurRow > c_.LastRow) return !c_.LineIsEmpty();
    // An emptied line enters as the marker "0".
    return (c_.EqaLen == 0 ? std::string("0") : c_.CurEqa) != c_.RowEqa[c_.CurRow];
}

bool Inputs::SaveBeforeClosing() {
    if (c_.SubMode != kOff) {
        c_.Did = {};
        ToggleTotal(c_);
        After();
    }
    KeyPress('F');
    return !Unsaved();
}

void Inputs::After() {
    history_.AfterInput(c_);
    // The data file now holds the tape as it is, and the notes file its notes.
    if (c_.Did.SaveTried && !c_.Did.SaveFailed) {
        saved_ = TapeBytes(c_);
        saved_notes_ = c_.RowNote;
    }
}

}  // namespace tallimo

// The calculator's one state record, its sixteen captions, the ports to the outside world,
// and Calc, which binds the three together for every operation.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/amount.h"
#include "core/outcome.h"

namespace tallimo {

// A flag holds 0 (off) or -1 (on).
using Flag = std::int16_t;
inline constexpr Flag kOn = -1;
inline constexpr Flag kOff = 0;

inline constexpr int kLineCells = 20;  // cells of the edited line
inline constexpr int kTapeRows = 100;  // rows of the tape
inline constexpr int kSlots = 7;       // rows shown in the window
inline constexpr int kTokens = 20;     // entries of the evaluator's token table

inline constexpr int kLastCell = kLineCells - 1;    // cell 19, where a full line's cursor rests
inline constexpr int kLastTapeRow = kTapeRows - 1;  // row 99, which has no row below it
inline constexpr int kBottomSlot = kSlots - 1;      // slot 6

// All working data of the calculator. Operations read and write the fields directly;
// keeping the invariants below is each operation's own duty.
//   0 <= CurPos <= EqaLen <= 20, CurPos <= 19
//   EqaLen > 0: CurEqa is cells 0..EqaLen-1;  EqaLen == 0: CurEqa is "" or the marker "0"
//   TopRow <= CurRow <= TopRow + 6;  -1 <= LastRow <= 99;  CurRow <= min(LastRow + 1, 99)
//   TotalAmt is the sum of RowAns[0..LastRow] (taken unchanged from the data file at start)
struct State {
    std::int16_t CurPos = 0;
    std::int16_t EqaLen = 0;
    std::int16_t TopRow = 0;
    std::int16_t CurRow = 0;
    std::int16_t SubTop = 0;
    std::int16_t LastRow = 0;  // set from the data file at start
    std::array<char, kLineCells> EqaChr{};
    std::string CurEqa;
    std::array<std::string, kTapeRows> RowEqa;
    Amount CurAns;
    std::array<Amount, kTapeRows> RowAns{};
    // The user's note on each stored row ("milk"), empty for none; rows past the tape have
    // none. Notes move with their rows; they are kept in a file of their own beside the data
    // file.
    std::array<std::string, kTapeRows> RowNote;
    std::string TaxRate;  // a fraction as the tax row's equation writes it: ".05"
    Amount TotalAmt;
    Amount SubAmt;
    Flag ErrFlag = kOff;
    Flag Reading = kOff;
    Flag SubMode = kOff;
    Flag StopReq = kOff;
    std::string WavDir;    // voice folder, ending in a separator
    std::string DataPath;  // the data file
    std::array<std::string, kTokens> TokOp;
    std::array<double, kTokens> TokVal{};

    // The line counts as empty when it has no cells in use, or when it holds the single
    // character 0 with the cursor standing on it.
    bool LineIsEmpty() const { return EqaLen == 0 || (CurEqa == "0" && CurPos == 0); }

    // Field by field, so that "nothing changed" is one comparison that no new field escapes.
    friend bool operator==(const State&, const State&) = default;
};

// The caption of the word in front of the total outside subtotal mode.
inline constexpr const char* kTotalWord = "Total         ";

// The sixteen captions: what the user sees. Operations write them; nothing reads them back.
struct Labels {
    std::array<std::string, kSlots> EqaWin;
    std::array<std::string, kSlots> AnsWin;
    std::string TotalWin;
    std::string TotalWin0 = kTotalWord;

    friend bool operator==(const Labels&, const Labels&) = default;
};

// How playing one sample went.
enum class Sound {
    Played,   // heard to its end
    Skipped,  // not a sample that can be played (missing, broken, too long): nothing was heard
    Lost,     // the sound device did not take it: none there, or it failed or stopped answering
};

// The only way out of the core. The window supplies the real services, tests a fake.
class Ports {
  public:
    virtual ~Ports() = default;
    // Plays the WAV file at path and returns when it has ended. Runs no window events.
    virtual Sound PlaySample(const std::string& path) = 0;
    // The same for the first sample of a read-back, which also waits a while for a sound device
    // that is slow to start.
    virtual Sound PlayFirstOfRun(const std::string& path) { return PlaySample(path); }
    // What the calling thread does while a sample plays, every few milliseconds until it has
    // ended; false gives the sample up.
    using Meanwhile = std::function<bool()>;
    // PlaySample, or PlayFirstOfRun when first_of_run, with the wait for the sample lent to
    // meanwhile. Once meanwhile returns false the sample is given up: stopped on the device at
    // once, never heard later, and the call returns Skipped. Ports whose samples take none of
    // the caller's time play as usual and never call it.
    virtual Sound PlayWhile(const std::string& path, bool first_of_run, const Meanwhile&) {
        return first_of_run ? PlayFirstOfRun(path) : PlaySample(path);
    }
    // The clock that tells an input made right after a read-back ended by itself.
    virtual std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }
    // The system's short warning sound.
    virtual void Beep() = 0;
    // Lets pending window events run (after pushing every changed caption to the screen).
    virtual void PumpEvents() = 0;
    // Clears the clipboard and puts text on it.
    virtual void SetClipboard(const std::string& text) = 0;
};

// The system calls through which the tape is loaded and saved (the file layer's seam).
class SysCalls;

// What every operation works on: the state record, the captions and the ports.
struct Calc : State, Labels {
    explicit Calc(Ports& ports) : Io(ports) {}
    Ports& Io;
    // Where loading and F reach the file system; null means the real system calls.
    SysCalls* Files = nullptr;
    // When the last read-back ended by itself rather than by a stop request: a stop input
    // that comes right after it was meant for it.
    std::optional<std::chrono::steady_clock::time_point> ReadBackEnded;
    // What the current input did; whoever hands the calculator an input clears it first.
    Outcome Did;
    // The word in front of the total tells that subtotal mode ended on a sum out of range.
    bool TotalOutOfRange = false;
    // Whether a window shows the edited line. The command line's typist shows none, so its
    // line is typed without drawing the caption again after every character.
    bool LineShown = true;
};

// Plays "err.wav" from the voice folder to its end; lets no events run.
void ErrSound(Calc& c);
// Refuses the input: notes why (the first reason of an input stands) and plays the error sample.
void Refuse(Calc& c, Refusal why);
// Asks the read-back that runs to stop after its current sample.
void RequestStop(Calc& c);
// The system beep.
void Beep(Calc& c);

}  // namespace tallimo

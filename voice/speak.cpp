// Speaking texts as voice samples, and the read-back of the tape and of the subtotal range.
#include "voice/speak.h"

#include <algorithm>

#include "core/alphabet.h"
#include "tape/commit.h"
#include "tape/navigate.h"
#include "tape/subtotal.h"

namespace tallimo {

namespace {

// The sample file of the character at index p of text. Only the text itself decides "-", not
// what was played before it: "5 -3" reads the minus after the blank as a subtraction.
const char* SampleOf(std::string_view text, std::size_t p) {
    static const char* const kDigits[] = {"0.wav", "1.wav", "2.wav", "3.wav", "4.wav",
                                          "5.wav", "6.wav", "7.wav", "8.wav", "9.wav"};
    const char ch = text[p];
    if (IsDigit(ch)) return kDigits[ch - '0'];
    switch (ch) {
        case '.':
            return "ten.wav";
        case '+':
            return "tasu.wav";
        case '-':
            // A sign where an operand begins, else a subtraction.
            return p == 0 || StartsOperand(text[p - 1]) ? "minus.wav" : "hiku.wav";
        case '*':
            return "kakeru.wav";
        case '/':
            return "waru.wav";
        case '(':
        case ')':
            return "kakko.wav";
        default:
            return "ma.wav";
    }
}

// How speaking a text ended.
enum class Spoken {
    Whole,    // every sample and the closing pause
    Stopped,  // a stop request seen after a sample
    NoSound,  // the sound device did not take a sample: reading on would only race silently
};

// One read-back in progress: until a sample has reached the device, samples are played as the
// first of a run, which waits for a device that is slow to start.
struct Run {
    bool Started = false;
};

Sound PlayIn(Calc& c, const std::string& path, Run* run) {
    if (run == nullptr || run->Started) return c.Io.PlaySample(path);
    const Sound sound = c.Io.PlayFirstOfRun(path);
    run->Started = sound == Sound::Played;
    return sound;
}

// SpeakText, played as part of run when there is one, telling how it ended.
Spoken Speak(Calc& c, std::string_view text, Run* run) {
    const std::size_t n = text.size();
    for (std::size_t p = 0; p < n; ++p) {
        if (PlayIn(c, c.WavDir + SampleOf(text, p), run) == Sound::Lost) return Spoken::NoSound;
        c.Io.PumpEvents();
        if (c.StopReq == kOn) return Spoken::Stopped;
    }
    // The closing pause lets nothing in: a stop made now is seen by the caller's next pump.
    if (PlayIn(c, c.WavDir + "ma.wav", run) == Sound::Lost) return Spoken::NoSound;
    return Spoken::Whole;
}

// Ends a read-back. One that ended by itself (read to its end, or cut short by the sound
// device, with the error sample) notes when, so that a stop input arriving just after it is
// taken as the stop it was meant to be.
void EndReading(Calc& c, Spoken how) {
    c.Reading = kOff;
    if (how == Spoken::NoSound) Refuse(c, Refusal::NoSound);
    c.ReadBackEnded.reset();
    if (how != Spoken::Stopped) c.ReadBackEnded = c.Io.Now();
}

// Lets pending events run, then speaks the amount (as the text of a run, or alone).
Spoken SpeakAmount(Calc& c, Amount amount, Run* run) {
    c.Io.PumpEvents();
    return Speak(c, AmountText(amount), run);
}

// Speaks the amount as the last text of the run. A stop during it cuts it short; the
// read-back then ends as if completed.
void SpeakLast(Calc& c, Amount amount, Run& run) {
    EndReading(c,
               SpeakAmount(c, amount, &run) == Spoken::NoSound ? Spoken::NoSound : Spoken::Whole);
}

// Reads the equations of rows first..last, each after before(row) and followed by after(row),
// letting events run before each. False when the read-back ended on the way: stopped, or cut
// short at the row being read because the sound device did not take a sample (error sample).
template <class Before, class After>
bool ReadRows(Calc& c, int first, int last, Run& run, Before before, After after) {
    for (int i = first; i <= last; ++i) {
        before(i);
        c.Io.PumpEvents();
        const Spoken row = Speak(c, c.RowEqa[i], &run);
        if (row != Spoken::Whole || c.StopReq == kOn) {
            EndReading(c, row == Spoken::NoSound ? row : Spoken::Stopped);
            return false;
        }
        after(i);
    }
    return true;
}

// Starts a read-back.
void BeginReading(Calc& c) {
    c.Reading = kOn;
    c.StopReq = kOff;
    c.Did.ReadBack = true;
}

// Reads rows first..LastRow with each row current while it is read, paging by seven after the
// bottom slot, then the total. The window must show row first as the current row.
void ReadRowsFrom(Calc& c, int first) {
    Run run;
    int j = first - c.TopRow;
    const auto page = [&](int) {
        if (j <= kBottomSlot) return;
        // The row just read sits in the bottom slot, loaded and unchanged: the page move
        // commits nothing and makes the next row the top and current row.
        PageMove(c, +kSlots);
        j = 0;
    };
    const auto follow = [&](int i) {
        if (j < kBottomSlot) {
            ShowRow(c, j);
            if (i < kLastTapeRow) c.CurRow = static_cast<std::int16_t>(i + 1);
            ShowCurRow(c);
        }
        ++j;
    };
    // The end is taken once: handlers nested in the pumps cannot add rows, and the end stays
    // where the user saw it when the reading began.
    if (!ReadRows(c, first, c.LastRow, run, page, follow)) return;
    if (j > kBottomSlot && c.LastRow < kLastTapeRow) PageMove(c, +kSlots);
    SpeakLast(c, c.TotalAmt, run);
}

}  // namespace

void SpeakText(Calc& c, std::string_view text) { Speak(c, text, nullptr); }

void SpeakTape(Calc& c) {
    if (c.Reading == kOn) {
        RequestStop(c);
        return;
    }
    const bool on_new_row = c.LastRow < c.CurRow;
    if (c.LastRow < 0 && c.LineIsEmpty()) return;
    if (c.LastRow >= 0 && on_new_row && c.LineIsEmpty()) {
        BeginReading(c);
        c.TopRow = 0;
        c.CurRow = 0;
        ShowAll(c);
        ReadRowsFrom(c, 0);
        return;
    }
    CommitRow(c);
    if (c.ErrFlag == kOn) return;
    ShowCurRow(c);
    BeginReading(c);
    ReadRowsFrom(c, c.CurRow);
}

void SpeakSubRange(Calc& c) {
    if (c.Reading == kOn) {
        RequestStop(c);
        return;
    }
    BeginReading(c);
    const auto [lo, hi] = SubRun(c);
    Run run;
    const auto nothing = [](int) {};
    // The new row has no equation.
    if (!ReadRows(c, lo, std::min(hi, static_cast<int>(c.LastRow)), run, nothing, nothing)) {
        c.StopReq = kOff;
        return;
    }
    SpeakLast(c, c.SubAmt, run);
}

void SpeakTotal(Calc& c) { SpeakAmount(c, c.TotalAmt, nullptr); }

void SpeakSubtotal(Calc& c) { SpeakAmount(c, c.SubAmt, nullptr); }

}  // namespace tallimo

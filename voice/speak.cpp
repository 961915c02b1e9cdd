// Speaking texts as voice samples, and the read-back of the tape and of the subtotal range.
#include "voice/speak.h"

#include <algorithm>

#include "core/alphabet.h"
#include "tape/commit.h"
#include "tape/navigate.h"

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

// Reads rows first..LastRow with each row current while it is read, paging by seven after the
// bottom slot, then the total. The window must show row first as the current row.
void ReadRowsFrom(Calc& c, int first) {
    int j = first - c.TopRow;
    // Taken once: handlers nested in the pumps cannot add rows, and the end stays where the
    // user saw it when the reading began.
    const int last = c.LastRow;
    for (int i = first; i <= last; ++i) {
        if (j > kBottomSlot) {
            // The row just read sits in the bottom slot, loaded and unchanged: the page move
            // commits nothing and makes row i the top and current row.
            PageMove(c, +kSlots);
            j = 0;
        }
        c.Io.PumpEvents();
        SpeakText(c, c.RowEqa[i]);
        if (c.StopReq == kOn) {
            c.Reading = kOff;
            return;
        }
        if (j < kBottomSlot) {
            ShowRow(c, j);
            if (i < kLastTapeRow) c.CurRow = static_cast<std::int16_t>(i + 1);
            ShowCurRow(c);
        }
        ++j;
    }
    if (j > kBottomSlot && c.LastRow < kLastTapeRow) PageMove(c, +kSlots);
    SpeakTotal(c);
    c.Reading = kOff;
}

}  // namespace

void SpeakText(Calc& c, std::string_view text) {
    const std::size_t n = text.size();
    for (std::size_t p = 0; p < n; ++p) {
        c.Io.PlaySample(c.WavDir + SampleOf(text, p));
        c.Io.PumpEvents();
        if (c.StopReq == kOn) return;
    }
    // The closing pause lets nothing in: a stop made now is seen by the caller's next pump.
    c.Io.PlaySample(c.WavDir + "ma.wav");
}

void SpeakTape(Calc& c) {
    if (c.Reading == kOn) {
        c.StopReq = kOn;
        return;
    }
    const bool on_new_row = c.LastRow < c.CurRow;
    if (c.LastRow < 0 && c.LineIsEmpty()) return;
    if (c.LastRow >= 0 && on_new_row && c.LineIsEmpty()) {
        c.Reading = kOn;
        c.StopReq = kOff;
        c.TopRow = 0;
        c.CurRow = 0;
        ShowAll(c);
        ReadRowsFrom(c, 0);
        return;
    }
    CommitRow(c);
    if (c.ErrFlag == kOn) return;
    ShowCurRow(c);
    c.Reading = kOn;
    c.StopReq = kOff;
    ReadRowsFrom(c, c.CurRow);
}

void SpeakSubRange(Calc& c) {
    if (c.Reading == kOn) {
        c.StopReq = kOn;
        return;
    }
    c.Reading = kOn;
    c.StopReq = kOff;
    const int lo = std::min(c.SubTop, c.CurRow);
    int hi = std::max(c.SubTop, c.CurRow);
    if (hi > c.LastRow) --hi;  // the new row has no equation
    for (int k = lo; k <= hi; ++k) {
        c.Io.PumpEvents();
        SpeakText(c, c.RowEqa[k]);
        if (c.StopReq == kOn) {
            c.Reading = kOff;
            c.StopReq = kOff;
            return;
        }
    }
    SpeakSubtotal(c);
    c.Reading = kOff;
}

void SpeakTotal(Calc& c) {
    c.Io.PumpEvents();
    SpeakText(c, AmountText(c.TotalAmt));
}

void SpeakSubtotal(Calc& c) {
    c.Io.PumpEvents();
    SpeakText(c, AmountText(c.SubAmt));
}

}  // namespace tallimo

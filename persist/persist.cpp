// Loading the saved tape into the calculator and saving it from there.
#include "persist/persist.h"

#include <cassert>

#include "core/amount.h"
#include "core/text.h"
#include "tape/commit.h"

namespace tallimo {

void StartTape(Calc& c, const LoadedTape& tape) {
    // The window is drawn from the start state: row 0 in slot 0.
    assert(c.CurRow == 0 && c.TopRow == 0 && c.TotalAmt == Amount{});
    c.TaxRate = tape.TaxRate;
    c.LastRow = tape.LastRow;
    for (int i = 0; i <= tape.LastRow; ++i) {
        c.RowEqa[i] = tape.RowEqa[i];
        c.RowAns[i] = tape.RowAns[i];
        c.RowNote[i] = tape.RowNote[i];
    }
    if (tape.LastRow < 0) {
        // An empty tape: only slot 0 is drawn, and the total label keeps its empty caption.
        ShowCurRow(c);
        return;
    }
    c.TotalAmt = tape.TotalAmt;
    ShowAll(c);
    c.TotalWin = FormatAmount(c.TotalAmt);
}

void LoadTape(Calc& c, const std::string& data_dir, const std::string& wav_dir, SysCalls& sys) {
    c.WavDir = wav_dir + "/";
    c.DataPath = PathIn(data_dir, kDataFileName);
    const TapeFileRead read = ReadTapeFile(c.DataPath, sys);
    StartTape(c, read.Tape);
    c.Did.NotesSetAside = read.NotesKeptAs;
}

std::optional<SaveFailure> SaveTape(const Calc& c, SysCalls& sys) {
    const auto bytes = TapeBytes(c);
    if (!bytes) return SaveFailure{SaveStep::Tape, 0};
    const auto notes = NotesBytes(c);
    if (!notes) return SaveFailure{SaveStep::Tape, 0, true};
    return SaveTapeFile(c.DataPath, *bytes, *notes, sys);
}

namespace {

// Saves the tape and notes how it went; a failed save is refused with its reason.
void SaveNoting(Calc& c, SysCalls& sys) {
    c.Did.SaveTried = true;
    c.Did.SaveFailed = SaveTape(c, sys);
    if (c.Did.SaveFailed) Refuse(c, Refusal::NotSaved);
}

}  // namespace

void RowDownSave(Calc& c, SysCalls& sys) {
    // The bindings refuse F during a read-back and in subtotal mode.
    assert(c.Reading == kOff && c.SubMode == kOff);
    if (c.CurRow > c.LastRow && c.LineIsEmpty()) {
        SaveNoting(c, sys);
        return;
    }
    // Enter's commit and move; it refuses row 99 and a failed commit with the error sample.
    // Saving after its redraw of the current row writes the same file, since drawing changes
    // no row.
    const std::int16_t row = c.CurRow;
    RowDown(c);
    if (c.CurRow == row) return;
    // A failed save keeps the tape in memory as it is; the user can press F again.
    SaveNoting(c, sys);
}

}  // namespace tallimo

// The tape between runs, on the calculator: loading the data file into it at start, and F,
// which commits, moves down and saves.
#pragma once

#include <optional>
#include <string>

#include "core/state.h"
#include "store/datafile.h"

namespace tallimo {

// The system calls of loading and saving for this calculator: its own, or the real ones.
inline SysCalls& FilesOf(const Calc& c) { return c.Files ? *c.Files : RealSysCalls(); }

// Sets WavDir and DataPath from the folders it is given, reads the data file and draws the
// window with row 0 in the editor and the total. No plain file to read there (nothing, a
// folder, a FIFO, a device, a link leading to none of these, a file that cannot be opened):
// an empty tape at 5 %, as without a file. A file that does not read whole: the rows before
// the first unreadable one, with their answers' sum as the total (and 5 % when the rate line
// is unreadable). The notes are those of the notes file beside it that fit the rows loaded
// (ReadTapeFile); a notes file that holds anything more never stops the start: the notes that
// fit load, and the outcome record's NotesSetAside names where the next save keeps the file.
void LoadTape(Calc& c, const std::string& data_dir, const std::string& wav_dir,
              SysCalls& sys = RealSysCalls());

// Puts a loaded tape, with its notes, into the calculator at start (CurRow and TopRow 0) and
// draws the window and the total as loading does.
void StartTape(Calc& c, const LoadedTape& tape);

// Writes the whole data file and the notes file beside it from the state (see SaveTapeFile).
// No value when saved; else the step that failed and why, with the old data file as it was:
// Tape when the record cannot be written as a tape (Notes set when its notes cannot be
// written as notes), or the step of SaveTapeFile.
std::optional<SaveFailure> SaveTape(const Calc& c, SysCalls& sys = RealSysCalls());

// F: commits, moves down and saves; on the empty new row only saves. Error sample on row 99,
// when the commit fails, and when the save fails (also when another window's save of the same
// folder takes longer than a second); a failed save keeps the tape in memory and notes in the
// outcome record where it failed and why.
void RowDownSave(Calc& c, SysCalls& sys = RealSysCalls());

}  // namespace tallimo

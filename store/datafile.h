// The data file beside the program that holds the tape, its total and the tax rate: loading
// it at start, saving it on F.
#pragma once

#include <optional>
#include <string>

#include "core/state.h"
#include "store/format.h"
#include "store/replace.h"

namespace tallimo {

// The data file's name, and the voice folder's, in the folders the calculator is given.
inline constexpr const char* kDataFileName = "tallimo10.txt";
inline constexpr const char* kVoiceFolderName = "tallimowave";

// Sets WavDir and DataPath from the program's folder, reads the data file and draws the
// window with row 0 in the editor and the total. No plain file to read there (nothing, a
// folder, a FIFO, a device, a link leading to none of these, a file that cannot be opened):
// an empty tape at 5 %, as without a file. A file that does not read whole: the rows before
// the first unreadable one, with their answers' sum as the total (and 5 % when the rate line
// is unreadable).
void LoadTape(Calc& c, const std::string& program_dir);
// The same with the data file's folder and the voice folder named apart (an installed
// calculator keeps its tape in the user's state folder).
void LoadTape(Calc& c, const std::string& data_dir, const std::string& wav_dir);

// The tape in the data file at path, touching no calculator; no value when there is no plain
// file to read there.
std::optional<LoadedTape> ReadTapeFile(const std::string& path, SysCalls& sys = RealSysCalls());

// Puts a loaded tape into the calculator at start (CurRow and TopRow 0) and draws the window
// and the total as loading does.
void StartTape(Calc& c, const LoadedTape& tape);

// Writes the whole file from the state, replacing the old one atomically; through a link, the
// file it leads to, in that file's folder. An old file that does not read whole is first kept
// as "tallimo10.unreadable.txt" (then -2, -3, ...) beside it: copied when it is no longer
// than the loader reads, otherwise moved there. Returns false, with the old file as it was,
// when the data path is not a plain file, the file is read-only (also for root: the user
// made it so), the old file cannot be read or kept, or any write fails.
bool SaveTape(const Calc& c);
bool SaveTape(const Calc& c, SysCalls& sys);

// F: commits, moves down and saves; on the empty new row only saves. Error sample on row 99,
// when the commit fails, and when the save fails; a failed save keeps the tape in memory.
void RowDownSave(Calc& c);
void RowDownSave(Calc& c, SysCalls& sys);

}  // namespace tallimo

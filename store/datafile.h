// The data file beside the program that holds the tape, its total and the tax rate.
#pragma once

#include <string>

#include "core/state.h"

namespace tallimo {

// Sets WavDir and DataPath from the program's folder, reads the data file and draws the
// window with row 0 in the editor and the total. No file: an empty tape at 5 %. A file that
// cannot be read completely: the rows before the first unreadable one, with their answers'
// sum as the total (and 5 % when the rate line is unreadable).
void LoadTape(Calc& c, const std::string& program_dir);

// Writes the whole file from the state, replacing the old one atomically. An old file that
// does not read as a whole tape is first copied to "tallimo10.unreadable.txt" (then -2, -3,
// ...) beside it. Returns false (and leaves the old file as it was) when the file cannot be
// written or the old one cannot be read or kept.
bool SaveTape(const Calc& c);

// F: commits, moves down and saves; on the empty new row only saves. Error sample on row 99,
// when the commit fails, and when the save fails.
void RowDownSave(Calc& c);

}  // namespace tallimo

// The data file beside the program that holds the tape, its total and the tax rate.
#pragma once

#include <string>

#include "core/state.h"

namespace tallimo {

// Sets WavDir and DataPath from the program's folder, reads the data file and draws the
// window with row 0 in the editor and the total.
void LoadTape(Calc& c, const std::string& program_dir);

// Writes the whole file from the state, replacing the old one atomically. Returns false
// (and leaves the old file as it was) when the file cannot be written.
bool SaveTape(const Calc& c);

// F: commits, moves down and saves; on the empty new row only saves. Error sample on row 99,
// when the commit fails, and when the save fails.
void RowDownSave(Calc& c);

}  // namespace tallimo

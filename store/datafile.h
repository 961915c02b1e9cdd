// The data file as a file: its name, reading it within the loader's bound, and replacing it
// with new bytes so that no save destroys a file that does not read whole.
#pragma once

#include <string>
#include <string_view>

#include "store/format.h"
#include "store/replace.h"

namespace tallimo {

// The data file's name in the folder the calculator is given.
inline constexpr const char* kDataFileName = "tallimo10.txt";

// What reading the data file found: how the path looked, and the tape as far as it reads (the
// empty tape at 5 % unless Status is Read).
struct TapeFileRead {
    FileStatus Status = FileStatus::Missing;
    LoadedTape Tape;
};

// The tape in the data file at path.
TapeFileRead ReadTapeFile(const std::string& path, SysCalls& sys = RealSysCalls());

// Writes the bytes as the whole data file at path, replacing the old one atomically; through a
// link, the file it leads to, in that file's folder. An old file that does not read whole is
// first kept as "tallimo10.unreadable.txt" (then -2, -3, ...) beside it: copied when it is no
// longer than the loader reads, otherwise moved there. Returns false, with the old file as it
// was, when the path is not a plain file, the file is read-only (also for root: the user made
// it so), the old file cannot be read or kept, or any write fails.
bool SaveTapeFile(const std::string& path, std::string_view bytes, SysCalls& sys);

}  // namespace tallimo

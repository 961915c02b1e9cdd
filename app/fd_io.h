// Reading and writing the program's standard streams by their file descriptors, so that a
// failure comes back with the system's own reason.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace tallimo {

// Where lines come from: fills buf with up to size bytes and returns how many, 0 at the end of
// the input, or -1 when reading failed (errno says why, set by the failed read itself).
using ReadInput = std::function<std::ptrdiff_t(char* buf, std::size_t size)>;

// Where printed text goes: takes all of text and returns 0, or the error number of the write
// that failed.
using WriteOutput = std::function<int(std::string_view text)>;

// Reads from an open file descriptor, retrying reads that a signal interrupted.
ReadInput ReadFd(int fd);

// Writes to an open file descriptor, going on after short and interrupted writes.
WriteOutput WriteFd(int fd);

}  // namespace tallimo

// The data file as a file: its name, reading it within the loader's bound, and replacing it
// with new bytes so that no save destroys a file that does not read whole.
#pragma once

#include <chrono>
#include <optional>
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

// The tape in the data file at path, or in the file a link there leads to (LeadsTo). When
// nothing is there, also through a link that leads where nothing is, the tape is the damaged
// file a cut-short save left at AsidePath beside that name, if one is there (in a folder that
// others may write, only a plain file of this user's with no second name: MayUse).
TapeFileRead ReadTapeFile(const std::string& path, SysCalls& sys = RealSysCalls());

// The names beside a data file at data_path (in the folder of the file a link leads to):
// "tallimo10.previous.txt", the file the last save replaced; "tallimo10.aside.txt", a damaged
// file too long to copy while a save moves it aside (the loader reads it when the data file is
// missing); "tallimo10.txt.lock", the lock of saves. data_path is the file itself, links
// already followed (LeadsTo).
std::string PreviousPath(const std::string& data_path);
std::string AsidePath(const std::string& data_path);
std::string LockPath(const std::string& data_path);

// How long a save waits for the save of another window on the same folder.
inline constexpr std::chrono::milliseconds kSaveLockPatience{1000};

// Writes the bytes as the whole data file at path; through a link, the file it leads to, in
// that file's folder, also when nothing is there yet (LeadsTo, the rule ReadTapeFile reads by).
// The steps, each of which can fail with its errno: the lock (saves of one folder take turns,
// SaveLock; a save that waits longer than kSaveLockPatience for another is refused); reading
// what is there; keeping what must be kept; writing the new tape into a temporary file; and
// renaming it into the data file's place, so that the data file always holds the old tape or
// the new one, whole. What is kept: a damaged file that a cut-short save left at AsidePath, and
// the old file itself, a whole tape as PreviousPath (one generation; when something that is not
// the save's own file stands there, as "tallimo10.previous-2.txt", -3, ...), a file that does
// not read whole as "tallimo10.unreadable.txt" (then -2, -3, ...), never partial there: copied
// when it is no longer than the loader reads, otherwise moved there by way of AsidePath. Every
// file written has the tape's permissions: the old file's, or the aside file's where that
// stands in for a missing data file. In a folder that others may write, no link of another
// user is followed and no lock, aside, previous or temporary file that is not this user's own
// is used or removed (MayUse). No value when
// saved; otherwise the step that failed, with the old file as it was. A path that leads neither
// to a plain file nor to nothing is refused (Place), as is a read-only file (ReadOnly, also for
// root: the user made it so). When a damaged file moved aside cannot be moved back after a
// failed save, it stays at AsidePath, where the next start reads it.
std::optional<SaveFailure> SaveTapeFile(const std::string& path, std::string_view bytes,
                                        SysCalls& sys);

}  // namespace tallimo

// The data file and the notes file beside it as files: their names, reading them within the
// loader's bound, and replacing them with new bytes so that no save destroys a file that does
// not read whole.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "store/format.h"
#include "store/notes.h"
#include "store/replace.h"

namespace tallimo {

// The data file's name in the folder the calculator is given.
inline constexpr const char* kDataFileName = "tallimo10.txt";

// What reading the data file found: how the path looked, and the tape as far as it reads (the
// empty tape at 5 % unless Status is Read), with the notes of the notes file that fit its rows.
struct TapeFileRead {
    FileStatus Status = FileStatus::Missing;
    LoadedTape Tape;
    FileStatus NotesStatus = FileStatus::Missing;  // how the notes file's path looked
    // The notes file holds something that Tape.RowNote lacks (LoadedNotes::Whole): the name
    // in its folder under which the next save keeps it before it writes the notes anew, the
    // first that is free now: "tallimo10.notes.unreadable.txt", then -2, -3, ...
    std::optional<std::string> NotesKeptAs;
};

// The tape in the data file at path, or in the file a link there leads to (LeadsTo). When
// nothing is there, also through a link that leads where nothing is, the tape is the damaged
// file a cut-short save left at AsidePath beside that name, if one is there (in a folder that
// others may write, only a plain file of this user's with no second name: MayUse). Its notes
// are those of the notes file beside the file the path leads to, read by the same rules and
// within kMaxNotesBytes, for the rows whose equations they name; nothing there, or nothing
// that is a plain file that can be read, gives no notes.
TapeFileRead ReadTapeFile(const std::string& path, SysCalls& sys = RealSysCalls());

// The notes file beside a data file at data_path (links already followed), in its folder:
// "tallimo10.notes.txt".
std::string NotesPath(const std::string& data_path);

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

// Writes the bytes as the whole data file at path, and notes as the whole notes file beside
// it (NotesPath; the empty text removes it); through a link, the file it leads to, in that
// file's folder, also when nothing is there yet (LeadsTo, the rule ReadTapeFile reads by).
// The steps, each of which can fail with its errno: the lock (saves of one folder take turns,
// SaveLock; a save that waits longer than kSaveLockPatience for another is refused); reading
// what is there; keeping what must be kept; writing the new tape and the new notes each into a
// temporary file; and renaming the notes and then the tape into place, so that each file always
// holds its old content or its new one, whole. What is kept: a damaged file that a cut-short
// save left at AsidePath, and the old file itself, a whole tape as PreviousPath (one
// generation; when something that is not the save's own file stands there, as
// "tallimo10.previous-2.txt", -3, ...), a file that does not read whole as
// "tallimo10.unreadable.txt" (then -2, -3, ...), never partial there: copied when it is no
// longer than the loader reads, otherwise moved there by way of AsidePath; and a notes file
// that does not read whole for the old tape's rows (LoadedNotes::Whole) as
// "tallimo10.notes.unreadable.txt" (then -2, ...), copied, or moved there when it is longer than
// the loader reads. Every file written has the permissions of the one it replaces; the data
// file's are the aside file's where that stands in for a missing data file, and a new notes
// file takes the tape's. In a folder that others may write, no link of another user is
// followed and no lock, aside, previous or temporary file that is not this user's own is used
// or removed (MayUse). No value when saved; otherwise the step that failed (Notes set when it
// was the notes file's), with the data file as it was: a failure of the notes comes before
// the data file is touched, and when the data file cannot take the new tape after the notes
// were put in place, the old notes go back. A data path that leads neither to a plain file
// nor to nothing is refused (Place), as is a read-only file (ReadOnly, also for root: the user
// made it so); so is a notes path such as that, or a notes file that cannot be read, when
// there are notes to write; without notes, what is no plain file there or cannot be read is
// left as it is, and a read-only notes file is refused all the same, since its notes would
// come back. When a damaged file moved aside cannot be moved back after a failed save, it
// stays at AsidePath, where the next start reads it.
std::optional<SaveFailure> SaveTapeFile(const std::string& path, std::string_view bytes,
                                        std::string_view notes, SysCalls& sys);

}  // namespace tallimo

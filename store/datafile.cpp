// The data file as a file: reading it within the bound, and saving new bytes over it while
// keeping an old file that does not read whole, so that no save destroys it.
#include "store/datafile.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>

namespace tallimo {

namespace {

// Kept copies are numbered; beyond this many the save gives up.
constexpr int kMaxKeptCopies = 1000;

// The file's name with a tag before its extension, in its folder.
std::string Tagged(const std::string& file, const std::string& tag) {
    const std::filesystem::path p(file);
    return (p.parent_path() / (p.stem().string() + tag + p.extension().string())).string();
}

// The file's name tagged, numbered from the second one: "tallimo10.unreadable.txt",
// "tallimo10.unreadable-2.txt", ...
std::string Numbered(const std::string& file, const std::string& tag, int number) {
    return Tagged(file, tag + (number > 1 ? "-" + std::to_string(number) : ""));
}
// The names a file that does not read whole is kept under: "tallimo10.unreadable.txt" for
// the data file, "tallimo10.notes.unreadable.txt" for the notes file, and on.
std::string KeptName(const std::string& file, int number) {
    return Numbered(file, ".unreadable", number);
}
std::string PreviousName(const std::string& data_path, int number) {
    return Numbered(data_path, ".previous", number);
}

// Moves the file at from under the first free kept name of file: 0 or the errno; the name in
// *made.
int MoveToKeptName(const std::string& from, const std::string& file, SysCalls& sys,
                   std::string* made = nullptr) {
    return UnderFirstFreeName(
        kMaxKeptCopies, [&](int number) { return KeptName(file, number); },
        [&](const std::string& kept) { return MoveToNewName(from, kept, sys); }, made);
}

// Writes a copy of the old file under name, its temporary file one of file's: 0 or the errno.
int PutCopy(const std::string& name, const FileRead& old, Put how, const std::string& file,
            SysCalls& sys) {
    const auto failed = WriteWhole(name, old.Bytes, old.Mode & 07777, how, file, sys);
    return failed ? failed->Error : 0;
}

// Writes a copy of the old file, read whole, under the first kept name of file that is free:
// 0 or the errno; the name in *made.
int CopyToKeptName(const FileRead& old, const std::string& file, SysCalls& sys,
                   std::string* made = nullptr) {
    struct stat st {};
    const auto copy = [&](const std::string& kept) {
        return sys.Lstat(kept.c_str(), &st) == 0 ? EEXIST : PutCopy(kept, old, Put::New, file, sys);
    };
    return UnderFirstFreeName(
        kMaxKeptCopies, [&](int n) { return KeptName(file, n); }, copy, made);
}

// The first kept name of file that nothing stands under now, without its folder.
std::string FirstFreeKeptName(const std::string& file, SysCalls& sys) {
    struct stat st {};
    std::string free = KeptName(file, 1);
    UnderFirstFreeName(
        kMaxKeptCopies, [&](int n) { return KeptName(file, n); },
        [&](const std::string& kept) { return sys.Lstat(kept.c_str(), &st) == 0 ? EEXIST : 0; },
        &free);
    return NameOf(free);
}

// The data file at target, or, when nothing is there, the damaged file that a save cut short
// left aside.
FileRead ReadTapeBytes(const std::string& target, SysCalls& sys) {
    // One byte past the bound tells a file that is too long from one that just fits.
    FileRead file = ReadPlainFile(target, kMaxTapeBytes + 1, sys);
    if (file.Status == FileStatus::Missing) {
        FileRead aside = ReadPlainFile(AsidePath(target), kMaxTapeBytes + 1, sys, Whose::Mine);
        if (aside.Status == FileStatus::Read) file = std::move(aside);
    }
    return file;
}

// The notes file in one save: what is there, what must be kept, the new notes written and put
// in place before the data file, and the old notes put back when the data file then cannot
// take the new tape. Without notes to write, a notes file that reads is removed, so that a
// tape without notes has none; what is no plain file, or cannot be read, is left alone then.
class NotesSave {
  public:
    NotesSave(std::string_view notes, SysCalls& sys) : notes_(notes), sys_(sys) {}
    ~NotesSave() {
        if (!temp_.empty()) sys_.Unlink(temp_.c_str());
    }
    NotesSave(const NotesSave&) = delete;
    NotesSave& operator=(const NotesSave&) = delete;

    // What is beside the data file; while the save holds its lock, temporary files that
    // earlier saves of the notes left behind go.
    std::optional<SaveFailure> Look(const std::string& data, bool locked) {
        const bool writing = !notes_.empty();
        const auto target = LeadsTo(NotesPath(data), sys_);
        if (!target) {
            const int error = errno;
            leave_ = true;
            return Refused(writing, SaveStep::Place, error);
        }
        if (locked) RemoveStaleTemps(*target, sys_);
        old_ = ReadPlainFile(*target, kMaxNotesBytes + 1, sys_);
        path_ = old_.Path;
        switch (old_.Status) {
            case FileStatus::NotPlain:
                leave_ = true;
                return Refused(writing, SaveStep::Place, 0);
            case FileStatus::Unreadable:
                leave_ = true;
                return Refused(writing, SaveStep::Read, old_.Error);
            case FileStatus::Missing:
                leave_ = !writing;
                return std::nullopt;
            case FileStatus::Read:
                break;
        }
        // A read-only file is refused as the data file is, also when the tape has no notes
        // to write: left where it is, its notes would come back at the next start.
        return Refused(!MayWrite(path_, old_.Mode, sys_), SaveStep::ReadOnly, 0);
    }

    // Keeps a notes file that does not read whole for the old tape's rows: copied, or, when
    // it is too long to copy, moved to its kept name right before the new notes go in.
    std::optional<SaveFailure> Keep(const LoadedTape& old_tape) {
        if (old_.Status != FileStatus::Read || ParseNotes(old_.Bytes, old_tape).Whole) {
            return std::nullopt;
        }
        if (old_.Bytes.size() > kMaxNotesBytes) {
            move_old_ = true;
            return std::nullopt;
        }
        const int error = CopyToKeptName(old_, path_, sys_);
        return Refused(error != 0, SaveStep::Keep, error);
    }

    // The new notes into a temporary file, with the old file's permissions, else the tape's.
    std::optional<SaveFailure> Write(std::optional<mode_t> tape_mode) {
        if (leave_ || notes_.empty()) return std::nullopt;
        const auto mode =
            old_.Status == FileStatus::Read ? std::optional<mode_t>(old_.Mode & 07777) : tape_mode;
        TempFile temp = WriteTemp(notes_, mode, path_, sys_);
        if (temp.Failed) return Notes(*temp.Failed);
        temp_ = std::move(temp.Name);
        return std::nullopt;
    }

    // The new notes in place, or the old file removed. On a failure, what was taken away
    // comes back, never over anything.
    std::optional<SaveFailure> Put() {
        if (leave_) return std::nullopt;
        if (move_old_) {
            if (const int error = MoveToKeptName(path_, path_, sys_, &moved_to_)) {
                return Notes({SaveStep::Keep, error});
            }
        }
        const bool over = old_.Status == FileStatus::Read && !move_old_;
        if (!notes_.empty()) {
            const auto failed = PutTemp(temp_, path_, over ? Put::Over : Put::New, sys_);
            temp_.clear();
            if (failed) {
                struct stat st {};
                if (!moved_to_.empty()) {
                    MoveToNewName(moved_to_, path_, sys_);
                } else if (over && sys_.Lstat(path_.c_str(), &st) != 0 && errno == ENOENT) {
                    // Put, but not made durable, and taken away again.
                    PutCopy(path_, old_, Put::New, path_, sys_);
                }
                return Notes(*failed);
            }
        } else if (over && sys_.Unlink(path_.c_str()) != 0) {
            return Notes({SaveStep::Replace, errno});
        }
        return std::nullopt;
    }

    // The data file could not take the new tape after the notes were put: the old notes go
    // back, so that both files hold what they held.
    void Undo() {
        if (leave_) return;
        if (!moved_to_.empty()) {
            sys_.Rename(moved_to_.c_str(), path_.c_str(), 0);
        } else if (old_.Status == FileStatus::Read) {
            PutCopy(path_, old_, Put::Over, path_, sys_);
        } else {
            sys_.Unlink(path_.c_str());
        }
    }

  private:
    static SaveFailure Notes(SaveFailure f) {
        f.Notes = true;
        return f;
    }
    static std::optional<SaveFailure> Refused(bool refused, SaveStep step, int error) {
        if (!refused) return std::nullopt;
        return Notes({step, error});
    }

    std::string_view notes_;  // empty: the tape has none
    SysCalls& sys_;
    bool leave_ = false;  // nothing to do, or nothing there that the save may touch
    std::string path_;    // the notes file, links followed
    FileRead old_;        // what was there
    bool move_old_ = false;
    std::string moved_to_;  // where the old file went when it was moved to its kept name
    std::string temp_;      // the new notes, written and not yet put
};

}  // namespace

std::string PreviousPath(const std::string& data_path) { return PreviousName(data_path, 1); }

std::string AsidePath(const std::string& data_path) { return Tagged(data_path, ".aside"); }

std::string LockPath(const std::string& data_path) { return data_path + ".lock"; }

std::string NotesPath(const std::string& data_path) { return Tagged(data_path, ".notes"); }

TapeFileRead ReadTapeFile(const std::string& path, SysCalls& sys) {
    // The file a save replaces, also when a link leads to it and nothing is there.
    const auto target = LeadsTo(path, sys);
    TapeFileRead r;
    if (!target) {
        r.Status = FileStatus::NotPlain;
        return r;
    }
    const FileRead file = ReadTapeBytes(*target, sys);
    r.Status = file.Status;
    if (file.Status == FileStatus::Read) r.Tape = ParseTape(file.Bytes);
    // A path that no save can replace keeps its notes file as it is, too.
    if (file.Status != FileStatus::Read && file.Status != FileStatus::Missing) return r;

    // The notes, for the rows the tape holds.
    const auto notes_at = LeadsTo(NotesPath(*target), sys);
    if (!notes_at) {
        r.NotesStatus = FileStatus::NotPlain;
        return r;
    }
    const FileRead notes = ReadPlainFile(*notes_at, kMaxNotesBytes + 1, sys);
    r.NotesStatus = notes.Status;
    if (notes.Status != FileStatus::Read) return r;
    LoadedNotes loaded = ParseNotes(notes.Bytes, r.Tape);
    r.Tape.RowNote = std::move(loaded.RowNote);
    if (!loaded.Whole) r.NotesKeptAs = FirstFreeKeptName(notes.Path, sys);
    return r;
}

std::optional<SaveFailure> SaveTapeFile(const std::string& path, std::string_view bytes,
                                        std::string_view notes, SysCalls& sys) {
    // Where the tape goes: through a link, the file it leads to, by the rule the start reads
    // by, so that a save replaces the file it loaded; its folder may not exist before the
    // first save.
    const auto target = LeadsTo(path, sys);
    if (!target) return SaveFailure{SaveStep::Place, errno};
    const std::string& data = *target;
    if (!MakeFolders(FolderOf(data), sys)) return SaveFailure{SaveStep::Place, errno};

    // 1. The lock: the saves of one folder take turns. While it is held, no other save can be
    // using a temporary file, so those that saves cut short left behind go.
    const SaveLock lock(LockPath(data), sys, kSaveLockPatience);
    if (const auto failed = lock.Failure()) return failed;
    const bool locked = lock.Got() == SaveLock::Result::Held;
    if (locked) RemoveStaleTemps(data, sys);

    // 2. What is there: nothing, or a plain file that may be replaced; and beside it the notes
    // file, by the same rules.
    const FileRead old = ReadPlainFile(data, kMaxTapeBytes + 1, sys);
    switch (old.Status) {
        case FileStatus::NotPlain:
            return SaveFailure{SaveStep::Place, 0};
        case FileStatus::Unreadable:
            return SaveFailure{SaveStep::Read, old.Error};
        case FileStatus::Read:
            if (!MayWrite(old.Path, old.Mode, sys)) return SaveFailure{SaveStep::ReadOnly, 0};
            break;
        case FileStatus::Missing:
            break;
    }
    NotesSave notes_save(notes, sys);
    if (const auto failed = notes_save.Look(data, locked)) return failed;

    // 3. What must be kept, so that no save destroys a tape or a note. First notes that do
    // not fit the rows of the tape they were saved with, as the start would read it.
    const std::string aside = AsidePath(data);
    const LoadedTape old_tape =
        old.Status == FileStatus::Read
            ? ParseTape(old.Bytes)
            : ParseTape(ReadPlainFile(aside, kMaxTapeBytes + 1, sys, Whose::Mine).Bytes);
    if (const auto failed = notes_save.Keep(old_tape)) return failed;
    // Then a damaged file that a cut-short save left aside: its permissions are the tape's
    // when it stands in for a missing data file. In a folder that others may write, only one
    // of this user's.
    const bool shared = OthersMayWrite(FolderOf(data), sys);
    std::optional<mode_t> mode;
    if (old.Status == FileStatus::Read) mode = old.Mode & 07777;
    struct stat st {};
    if (sys.Lstat(aside.c_str(), &st) == 0 && MayUse(st, shared, Whose::Mine, sys)) {
        if (!mode) mode = st.st_mode & 07777;
        if (const int error = MoveToKeptName(aside, data, sys)) {
            return SaveFailure{SaveStep::Keep, error};
        }
    }
    // Then the old file: a whole tape as the previous one, replacing only a previous file of
    // the save's own (anything else there keeps the old tape under the next free name); a
    // damaged file under the first free kept name, copied when it is no longer than the
    // loader reads, otherwise moved aside now and given its kept name once the new tape is in
    // place. old_at is where the old tape is then, to go back under its own name when the new
    // one cannot take it.
    std::string old_at;
    if (old.Status == FileStatus::Read) {
        int error = 0;
        if (old_tape.Whole) {
            const auto previous = [&](const std::string& name) {
                return sys.Lstat(name.c_str(), &st) == 0 && !MayUse(st, true, Whose::Mine, sys)
                           ? EEXIST
                           : PutCopy(name, old, Put::Over, data, sys);
            };
            error = UnderFirstFreeName(
                kMaxKeptCopies, [&](int n) { return PreviousName(data, n); }, previous, &old_at);
        } else if (old.Bytes.size() <= kMaxTapeBytes) {
            error = CopyToKeptName(old, data, sys, &old_at);
        } else {
            old_at = aside;
            error = MoveToNewName(data, aside, sys);
        }
        if (error != 0) return SaveFailure{SaveStep::Keep, error};
    }
    // From here on a failed save puts the old tape back under its own name when nothing is
    // there now: moved aside, or replaced by a new file that could not be made durable. When
    // even that fails, a damaged file stays aside, where the next start reads it and the next
    // save keeps it, so the tape is never only under a name that nothing looks at.
    const auto put_back = [&](const SaveFailure& failed) {
        if (!old_at.empty() && sys.Lstat(data.c_str(), &st) != 0 && errno == ENOENT) {
            MoveToNewName(old_at, data, sys);
        }
        return failed;
    };

    // 4. The new tape and the new notes, each written into a temporary file.
    const TempFile tape_temp = WriteTemp(bytes, mode, data, sys);
    if (tape_temp.Failed) return put_back(*tape_temp.Failed);
    std::optional<SaveFailure> failed = notes_save.Write(mode);
    // 5. Renamed into place: the notes first, so that the data file stays as it was whenever
    // the notes cannot be put; then the tape over the old file, or, where nothing is (the
    // old file moved aside), only while the name is still free.
    if (!failed) failed = notes_save.Put();
    if (failed) {
        sys.Unlink(tape_temp.Name.c_str());
        return put_back(*failed);
    }
    const bool moved_aside = old_at == aside;
    const Put how = old.Status == FileStatus::Missing || moved_aside ? Put::New : Put::Over;
    if (const auto not_put = PutTemp(tape_temp.Name, data, how, sys)) {
        notes_save.Undo();
        return put_back(*not_put);
    }
    // Saved; a damaged file still aside is kept by the next save.
    if (moved_aside) MoveToKeptName(aside, data, sys);
    return std::nullopt;
}

}  // namespace tallimo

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

// The data file's name with a tag before its extension, in its folder.
std::string Tagged(const std::string& data_path, const std::string& tag) {
    const std::filesystem::path p(data_path);
    return (p.parent_path() / (p.stem().string() + tag + p.extension().string())).string();
}

// The data file's name tagged, numbered from the second one: "tallimo10.unreadable.txt",
// "tallimo10.unreadable-2.txt", ...
std::string Numbered(const std::string& data_path, const std::string& tag, int number) {
    return Tagged(data_path, tag + (number > 1 ? "-" + std::to_string(number) : ""));
}
std::string KeptName(const std::string& data_path, int number) {
    return Numbered(data_path, ".unreadable", number);
}
std::string PreviousName(const std::string& data_path, int number) {
    return Numbered(data_path, ".previous", number);
}

// Moves the file at from under the first free kept name of the data file: 0 or the errno.
int MoveToKeptName(const std::string& from, const std::string& data_path, SysCalls& sys) {
    return UnderFirstFreeName(
        kMaxKeptCopies, [&](int number) { return KeptName(data_path, number); },
        [&](const std::string& kept) { return MoveToNewName(from, kept, sys); });
}

// Writes a copy of the old file under name, its temporary file one of the data file's: 0 or
// the errno.
int PutCopy(const std::string& name, const FileRead& old, Put how, const std::string& data_path,
            SysCalls& sys) {
    const auto failed = WriteWhole(name, old.Bytes, old.Mode & 07777, how, data_path, sys);
    return failed ? failed->Error : 0;
}

}  // namespace

std::string PreviousPath(const std::string& data_path) { return PreviousName(data_path, 1); }

std::string AsidePath(const std::string& data_path) { return Tagged(data_path, ".aside"); }

std::string LockPath(const std::string& data_path) { return data_path + ".lock"; }

TapeFileRead ReadTapeFile(const std::string& path, SysCalls& sys) {
    // The file a save replaces, also when a link leads to it and nothing is there.
    const auto target = LeadsTo(path, sys);
    if (!target) return {FileStatus::NotPlain, LoadedTape{}};
    // One byte past the bound tells a file that is too long from one that just fits.
    FileRead file = ReadPlainFile(*target, kMaxTapeBytes + 1, sys);
    // A save cut short while it had a damaged file moved aside: that file is the tape.
    if (file.Status == FileStatus::Missing) {
        FileRead aside = ReadPlainFile(AsidePath(*target), kMaxTapeBytes + 1, sys, Whose::Mine);
        if (aside.Status == FileStatus::Read) file = std::move(aside);
    }
    if (file.Status != FileStatus::Read) return {file.Status, LoadedTape{}};
    return {file.Status, ParseTape(file.Bytes)};
}

std::optional<SaveFailure> SaveTapeFile(const std::string& path, std::string_view bytes,
                                        SysCalls& sys) {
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
    if (lock.Got() == SaveLock::Result::Held) RemoveStaleTemps(data, sys);

    // 2. What is there: nothing, or a plain file that may be replaced.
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

    // 3. What must be kept, so that no save destroys a tape. First a damaged file that a
    // cut-short save left aside: its permissions are the tape's when it stands in for a
    // missing data file. In a folder that others may write, only one of this user's.
    const std::string aside = AsidePath(data);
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
        if (ParseTape(old.Bytes).Whole) {
            const auto previous = [&](const std::string& name) {
                return sys.Lstat(name.c_str(), &st) == 0 && !MayUse(st, true, Whose::Mine, sys)
                           ? EEXIST
                           : PutCopy(name, old, Put::Over, data, sys);
            };
            error = UnderFirstFreeName(
                kMaxKeptCopies, [&](int n) { return PreviousName(data, n); }, previous, &old_at);
        } else if (old.Bytes.size() <= kMaxTapeBytes) {
            const auto copy = [&](const std::string& kept) {
                return sys.Lstat(kept.c_str(), &st) == 0 ? EEXIST
                                                         : PutCopy(kept, old, Put::New, data, sys);
            };
            error = UnderFirstFreeName(
                kMaxKeptCopies, [&](int n) { return KeptName(data, n); }, copy, &old_at);
        } else {
            old_at = aside;
            error = MoveToNewName(data, aside, sys);
        }
        if (error != 0) return SaveFailure{SaveStep::Keep, error};
    }

    // 4 and 5. The new tape, written into a temporary file and renamed into the data file's
    // place: over the old file, or, where nothing is (the old file moved aside), only while
    // the name is still free.
    const bool moved_aside = old_at == aside;
    const Put how = old.Status == FileStatus::Missing || moved_aside ? Put::New : Put::Over;
    if (const auto failed = WriteWhole(data, bytes, mode, how, data, sys)) {
        // The old tape goes back under its own name when nothing is there now: moved aside, or
        // replaced by a new file that could not be made durable. When even that fails, a
        // damaged file stays aside, where the next start reads it and the next save keeps it,
        // so the tape is never only under a name that nothing looks at.
        if (!old_at.empty() && sys.Lstat(data.c_str(), &st) != 0 && errno == ENOENT) {
            MoveToNewName(old_at, data, sys);
        }
        return failed;
    }
    // Saved; a damaged file still aside is kept by the next save.
    if (moved_aside) MoveToKeptName(aside, data, sys);
    return std::nullopt;
}

}  // namespace tallimo

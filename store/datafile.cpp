// The data file as a file: reading it within the bound, and saving new bytes over it while
// keeping an old file that does not read whole, so that no save destroys it.
#include "store/datafile.h"

#include <unistd.h>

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

// "tallimo10.unreadable.txt", then "tallimo10.unreadable-2.txt", ...
std::string KeptName(const std::string& data_path, int number) {
    return Tagged(data_path, ".unreadable" + (number > 1 ? "-" + std::to_string(number) : ""));
}

// Puts the file under the first free kept name by `keep` (a copy or a move); the kept name,
// or no value when that fails.
template <typename Keep>
std::optional<std::string> KeepUnderFreeName(const std::string& data_path, Keep keep) {
    return UnderFirstFreeName(
        kMaxKeptCopies, [&](int number) { return KeptName(data_path, number); }, keep);
}

// Moves the file at from under the first free kept name of the data file.
bool MoveToKeptName(const std::string& from, const std::string& data_path, SysCalls& sys) {
    const auto move = [&](const std::string& kept) { return MoveToNewName(from, kept, sys); };
    return KeepUnderFreeName(data_path, move).has_value();
}

// Root may write any file; a file without a single write bit was still made read-only on
// purpose, so the save refuses it for everyone.
bool MayReplace(const FileRead& old, SysCalls& sys) {
    return (old.Mode & 0222) != 0 && sys.Access(old.Path.c_str(), W_OK) == 0;
}

}  // namespace

std::string PreviousPath(const std::string& data_path) { return Tagged(data_path, ".previous"); }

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
        FileRead aside = ReadPlainFile(AsidePath(*target), kMaxTapeBytes + 1, sys);
        if (aside.Status == FileStatus::Read) file = std::move(aside);
    }
    if (file.Status != FileStatus::Read) return {file.Status, LoadedTape{}};
    return {file.Status, ParseTape(file.Bytes)};
}

namespace {

// The save itself, with the lock held (or on a file system without locks).
bool SaveLocked(const std::string& path, std::string_view bytes, SysCalls& sys) {
    const FileRead old = ReadPlainFile(path, kMaxTapeBytes + 1, sys);
    if (old.Status == FileStatus::NotPlain || old.Status == FileStatus::Unreadable) return false;
    // A damaged file that a cut-short save left aside is kept before anything else.
    const std::string aside = AsidePath(old.Path);
    struct stat st {};
    if (sys.Lstat(aside.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        !MoveToKeptName(aside, old.Path, sys)) {
        return false;
    }
    if (old.Status == FileStatus::Missing) return ReplaceFile(old.Path, bytes, std::nullopt, sys);
    if (!MayReplace(old, sys)) return false;
    if (ParseTape(old.Bytes).Whole) {
        const KeepOld previous{PreviousPath(old.Path), old.Bytes};
        return ReplaceFile(old.Path, bytes, old.Mode, sys, &previous);
    }
    if (old.Bytes.size() <= kMaxTapeBytes) {
        // What was read is the whole file: the copy needs no second look at it.
        const auto copy = [&](const std::string& kept) {
            return CreateWholeFile(kept, old.Bytes, old.Mode, old.Path, sys);
        };
        if (!KeepUnderFreeName(old.Path, copy)) return false;
        return ReplaceFile(old.Path, bytes, old.Mode, sys);
    }
    // Too long to copy within the bound: moved aside, the new file put in its place, and only
    // then given its kept name. Whatever stops this half way, the damaged file is whole under
    // the data file's name or the aside name, and the loader finds it under either.
    if (MoveToNewName(old.Path, aside, sys) != Created::Done) return false;
    if (ReplaceFile(old.Path, bytes, old.Mode, sys)) {
        // Saved; a damaged file still aside is kept by the next save.
        MoveToKeptName(aside, old.Path, sys);
        return true;
    }
    // The failed save is reported either way. The damaged file goes back under its own name;
    // when even that fails, it stays aside, where the next start reads it and the next save
    // keeps it, so the tape is never only under a name that nothing looks at.
    MoveToNewName(aside, old.Path, sys);
    return false;
}

}  // namespace

bool SaveTapeFile(const std::string& path, std::string_view bytes, SysCalls& sys) {
    // Followed by the rule the start reads by, so that a save replaces the file it loaded.
    const auto leads_to = LeadsTo(path, sys);
    if (!leads_to) return false;
    const std::string& target = *leads_to;
    // The user's state folder may not exist before the first save.
    if (!MakeFolders(FolderOf(target), sys)) return false;
    const SaveLock lock(LockPath(target), sys, kSaveLockPatience);
    switch (lock.Got()) {
        case SaveLock::Result::Held:
            RemoveStaleTemps(target, sys);
            break;
        case SaveLock::Result::Unsupported:
            break;  // no other save can be told apart, so no temporary file is touched
        case SaveLock::Result::Busy:
        case SaveLock::Result::Failed:
            return false;
    }
    // The link was followed above: the file under the lock is the one read and replaced.
    return SaveLocked(target, bytes, sys);
}

}  // namespace tallimo

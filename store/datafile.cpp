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

// "tallimo10.unreadable.txt", then "tallimo10.unreadable-2.txt", ...
std::string KeptName(const std::string& data_path, int number) {
    const std::filesystem::path p(data_path);
    std::string name = p.stem().string() + ".unreadable";
    if (number > 1) name += "-" + std::to_string(number);
    name += p.extension().string();
    return (p.parent_path() / name).string();
}

// Puts the file under the first free kept name by `keep` (a copy or a move); the kept name,
// or no value when that fails.
template <typename Keep>
std::optional<std::string> KeepUnderFreeName(const std::string& data_path, Keep keep) {
    for (int number = 1; number <= kMaxKeptCopies; ++number) {
        std::string kept = KeptName(data_path, number);
        switch (keep(kept)) {
            case Created::Done:
                return kept;
            case Created::Exists:
                continue;
            case Created::Failed:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

// Root may write any file; a file without a single write bit was still made read-only on
// purpose, so the save refuses it for everyone.
bool MayReplace(const FileRead& old, SysCalls& sys) {
    return (old.Mode & 0222) != 0 && sys.Access(old.Path.c_str(), W_OK) == 0;
}

}  // namespace

TapeFileRead ReadTapeFile(const std::string& path, SysCalls& sys) {
    // One byte past the bound tells a file that is too long from one that just fits.
    const FileRead file = ReadPlainFile(path, kMaxTapeBytes + 1, sys);
    if (file.Status != FileStatus::Read) return {file.Status, LoadedTape{}};
    return {file.Status, ParseTape(file.Bytes)};
}

bool SaveTapeFile(const std::string& path, std::string_view bytes, SysCalls& sys) {
    const FileRead old = ReadPlainFile(path, kMaxTapeBytes + 1, sys);
    switch (old.Status) {
        case FileStatus::Missing:
            // The user's state folder may not exist before the first save.
            return MakeFolders(FolderOf(old.Path), sys) &&
                   ReplaceFile(old.Path, bytes, std::nullopt, sys);
        case FileStatus::NotPlain:
        case FileStatus::Unreadable:
            return false;
        case FileStatus::Read:
            break;
    }
    if (!MayReplace(old, sys)) return false;
    if (ParseTape(old.Bytes).Whole) return ReplaceFile(old.Path, bytes, old.Mode, sys);

    if (old.Bytes.size() <= kMaxTapeBytes) {
        // What was read is the whole file: the copy needs no second look at it.
        const auto copy = [&](const std::string& kept) {
            return CreateNewFile(kept, old.Bytes, sys);
        };
        if (!KeepUnderFreeName(old.Path, copy)) return false;
        return ReplaceFile(old.Path, bytes, old.Mode, sys);
    }
    // Too long to copy within the bound: moved aside instead, and back when the save fails.
    const auto move = [&](const std::string& kept) { return MoveToNewName(old.Path, kept, sys); };
    const auto kept = KeepUnderFreeName(old.Path, move);
    if (!kept) return false;
    if (ReplaceFile(old.Path, bytes, old.Mode, sys)) return true;
    MoveToNewName(*kept, old.Path, sys);
    return false;
}

}  // namespace tallimo

// The data file's operations: reading it at start, saving it on F, and keeping a file that
// does not read whole so that no save destroys it.
#include "store/datafile.h"

#include <unistd.h>

#include <cassert>
#include <filesystem>
#include <utility>

#include "core/amount.h"
#include "tape/commit.h"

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

std::optional<LoadedTape> ReadTapeFile(const std::string& path, SysCalls& sys) {
    // One byte past the bound tells a file that is too long from one that just fits.
    const FileRead file = ReadPlainFile(path, kMaxTapeBytes + 1, sys);
    if (file.Status != FileStatus::Read) return std::nullopt;
    return ParseTape(file.Bytes);
}

void StartTape(Calc& c, const LoadedTape& tape) {
    // The window is drawn from the start state: row 0 in slot 0.
    assert(c.CurRow == 0 && c.TopRow == 0 && c.TotalAmt == Amount{});
    c.TaxRate = tape.TaxRate;
    c.LastRow = tape.LastRow;
    for (int i = 0; i <= tape.LastRow; ++i) {
        c.RowEqa[i] = tape.RowEqa[i];
        c.RowAns[i] = tape.RowAns[i];
    }
    if (tape.LastRow < 0) {
        // An empty tape: only slot 0 is drawn, and the total label keeps its empty caption.
        ShowCurRow(c);
        return;
    }
    c.TotalAmt = tape.TotalAmt;
    ShowAll(c);
    c.TotalWin = FormatAmount(c.TotalAmt);
}

void LoadTape(Calc& c, const std::string& program_dir) {
    LoadTape(c, program_dir, program_dir + "/" + kVoiceFolderName);
}

void LoadTape(Calc& c, const std::string& data_dir, const std::string& wav_dir) {
    c.WavDir = wav_dir + "/";
    c.DataPath = data_dir + "/" + kDataFileName;
    StartTape(c, ReadTapeFile(c.DataPath).value_or(LoadedTape{}));
}

bool SaveTape(const Calc& c) { return SaveTape(c, RealSysCalls()); }

bool SaveTape(const Calc& c, SysCalls& sys) {
    const auto bytes = TapeBytes(c);
    if (!bytes) return false;
    const FileRead old = ReadPlainFile(c.DataPath, kMaxTapeBytes + 1, sys);
    switch (old.Status) {
        case FileStatus::Missing:
            // The user's state folder may not exist before the first save.
            return MakeFolders(FolderOf(old.Path), sys) &&
                   ReplaceFile(old.Path, *bytes, std::nullopt, sys);
        case FileStatus::NotPlain:
        case FileStatus::Unreadable:
            return false;
        case FileStatus::Read:
            break;
    }
    if (!MayReplace(old, sys)) return false;
    if (ParseTape(old.Bytes).Whole) return ReplaceFile(old.Path, *bytes, old.Mode, sys);

    if (old.Bytes.size() <= kMaxTapeBytes) {
        // What was read is the whole file: the copy needs no second look at it.
        const auto copy = [&](const std::string& kept) {
            return CreateNewFile(kept, old.Bytes, sys);
        };
        if (!KeepUnderFreeName(old.Path, copy)) return false;
        return ReplaceFile(old.Path, *bytes, old.Mode, sys);
    }
    // Too long to copy within the bound: moved aside instead, and back when the save fails.
    const auto move = [&](const std::string& kept) { return MoveToNewName(old.Path, kept, sys); };
    const auto kept = KeepUnderFreeName(old.Path, move);
    if (!kept) return false;
    if (ReplaceFile(old.Path, *bytes, old.Mode, sys)) return true;
    MoveToNewName(*kept, old.Path, sys);
    return false;
}

void RowDownSave(Calc& c) { RowDownSave(c, RealSysCalls()); }

void RowDownSave(Calc& c, SysCalls& sys) {
    // The bindings refuse F during a read-back and in subtotal mode.
    assert(c.Reading == kOff && c.SubMode == kOff);
    if (c.CurRow > c.LastRow && c.LineIsEmpty()) {
        if (!SaveTape(c, sys)) ErrSound(c);
        return;
    }
    // Enter's commit and move; it refuses row 99 and a failed commit with the error sample.
    // Saving after its redraw of the current row writes the same file, since drawing changes
    // no row.
    const std::int16_t row = c.CurRow;
    RowDown(c);
    if (c.CurRow == row) return;
    // A failed save keeps the tape in memory as it is; the user can press F again.
    if (!SaveTape(c, sys)) ErrSound(c);
}

}  // namespace tallimo

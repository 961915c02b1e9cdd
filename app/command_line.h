// The program's command line: which mode it runs in and with which data folder, its help and
// version texts, and the modes that print the saved tape.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/fd_io.h"
#include "app/placement.h"
#include "listing/listing.h"

namespace tallimo {

enum class Mode { Window, Help, Version, Eval, Sum, Print, Csv, Pdf };

struct Options {
    Mode Run = Mode::Window;
    std::vector<std::string> Lines;      // --eval LINE..., --sum LINE...
    std::string PdfPath;                 // --pdf FILE
    std::optional<std::string> DataDir;  // --data-dir DIR
    std::optional<Paper> Sheet;          // --paper a4|letter; else the locale's
    bool DisplayOption = false;          // -platform NAME or -display NAME, for the window
    std::string Error;                   // what is wrong with the command line, if anything
};

// Exit statuses of every mode but --eval and --sum (which have their own, in eval_lines.h): the
// whole tape read and printed, a damaged tape printed up to the damage, nothing read or written.
inline constexpr int kDone = 0;
inline constexpr int kPartly = 1;
inline constexpr int kFailed = 2;

// Reads the arguments after the program's name, before anything of the window exists.
// --data-dir DIR (or --data-dir=DIR) may stand before any mode; --eval and --sum take every
// argument after them as a line. The window also takes the window system's own options (-platform
// NAME, -display NAME, -style NAME, -reverse, ...), which it hands on. Two modes, a mode with a
// missing or extra value, or any other argument set Error. --paper a4|letter (or
// --paper=...) may stand anywhere before --eval or --sum.
Options ParseOptions(const std::vector<std::string>& args);

// The few lines of usage that follow a message about a wrong command line.
std::string ShortUsage();

// The --help text, with the folders in use.
std::string HelpText(const Placement& placement);

// The --version text: the version, the copyright and licence, and that there is no warranty.
std::string VersionText();

// Writes text to out; on a failure says so on err, with what was being written. Returns kDone
// or kFailed.
int WriteText(const WriteOutput& out, const std::string& text, const char* what, std::ostream& err);

// The saved tape of the data folder in use, as far as it reads, and the status to end with:
// kDone when the whole tape was read (a missing data file in an existing folder is the empty
// tape of a first start), kPartly when a damaged file was read up to the damage, kFailed
// when nothing could be read (no such folder, not a folder, not a plain file, unreadable).
// The tape carries the notes of the notes file beside the data file that fit its rows, read
// as the window's start reads them; a notes file that gives fewer notes than it holds, or
// cannot be read, is kPartly too. For kPartly and kFailed a message goes to err.
struct SavedTape {
    int Status = kDone;
    TapeView Tape;
};
SavedTape ReadSavedTape(const Placement& placement, std::ostream& err);

// --print and --csv: the saved tape, read and never written. Returns the status of reading
// it, or kFailed with a message on err when the output cannot be written; nothing is printed
// when nothing could be read.
int PrintTape(const Placement& placement, Mode mode, const WriteOutput& out, std::ostream& err);

// Writes bytes to the file at path, replacing it atomically (through a link, the file it
// leads to). Refuses what is not a plain file. Returns kDone, or kFailed with a message on err.
int WriteOutputFile(const std::string& path, const std::string& bytes, std::ostream& err);

}  // namespace tallimo

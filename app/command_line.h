// The program's command line: which mode it runs in and with which data folder, and the modes
// that print the saved tape.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/placement.h"
#include "listing/listing.h"

namespace tallimo {

enum class Mode { Window, Help, Version, Eval, Print, Csv, Pdf };

struct Options {
    Mode Run = Mode::Window;
    std::vector<std::string> Lines;      // --eval LINE...
    std::string PdfPath;                 // --pdf FILE
    std::optional<std::string> DataDir;  // --data-dir DIR
    std::optional<Paper> Sheet;          // --paper a4|letter; else the locale's
    std::vector<std::string> Rest;       // left for the window system (-platform ...)
    std::string Error;                   // what is wrong with the command line, if anything
};

// Reads the arguments after the program's name. --data-dir DIR (or --data-dir=DIR) may stand
// before any mode; --eval takes every argument after it as a line. Two modes, a mode with a
// missing or extra value, or an unknown "--" option set Error. --paper a4|letter (or
// --paper=...) may stand anywhere before --eval.
Options ParseOptions(const std::vector<std::string>& args);

// The usage text, with the folders in use.
void Usage(std::ostream& out, const Placement& placement);

// --print and --csv: the saved tape of the data folder in use, read and never written. A
// data file that is missing gives the empty tape the calculator would start with; one that is
// not a plain file, or does not read whole, is said on err. Returns 0, or 2 with a message
// on err when the output cannot be written.
int PrintTape(const Placement& placement, Mode mode, std::ostream& out, std::ostream& err);

// The saved tape as --print lays it out (and --pdf, on paper), printed today; the notes about
// a file that could not be read are written to err.
TapeView SavedListing(const Placement& placement, std::ostream& err);

// Writes bytes to the file at path, replacing it atomically (through a link, the file it
// leads to). Refuses what is not a plain file. Returns 0, or 2 with a message on err.
int WriteOutputFile(const std::string& path, const std::string& bytes, std::ostream& err);

}  // namespace tallimo

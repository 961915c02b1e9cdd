// Parsing the command line, the help and version texts, and printing the saved tape as a
// listing or as CSV.
#include "app/command_line.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/text.h"
#include "store/datafile.h"

namespace tallimo {

namespace {

// Turns the program's arguments into an Options record, builds the usage, help and version texts,
// and prints the saved tape. Parsing touches neither files nor streams: it reports a mistake only
// through Options.Error, so a caller has to look there before acting on the mode. The printing
// path runs from a resolved Placement through ReadSavedTape, which yields a view and a status, to
// the listing or CSV text and then the output callback. A read failure stops that path before any
// output, while a partly read tape is still printed and its status handed back. The functions
// share no mutable state; the placement, the output and the error stream are all passed in.
struct ModeName {
    const char* Flag;
    Mode Run;
};
// An argument has to equal a flag completely, so "--pdf=out.pdf" is not found here and ends as an
// unknown option.
constexpr ModeName kModes[] = {
    {"--help", Mode::Help},   {"-h", Mode::Help},     {"--version", Mode::Version},
    {"-V", Mode::Version},    {"--eval", Mode::Eval}, {"--sum", Mode::Sum},
    {"--print", Mode::Print}, {"--csv", Mode::Csv},   {"--pdf", Mode::Pdf},
};

// The window system's options that the window hands on to it, and whether each takes a value
// in the next argument; "-style=NAME" and "-stylesheet=FILE" are taken too.
struct WindowOption {
    const char* Flag;
    bool TakesValue;
};
constexpr WindowOption kWindowOptions[] = {
    {"-platform", true},        {"-platformpluginpath", true},
    {"-platformtheme", true},   {"-plugin", true},
    {"-display", true},         {"-geometry", true},
    {"-qwindowgeometry", true}, {"-qwindowicon", true},
    {"-qwindowtitle", true},    {"-session", true},
    {"-style", true},           {"-stylesheet", true},
    {"-reverse", false},        {"-widgetcount", false},
};

// Returns null when the argument is not a window option. Otherwise the pointer refers to static
// data, so the caller may keep it without owning it.
const WindowOption* WindowOptionOf(const std::string& arg) {
    for (const WindowOption& w : kWindowOptions) {
        if (arg == w.Flag) return &w;
    }
    // Stands for both joined forms. TakesValue is false because the value is already inside the
    // argument; with true, ParseOptions would skip the next argument as well. It is static so that
    // the returned pointer stays valid after the call.
    static constexpr WindowOption kWithValue{"", false};
    for (const char* joined : {"-style=", "-stylesheet="}) {
        if (arg.rfind(joined, 0) == 0) return &kWithValue;
    }
    return nullptr;
}

// An option that takes a value, as "--flag VALUE" or "--flag=VALUE": no value when args[i] is
// not that option; else its value, moving i past it, or an empty one when it is missing.
std::optional<std::optional<std::string>> OptionValue(const std::vector<std::string>& args,
                                                      std::size_t& i, std::string_view flag) {
    const std::string& a = args[i];
    if (a == flag) {
        // Two levels of optional keep two cases apart: here the outer one is set and the inner one
        // empty, meaning the flag was found without a value. The plain nullopt at the end means
        // that args[i] is some other argument.
        if (i + 1 >= args.size()) return std::optional<std::string>{};
        return args[++i];
    }
    // The size test comes first so that a[flag.size()] is a real character. For "--paper=a4" the
    // flag has 7 characters, a[7] is '=' and the value starts at 8, giving "a4". "--papers" has
    // 's' at 7 and does not match, and "--paper=" gives an empty value.
    if (a.size() > flag.size() && a.compare(0, flag.size(), flag) == 0 && a[flag.size()] == '=') {
        return a.substr(flag.size() + 1);
    }
    return std::nullopt;
}

TapeView ViewOf(const LoadedTape& t, const std::string& path) {
    return ViewOfTape(t, path, ListingDate());
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    bool mode_given = false;
    bool window_option = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Taken before OptionValue can move i. It is used only further down, where both
        // OptionValue calls have returned nothing and i is therefore unchanged.
        const bool has_next = i + 1 < args.size();
        if (const auto dir = OptionValue(args, i, "--data-dir")) {
            if (!*dir) {
                o.Error = "--data-dir needs a folder";
                return o;
            }
            o.DataDir = **dir;
            if (o.DataDir->empty()) o.Error = "--data-dir needs a folder";
            continue;
        }
        if (const auto paper = OptionValue(args, i, "--paper")) {
            // A missing value and an empty one both become "", which matches neither sheet and so
            // gives the same message as a wrong name.
            const std::string sheet = paper->value_or("");
            if (sheet == "a4") {
                o.Sheet = Paper::A4;
            } else if (sheet == "letter") {
                o.Sheet = Paper::Letter;
            } else {
                o.Error = "--paper takes a4 or letter";
                return o;
            }
            continue;
        }
        if (const WindowOption* w = WindowOptionOf(a)) {
            if (w->TakesValue && !has_next) {
                o.Error = a + " needs a value";
                return o;
            }
            // Steps over the value so that the next round does not take it for an argument of its
            // own: in "-platform xcb", "xcb" would be refused as unexpected.
            if (w->TakesValue) ++i;
            window_option = true;
            if (a == "-platform" || a == "-display") o.DisplayOption = true;
            continue;
        }
        const ModeName* mode = nullptr;
        for (const ModeName& m : kModes) {
            if (a == m.Flag) mode = &m;
        }
        if (mode == nullptr) {
            // The leading dash only chooses the wording: "-x" gives "unknown option -x", "x" gives
            // "unexpected argument x".
            o.Error = (a.rfind('-', 0) == 0 ? "unknown option " : "unexpected argument ") + a;
            return o;
        }
        // Repeating the same mode is refused too, as in "--print --print" or "--help -h".
        if (mode_given) {
            o.Error = std::string("only one of --help, --version, --eval, --sum, --print, ") +
                      "--csv and --pdf at a time";
            return o;
        }
        mode_given = true;
        o.Run = mode->Run;
        if (o.Run == Mode::Eval || o.Run == Mode::Sum) {
            // Everything after the flag is copied unparsed, and the break keeps the loop from
            // reading it as options. With "--data-dir d --sum 1+2 -3", i is 2 and Lines becomes
            // "1+2" and "-3". Lines stays empty when nothing follows, which the evaluation takes
            // as a request to read standard input.
            o.Lines.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        }
        if (o.Run == Mode::Pdf) {
            if (!has_next) {
                o.Error = "--pdf needs a file";
                return o;
            }
            o.PdfPath = args[++i];
            if (o.PdfPath.empty()) {
                o.Error = "--pdf '' names no file to write the PDF to";
                return o;
            }
        }
    }
    // Checked after the loop because a window option may stand before the mode, as in "-reverse
    // --print", when the mode is not yet known. Words after --eval or --sum are lines and never
    // set window_option.
    if (window_option && o.Run != Mode::Window) {
        o.Error = "the window system's options go with the window only";
    }
    return o;
}

std::string ShortUsage() {
    return "Usage: tallimo [--data-dir DIR] [--print | --csv | --pdf FILE]\n"
           "       tallimo --eval [LINE...]\n"
           "       tallimo --sum [LINE...]\n"
           "       tallimo --help | --version\n";
}

std::string HelpText(const Placement& placement) {
    return "Usage: tallimo [--data-dir DIR]           open the calculator window\n"
           "       tallimo --eval [LINE...]          evaluate each LINE (or each line of\n"
           "                                         standard input) as if typed and\n"
           "                                         committed; prints one answer or \"error\"\n"
           "                                         per line\n"
           "       tallimo --sum [LINE...]           the same lines as one column: prints\n"
           "                                         the rows with their running total and\n"
           "                                         the total ruled off, as --print does;\n"
           "                                         a refused line is left out and named\n"
           "                                         on standard error with its reason\n"
           "       tallimo [--data-dir DIR] --print  print the saved tape as a paper tape\n"
           "       tallimo [--data-dir DIR] --csv    write the saved tape as CSV\n"
           "       tallimo [--data-dir DIR] [--paper a4|letter] --pdf FILE\n"
           "                                         lay the saved tape out on PDF pages\n"
           "                                         (the paper of the locale unless given)\n"
           "       tallimo -V, --version             show the version and the licence\n"
           "       tallimo -h, --help                show this text\n"
           "\n"
           "--data-dir DIR, or else the environment variable TALLIMO_DATA_DIR, names the\n"
           "folder of the data file tallimo10.txt.\n"
           "\n"
           "Exit status: 0 when everything was done; 1 when --eval or --sum refused a line,\n"
           "or when --print, --csv or --pdf found a damaged data file and printed the rows\n"
           "before the damage, or left out notes it could not read; 2 when the command line\n"
           "is wrong, nothing could be read, or the output could not be written.\n"
           "\n"
           "Data folder in use (" +
           std::string(PlacementName(placement.Kind)) + "): " + placement.DataDir +
           "\n"
           "Voice folder: " +
           placement.WavDir + "\n";
}

std::string VersionText() {
    // The macros are joined to their neighbours as adjacent literals, so each must expand to a
    // string literal.
    return "tallimo " TALLIMO_VERSION
           "\n"
           "Copyright " TALLIMO_COPYRIGHT
           "\n"
           "License " TALLIMO_LICENSE
           ": you may use, copy, change and share this program under the\n"
           "terms of that licence, whose full text comes with the program (copyright).\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

int WriteText(const WriteOutput& out, const std::string& text, const char* what,
              std::ostream& err) {
    // The callback returns the error number itself, 0 for success, so the message does not depend
    // on errno.
    const int error = out(text);
    if (error == 0) return kDone;
    err << "tallimo: cannot write " << what << ": " << std::strerror(error) << "\n";
    return kFailed;
}

SavedTape ReadSavedTape(const Placement& placement, std::ostream& err) {
    const std::string path = PathIn(placement.DataDir, kDataFileName);
    SavedTape saved;
    // An empty view with the right path is set up first, so that each early return below hands
    // back a usable tape.
    saved.Tape = ViewOf(LoadedTape{}, path);
    const auto fail = [&](const std::string& why) {
        err << "tallimo: " << why << "; nothing printed\n";
        saved.Status = kFailed;
        return saved;
    };
    struct stat st {};
    // The folder is examined before the file because a missing data file counts as an empty tape
    // with status kDone. Without this test a mistyped folder could pass for a first start.
    if (RealSysCalls().Stat(placement.DataDir.c_str(), &st) != 0) {
        // Kept at once, since building the message calls other functions that may change errno.
        const int error = errno;
        // The state folder of an installed calculator is made by its first save.
        if (error == ENOENT && placement.Kind == PlacementKind::Installed) return saved;
        return fail("the data folder " + placement.DataDir + " cannot be found (" +
                    std::strerror(error) + ")");
    }
    if (!S_ISDIR(st.st_mode)) return fail(placement.DataDir + " is not a folder");

    const TapeFileRead read = ReadTapeFile(path);
    switch (read.Status) {
        case FileStatus::Missing:
            return saved;
        case FileStatus::NotPlain:
            return fail(path + " is not a plain file");
        case FileStatus::Unreadable:
            return fail(path + " cannot be read");
        case FileStatus::Read:
            break;
    }
    // Built before the test for damage, so a damaged file still delivers the rows that were read.
    saved.Tape = ViewOf(read.Tape, path);
    if (!read.Tape.Whole) {
        err << "tallimo: " << path << " could not be read completely; printed the rows "
            << "before the damage\n";
        saved.Status = kPartly;
    }
    // The notes of the window's start, printed with their rows: what does not fit is left out.
    const char* left_out = read.NotesKeptAs ? "could not be read completely"
                           : read.NotesStatus == FileStatus::NotPlain   ? "is not a plain file"
                           : read.NotesStatus == FileStatus::Unreadable ? "cannot be read"
                                                                        : nullptr;
    // Independent of the test above: a damaged tape with unreadable notes gives both messages and
    // still ends as kPartly. Any other notes status leaves left_out null and the status alone.
    if (left_out) {
        err << "tallimo: " << NotesPath(path) << " " << left_out << "; printed the notes that "
            << "could be read\n";
        saved.Status = kPartly;
    }
    return saved;
}

int PrintTape(const Placement& placement, Mode mode, const WriteOutput& out, std::ostream& err) {
    const SavedTape saved = ReadSavedTape(placement, err);
    if (saved.Status == kFailed) return kFailed;
    const std::string text = mode == Mode::Csv ? TapeCsv(saved.Tape) : TapeListing(saved.Tape);
    // A failed write outranks a partly read tape: the result is then kFailed, not kPartly.
    if (WriteText(out, text, "the tape", err) != kDone) return kFailed;
    return saved.Status;
}

int WriteOutputFile(const std::string& path, const std::string& bytes, std::ostream& err) {
    SysCalls& sys = RealSysCalls();
    // The existing file is read for its status, its resolved Path and its Mode. The replacement
    // goes to old.Path rather than to path, so that a link stays in place.
    const FileRead old = ReadPlainFile(path, 0, sys);
    std::optional<SaveFailure> failed;
    switch (old.Status) {
        case FileStatus::Missing:
            failed = ReplaceFile(old.Path, bytes, std::nullopt, sys);
            break;
        case FileStatus::Read:
            // The mask keeps the permission, set-id and sticky bits and drops the file type:
            // 0100644 becomes 0644. A new file has no earlier mode, so the case above passes none.
            failed = ReplaceFile(old.Path, bytes, old.Mode & 07777, sys);
            break;
        case FileStatus::NotPlain:
        case FileStatus::Unreadable:
            err << "tallimo: " << path << " is not a plain file; nothing written\n";
            return kFailed;
    }
    if (!failed) return kDone;
    err << "tallimo: cannot write " << path << ": " << SaveReason(*failed) << "; nothing written\n";
    return kFailed;
}

}  // namespace tallimo

// Parsing the command line, and printing the saved tape as a listing or as CSV.
#include "app/command_line.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "listing/listing.h"
#include "store/datafile.h"

namespace tallimo {

namespace {

constexpr int kFailed = 2;

struct ModeName {
    const char* Flag;
    Mode Run;
};
constexpr ModeName kModes[] = {
    {"--help", Mode::Help},   {"--version", Mode::Version}, {"--eval", Mode::Eval},
    {"--print", Mode::Print}, {"--csv", Mode::Csv},         {"--pdf", Mode::Pdf},
};

std::string DataPathOf(const Placement& p) { return p.DataDir + "/" + kDataFileName; }

TapeView ViewOf(const LoadedTape& t) {
    TapeView v;
    for (int i = 0; i <= t.LastRow; ++i) v.Rows.push_back({t.RowEqa[i], t.RowAns[i]});
    v.Total = t.TotalAmt;
    v.RatePercent = RatePercentText(t.TaxRate).value_or("5");
    return v;
}

// The tape the calculator would start with, and a note on err when that is not all the file.
TapeView SavedTape(const Placement& placement, std::ostream& err) {
    const std::string path = DataPathOf(placement);
    const TapeFileRead read = ReadTapeFile(path);
    if (read.Status == FileStatus::Missing) return ViewOf(read.Tape);
    if (read.Status != FileStatus::Read) {
        err << "tallimo: " << path << " is not a plain file that can be read; "
            << "showing an empty tape\n";
        return ViewOf(read.Tape);
    }
    if (!read.Tape.Whole) {
        err << "tallimo: " << path << " could not be read completely; showing the rows "
            << "before the damage\n";
    }
    return ViewOf(read.Tape);
}

int Written(std::ostream& out, std::ostream& err) {
    out.flush();
    if (out) return 0;
    err << "tallimo: cannot write the tape: " << std::strerror(errno ? errno : EIO) << "\n";
    return kFailed;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    bool mode_given = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--data-dir" || a.rfind("--data-dir=", 0) == 0) {
            if (a == "--data-dir") {
                if (i + 1 >= args.size()) {
                    o.Error = "--data-dir needs a folder";
                    return o;
                }
                o.DataDir = args[++i];
            } else {
                o.DataDir = a.substr(std::strlen("--data-dir="));
            }
            if (o.DataDir->empty()) o.Error = "--data-dir needs a folder";
            continue;
        }
        const ModeName* mode = nullptr;
        for (const ModeName& m : kModes) {
            if (a == m.Flag) mode = &m;
        }
        if (mode == nullptr) {
            if (a.rfind("--", 0) == 0 || mode_given) {
                o.Error = "unknown argument " + a;
                return o;
            }
            o.Rest.push_back(a);  // the window system's own options
            continue;
        }
        if (mode_given) {
            o.Error = std::string("only one of --help, --version, --eval, --print, --csv and ") +
                      "--pdf at a time";
            return o;
        }
        mode_given = true;
        o.Run = mode->Run;
        if (o.Run == Mode::Eval) {
            o.Lines.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        }
        if (o.Run == Mode::Pdf) {
            if (i + 1 >= args.size()) {
                o.Error = "--pdf needs a file";
                return o;
            }
            o.PdfPath = args[++i];
        }
    }
    if (o.Run != Mode::Window && !o.Rest.empty()) o.Error = "unknown argument " + o.Rest.front();
    return o;
}

void Usage(std::ostream& out, const Placement& placement) {
    out << "Usage: tallimo [--data-dir DIR]           open the calculator window\n"
           "       tallimo --eval [LINE...]          evaluate each LINE (or each line of\n"
           "                                         standard input) as if typed and\n"
           "                                         committed; prints one answer or \"error\"\n"
           "                                         per line\n"
           "       tallimo [--data-dir DIR] --print  print the saved tape as a paper tape\n"
           "       tallimo [--data-dir DIR] --csv    write the saved tape as CSV\n"
           "       tallimo [--data-dir DIR] --pdf FILE\n"
           "                                         lay the saved tape out on PDF pages\n"
           "       tallimo --version                 show the version\n"
           "       tallimo --help                    show this text\n"
           "\n"
           "--data-dir DIR, or else the environment variable TALLIMO_DATA_DIR, names the\n"
           "folder of the data file tallimo10.txt.\n"
           "\n"
           "Data folder in use ("
        << PlacementName(placement.Kind) << "): " << placement.DataDir
        << "\n"
           "Voice folder: "
        << placement.WavDir << "\n";
}

std::string SavedListing(const Placement& placement, std::ostream& err) {
    return TapeListing(SavedTape(placement, err));
}

int PrintTape(const Placement& placement, Mode mode, std::ostream& out, std::ostream& err) {
    const TapeView tape = SavedTape(placement, err);
    out << (mode == Mode::Csv ? TapeCsv(tape) : TapeListing(tape));
    return Written(out, err);
}

int WriteOutputFile(const std::string& path, const std::string& bytes, std::ostream& err) {
    SysCalls& sys = RealSysCalls();
    const FileRead old = ReadPlainFile(path, 0, sys);
    bool ok = false;
    switch (old.Status) {
        case FileStatus::Missing:
            ok = ReplaceFile(old.Path, bytes, std::nullopt, sys);
            break;
        case FileStatus::Read:
            ok = ReplaceFile(old.Path, bytes, old.Mode & 07777, sys);
            break;
        case FileStatus::NotPlain:
        case FileStatus::Unreadable:
            err << "tallimo: " << path << " is not a plain file; nothing written\n";
            return kFailed;
    }
    if (ok) return 0;
    err << "tallimo: cannot write " << path << "\n";
    return kFailed;
}

}  // namespace tallimo

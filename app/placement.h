// Where the calculator keeps its tape and finds its voice: beside the program when it runs
// portable, in the user's state folder when it is installed, or in a folder the user names.
#pragma once

#include <optional>
#include <string>

#include "store/replace.h"

namespace tallimo {

// What the choice is made from; every field comes from the program's environment.
struct PlacementInputs {
    std::string ExeDir;                       // the folder that holds the program, canonical
    std::optional<std::string> DataDirArg;    // --data-dir DIR
    std::optional<std::string> EnvDataDir;    // TALLIMO_DATA_DIR
    std::optional<std::string> XdgStateHome;  // XDG_STATE_HOME
    std::optional<std::string> Home;          // HOME
};

enum class PlacementKind { Portable, Installed, Chosen };

struct Placement {
    PlacementKind Kind = PlacementKind::Portable;
    std::string DataDir;  // the folder of "tallimo10.txt"
    std::string WavDir;   // the voice folder "tallimowave"
};

// Portable when the program's folder holds "tallimo10.txt", or is writable and lies outside
// /usr: the data file and the voice folder sit beside the program. Installed otherwise: the
// data file goes to $XDG_STATE_HOME/tallimo (default ~/.local/state/tallimo) and the voice
// folder is ../share/tallimo/tallimowave from the program. --data-dir, then
// TALLIMO_DATA_DIR, name the data folder outright; the voice folder then follows the program's
// own placement. Empty or relative XDG_STATE_HOME is ignored, as the desktop rules say.
// The program's folder is looked at through sys.
Placement ResolvePlacement(const PlacementInputs& in, SysCalls& sys = RealSysCalls());

// The inputs of this process: the program's folder and the environment.
PlacementInputs ProcessPlacementInputs(const std::string& exe_dir,
                                       const std::optional<std::string>& data_dir_arg);

// "portable", "installed" or "chosen", for --help.
const char* PlacementName(PlacementKind kind);

}  // namespace tallimo

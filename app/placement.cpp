// Choosing the data folder and the voice folder from the program's place and the environment.
#include "app/placement.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "store/datafile.h"
#include "voice/speak.h"

namespace tallimo {

namespace {

namespace fs = std::filesystem;

// Lstat does not follow links, so a symbolic link counts as existing even when its target is gone.
bool Exists(const fs::path& p, SysCalls& sys) {
    struct stat st {};
    return sys.Lstat(p.c_str(), &st) == 0;
}

// The system's program folders: nothing there is the user's to write, even when root may.
bool IsSystemFolder(const fs::path& dir) {
    const fs::path usr("/usr");
    const fs::path normal = dir.lexically_normal();
    // Paths are compared component by component, not as text: "/usr/bin" runs through all of
    // "/usr" and matches, while "/usrlocal" differs at its second component. Normalizing first
    // turns "/usr/../opt" into "/opt", which does not match.
    auto mismatch = std::mismatch(usr.begin(), usr.end(), normal.begin(), normal.end());
    return mismatch.first == usr.end();
}

// A folder whose write bits are all cleared counts as read-only even for root (MayWrite).
bool IsWritableFolder(const fs::path& dir, SysCalls& sys) {
    struct stat st {};
    if (sys.Stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return MayWrite(dir.string(), st.st_mode, sys);
}

bool RunsPortable(const std::string& exe_dir, SysCalls& sys) {
    const fs::path dir(exe_dir);
    // A data file already beside the program settles it, before the folder's write bits or a place
    // under /usr are considered.
    if (Exists(dir / kDataFileName, sys)) return true;
    return IsWritableFolder(dir, sys) && !IsSystemFolder(dir);
}

std::string InstalledWavDir(const std::string& exe_dir) {
    // From "/usr/bin" the ".." cancels "bin", giving a folder under "/usr/share/tallimo".
    return (fs::path(exe_dir) / ".." / "share" / "tallimo" / kVoiceFolderName).lexically_normal();
}

std::string StateFolder(const PlacementInputs& in) {
    // A relative or empty XDG_STATE_HOME is passed over, so the result does not depend on the
    // working directory.
    if (in.XdgStateHome && fs::path(*in.XdgStateHome).is_absolute()) {
        return (fs::path(*in.XdgStateHome) / "tallimo").string();
    }
    const std::string home = in.Home && !in.Home->empty() ? *in.Home : std::string("/");
    return (fs::path(home) / ".local" / "state" / "tallimo").string();
}

// Keeps an unset variable (no value) apart from one set to nothing (an empty string); callers test
// for emptiness themselves.
std::optional<std::string> Env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace

Placement ResolvePlacement(const PlacementInputs& in, SysCalls& sys) {
    const bool portable = RunsPortable(in.ExeDir, sys);
    Placement p;
    // The voice folder follows the program's place alone; a chosen data folder does not move it.
    p.WavDir =
        portable ? (fs::path(in.ExeDir) / kVoiceFolderName).string() : InstalledWavDir(in.ExeDir);
    // The argument wins over the environment and counts even when empty, whereas an empty
    // environment value counts as unset.
    const auto chosen = in.DataDirArg                              ? in.DataDirArg
                        : in.EnvDataDir && !in.EnvDataDir->empty() ? in.EnvDataDir
                                                                   : std::nullopt;
    if (chosen) {
        p.Kind = PlacementKind::Chosen;
        p.DataDir = *chosen;
    } else if (portable) {
        p.Kind = PlacementKind::Portable;
        p.DataDir = in.ExeDir;
    } else {
        p.Kind = PlacementKind::Installed;
        p.DataDir = StateFolder(in);
    }
    return p;
}

PlacementInputs ProcessPlacementInputs(const std::string& exe_dir,
                                       const std::optional<std::string>& data_dir_arg) {
    PlacementInputs in;
    in.ExeDir = exe_dir;
    in.DataDirArg = data_dir_arg;
    in.EnvDataDir = Env("TALLIMO_DATA_DIR");
    in.XdgStateHome = Env("XDG_STATE_HOME");
    in.Home = Env("HOME");
    // Without a usable HOME the password entry of the real user supplies it; if that fails too,
    // StateFolder falls back to "/".
    if (!in.Home || in.Home->empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
            in.Home = std::string(pw->pw_dir);
        }
    }
    return in;
}

const char* PlacementName(PlacementKind kind) {
    switch (kind) {
        case PlacementKind::Portable:
            return "portable";
        case PlacementKind::Installed:
            return "installed";
        case PlacementKind::Chosen:
            return "chosen";
    }
    // Reached only by a value outside the enumerators.
    return "portable";
}

}  // namespace tallimo

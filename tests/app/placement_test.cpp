// Where the tape and the voice are looked for: beside the program, in the user's state folder,
// or in a folder named on the command line or in the environment.
#include "app/placement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace tallimo {
namespace {

namespace fs = std::filesystem;

// A program folder of each kind under a fresh temporary prefix.
struct Prefix {
    ScratchFolder Folder;
    fs::path Root;
    // Folder is declared before Root, so the scratch folder exists by the time its path is copied.
    // Only bin is created; the share folder is left out, so the expected voice paths name folders
    // that are not on disk.
    explicit Prefix(const std::string& name) : Folder("placement-" + name), Root(Folder.Path()) {
        fs::create_directories(Root / "bin");
    }
    std::string Bin() const { return (Root / "bin").string(); }
    // Clears every write bit. The cases hold for root too, because placement wants a write bit in
    // the mode as well as granted access.
    void ReadOnlyBin() const { ::chmod(Bin().c_str(), 0555); }
    void DataFileInBin() const { std::ofstream(Root / "bin" / "tallimo10.txt") << "5\r\n -1 \r\n"; }
};

TEST(ResolvePlacement, ChoosesTheFoldersByPrecedence) {
    struct Case {
        const char* Name;
        bool ReadOnlyBin;
        bool DataFileInBin;
        // An empty optional is a variable or option that was not given, while "" is one given
        // without a value. The last case passes "" for Env and still expects the state folder.
        std::optional<std::string> Arg, Env, Xdg, Home;
        PlacementKind Kind;
        std::string DataDir;  // "<bin>" stands for the program's folder
        // Follows the program's folder and not the chosen data folder: with /env/dir and a
        // writable bin the voice is beside the program, with /arg/dir and a read-only bin it is
        // under share.
        bool VoiceBeside;     // voice folder beside the program, else under share/
    } cases[] = {
        {"writable program folder runs portable",
         false,
         false,
         {},
         {},
         {},
         "/home/u",
         PlacementKind::Portable,
         "<bin>",
         true},
        {"read-only folder with a data file stays portable",
         true,
         true,
         {},
         {},
         {},
         "/home/u",
         PlacementKind::Portable,
         "<bin>",
         true},
        {"read-only folder without one is installed",
         true,
         false,
         {},
         {},
         "/st",
         "/home/u",
         PlacementKind::Installed,
         "/st/tallimo",
         false},
        {"installed without XDG_STATE_HOME uses ~/.local/state",
         true,
         false,
         {},
         {},
         {},
         "/home/u",
         PlacementKind::Installed,
         "/home/u/.local/state/tallimo",
         false},
        {"a relative XDG_STATE_HOME is ignored",
         true,
         false,
         {},
         {},
         "rel/state",
         "/home/u",
         PlacementKind::Installed,
         "/home/u/.local/state/tallimo",
         false},
        {"the environment names the folder",
         false,
         false,
         {},
         "/env/dir",
         "/st",
         "/home/u",
         PlacementKind::Chosen,
         "/env/dir",
         true},
        {"--data-dir wins over the environment", true, false, "/arg/dir", "/env/dir", "/st",
         "/home/u", PlacementKind::Chosen, "/arg/dir", false},
        {"an empty environment variable names nothing",
         true,
         false,
         {},
         "",
         "/st",
         "/home/u",
         PlacementKind::Installed,
         "/st/tallimo",
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        // The case's index names its folder, as in "placement-2" for the third case. The
        // subtraction needs k to be a reference into the array; a copy would have an unrelated
        // address.
        Prefix prefix(std::to_string(&k - cases));
        // The data file has to be written before the write bits go, or an ordinary user could no
        // longer create it.
        if (k.DataFileInBin) prefix.DataFileInBin();
        if (k.ReadOnlyBin) prefix.ReadOnlyBin();
        const Placement p = ResolvePlacement({prefix.Bin(), k.Arg, k.Env, k.Xdg, k.Home});
        EXPECT_EQ(p.Kind, k.Kind);
        EXPECT_EQ(p.DataDir, k.DataDir == "<bin>" ? prefix.Bin() : k.DataDir);
        const fs::path voice = k.VoiceBeside ? prefix.Root / "bin" / "tallimowave"
                                             : prefix.Root / "share" / "tallimo" / "tallimowave";
        // Both sides are compared as text, so the expected path is brought to its normal form
        // without touching the disk.
        EXPECT_EQ(p.WavDir, voice.lexically_normal().string());
    }
}

TEST(ResolvePlacement, SystemFoldersAreNeverPortable) {
    // Root may write /usr/bin, but a program installed there keeps nothing beside itself.
    const Placement p = ResolvePlacement({"/usr/bin", {}, {}, "/st", "/home/u"});
    EXPECT_EQ(p.Kind, PlacementKind::Installed);
    EXPECT_EQ(p.DataDir, "/st/tallimo");
    // The share folder is the sibling of the program's folder: /usr/bin gives /usr/share.
    EXPECT_EQ(p.WavDir, "/usr/share/tallimo/tallimowave");
}

// The program's folder as the system calls describe it: what placement sees goes through the
// same seam as the data file, so a folder that only looks writable can be staged.
class StagedFolder : public SysCalls {
  public:
    bool HasDataFile = false;
    bool IsFolder = true;
    // Permission bits only; Stat adds the file type from IsFolder.
    mode_t Mode = 0755;
    // Kept apart from Mode because access() can grant root a write that the mode bits deny.
    bool AccessGranted = true;
    // The paths of all three calls in the order they were made.
    std::vector<std::string> Asked;

    int Lstat(const char* path, struct stat* st) override {
        Asked.push_back(path);
        // The comma expression sets errno first and then yields -1, as the real call reports a
        // missing file.
        if (!HasDataFile) return errno = ENOENT, -1;
        *st = {};
        st->st_mode = S_IFREG | 0644;
        return 0;
    }
    int Stat(const char* path, struct stat* st) override {
        Asked.push_back(path);
        *st = {};
        // With IsFolder false and Mode 0755 this is a regular file with write permission, so only
        // the type can rule it out.
        st->st_mode = (IsFolder ? S_IFDIR : S_IFREG) | Mode;
        return 0;
    }
    // The requested access mode is ignored; AccessGranted answers for any of them.
    int Access(const char* path, int) override {
        Asked.push_back(path);
        return AccessGranted ? 0 : (errno = EACCES, -1);
    }
};

TEST(ResolvePlacement, LooksAtTheProgramsFolderThroughTheSystemCalls) {
    struct {
        const char* name;
        bool data_file, folder;
        mode_t mode;
        bool access;
        PlacementKind want;
    } cases[] = {
        {"writable folder", false, true, 0755, true, PlacementKind::Portable},
        {"no write access", false, true, 0755, false, PlacementKind::Installed},
        {"no write bit, even for root", false, true, 0555, true, PlacementKind::Installed},
        {"not a folder", false, false, 0755, true, PlacementKind::Installed},
        {"a data file in a read-only folder", true, true, 0555, false, PlacementKind::Portable},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // A fresh object for each case, so Asked starts out empty.
        StagedFolder sys;
        sys.HasDataFile = tc.data_file;
        sys.IsFolder = tc.folder;
        sys.Mode = tc.mode;
        sys.AccessGranted = tc.access;
        // The folder need not exist, since the answers come from sys.
        const Placement p = ResolvePlacement({"/opt/calc/bin", {}, {}, "/st", "/home/u"}, sys);
        EXPECT_EQ(p.Kind, tc.want);
        // Stops here when nothing was asked, because front() on an empty vector is undefined.
        ASSERT_FALSE(sys.Asked.empty());
        // The data file is looked for before the folder's permissions, and finding it is enough:
        // the last case is portable despite mode 0555 and refused access.
        EXPECT_EQ(sys.Asked.front(), "/opt/calc/bin/tallimo10.txt");
    }
}

}  // namespace
}  // namespace tallimo

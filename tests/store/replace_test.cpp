// Plain files only: what the bounded reader opens and refuses, and how a replacement deals
// with leftovers, links and file systems that cannot exchange two names.
#include "store/replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "store/datafile.h"
#include "tests/support/fake_sys.h"
#include "tests/support/folder_fixture.h"

namespace tallimo {
namespace {

namespace fs = std::filesystem;

class PlainFiles : public FolderTest {
  protected:
    std::string At(const std::string& name) const { return PathIn(dir_, name); }
};

void MakeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    path.copy(addr.sun_path, path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
}

TEST_F(PlainFiles, ReadOpensNothingButAPlainFile) {
    WriteBytes(At("plain"), "5\r\n-1 \r\n");
    ASSERT_EQ(::mkfifo(At("fifo").c_str(), 0644), 0);
    fs::create_directory(At("folder"));
    MakeSocket(At("socket"));
    fs::create_symlink("/dev/zero", At("zero"));
    fs::create_symlink(At("fifo"), At("to-fifo"));
    fs::create_symlink(At("nowhere"), At("dangling"));
    fs::create_symlink("plain", At("to-plain"));
    struct {
        const char* name;
        FileStatus status;
        const char* resolved;  // the file read, when one is
    } cases[] = {
        {"plain", FileStatus::Read, "plain"},        {"to-plain", FileStatus::Read, "plain"},
        {"missing", FileStatus::Missing, nullptr},   {"fifo", FileStatus::NotPlain, nullptr},
        {"to-fifo", FileStatus::NotPlain, nullptr},  {"folder", FileStatus::NotPlain, nullptr},
        {"socket", FileStatus::NotPlain, nullptr},   {"zero", FileStatus::NotPlain, nullptr},
        {"dangling", FileStatus::NotPlain, nullptr},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        FakeSys sys;
        const FileRead r = ReadPlainFile(At(tc.name), 1000, sys);
        EXPECT_EQ(r.Status, tc.status);
        if (tc.resolved) {
            EXPECT_EQ(r.Path, At(tc.resolved));
            EXPECT_EQ(r.Bytes, "5\r\n-1 \r\n");
            EXPECT_EQ(sys.Opened, std::vector<std::string>{At(tc.resolved)});
        } else {
            EXPECT_EQ(r.Bytes, "");
            EXPECT_TRUE(sys.Opened.empty());  // not even opened, so a FIFO cannot block
        }
    }
}

// Where a link leads, held against where the kernel itself creates a file through it: a link
// that leads where nothing is names the file that an open which creates would make, in the
// canonical path of its folder; what the kernel cannot create through (a loop, more links than
// it follows, a folder that is not there) leads nowhere. A path that is no link is itself.
TEST_F(PlainFiles, LeadsToNamesWhereALinkLeadsAlsoWhenNothingIsThere) {
    using Links = std::vector<std::pair<std::string, std::string>>;
    // data, then hop1, hop2, ...: links links in all, the last one to "end".
    const auto chain = [](int links) {
        Links made;
        for (int i = 0; i < links; ++i) {
            made.emplace_back(i == 0 ? "data" : "hop" + std::to_string(i),
                              i + 1 == links ? "end" : "hop" + std::to_string(i + 1));
        }
        return made;
    };
    const struct {
        const char* name;
        Links links;       // at, to; the first at "data"
        const char* want;  // in the folder's canonical path; null: nowhere
    } cases[] = {
        {"a plain file", {{"data", "plain"}}, "plain"},
        {"nothing, relative", {{"data", "new"}}, "new"},
        {"nothing, absolute", {{"data", dir_ + "/sub/new"}}, "sub/new"},
        {"a chain, each relative to its link's folder",
         {{"data", "sub/hop"}, {"sub/hop", "../new"}},
         "new"},
        {"through a folder reached by a link", {{"data", "sublink/new"}}, "sub/new"},
        {"a folder", {{"data", "sub"}}, "sub"},
        {"a folder that is not there", {{"data", "gone/new"}}, nullptr},
        {"a name inside a plain file", {{"data", "plain/new"}}, nullptr},
        {"itself", {{"data", "data"}}, nullptr},
        {"a loop", {{"data", "hop"}, {"hop", "data"}}, nullptr},
        {"as many links as the kernel follows", chain(40), "end"},
        {"one link more", chain(41), nullptr},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        fs::create_directory(At("sub"));
        fs::create_directory_symlink("sub", At("sublink"));
        WriteBytes(At("plain"), "plain");
        for (const auto& [at, to] : tc.links) fs::create_symlink(to, At(at));
        const std::string real_dir = fs::canonical(dir_).string();
        const std::optional<std::string> leads = LeadsTo(At("data"), RealSysCalls());
        const int fd =
            ::open(At("data").c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
        if (tc.want) {
            EXPECT_EQ(leads, PathIn(real_dir, tc.want));
            if (!fs::is_directory(PathIn(real_dir, tc.want))) {
                EXPECT_GE(fd, 0);
                EXPECT_TRUE(fs::equivalent(At("data"), PathIn(real_dir, tc.want)));
            }
        } else {
            EXPECT_EQ(leads, std::nullopt);
            EXPECT_LT(fd, 0);
        }
        if (fd >= 0) ::close(fd);
    }
    EXPECT_EQ(LeadsTo(At("plain"), RealSysCalls()), At("plain"));
    EXPECT_EQ(LeadsTo(At("gone/data"), RealSysCalls()), At("gone/data"));
}

TEST_F(PlainFiles, ReadStopsAtTheCap) {
    const std::string bytes(100000, 'x');
    WriteBytes(At("big"), bytes);
    for (std::size_t cap : {std::size_t{0}, std::size_t{1}, std::size_t{16384}, std::size_t{16385},
                            std::size_t{99999}, std::size_t{200000}}) {
        SCOPED_TRACE(cap);
        const FileRead r = ReadPlainFile(At("big"), cap, RealSysCalls());
        EXPECT_EQ(r.Status, FileStatus::Read);
        EXPECT_EQ(r.Bytes, bytes.substr(0, cap));
    }
}

// Leftovers of saves cut short go, whatever they are; nothing else in the folder is touched:
// not another file's temporary files, not a name that only looks alike, not a folder.
TEST_F(PlainFiles, RemoveStaleTempsTakesOnlyTheLeftoversOfThisFilesSaves) {
    WriteBytes(At("victim"), "not yours");
    WriteBytes(At("data"), "old");
    WriteBytes(At("data.saving"), "5\r\n 9");          // an older save's fixed name
    WriteBytes(At("data.saving-k3j2h1g0f9"), "half");  // a save's own name
    ASSERT_EQ(::mkfifo(At("data.saving-fifo").c_str(), 0644), 0);
    fs::create_symlink(At("victim"), At("data.saving-link"));
    WriteBytes(At("data.savings"), "someone's");
    WriteBytes(At("other.saving-abc"), "another file's");
    fs::create_directory(At("data.saving-folder"));
    RemoveStaleTemps(At("data"), RealSysCalls());
    EXPECT_EQ(ReadBytes(At("victim")), "not yours");
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"data", "data.saving-folder", "data.savings",
                                                       "other.saving-abc", "victim"}));
}

// Every save writes under a name of its own, so that no save removes or overwrites another's
// unfinished file; a save leaves nothing behind but the file and the kept old one.
TEST_F(PlainFiles, ReplaceWritesUnderANewNameEachTimeAndKeepsTheOldFile) {
    const std::string data = At("tallimo10.txt"), previous = At("tallimo10.previous.txt");
    WriteBytes(data, "5\r\n-1 \r\n");
    FakeSys sys;
    ASSERT_EQ(SaveTapeFile(data, "6\r\n-1 \r\n", "", sys), std::nullopt);
    ASSERT_EQ(SaveTapeFile(data, "7\r\n-1 \r\n", "", sys), std::nullopt);
    EXPECT_EQ(ReadBytes(data), "7\r\n-1 \r\n");
    EXPECT_EQ(ReadBytes(previous), "6\r\n-1 \r\n");
    std::vector<std::string> temps;
    for (const std::string& path : sys.Opened) {
        if (path.rfind(data + ".saving-", 0) == 0) temps.push_back(path);
    }
    // Each save writes the previous tape and the new one.
    ASSERT_EQ(temps.size(), 4u);
    std::sort(temps.begin(), temps.end());
    EXPECT_EQ(std::unique(temps.begin(), temps.end()), temps.end());
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"tallimo10.previous.txt", "tallimo10.txt"}));
}

TEST_F(PlainFiles, ReplaceGivesTheNewFileTheModeAskedFor) {
    WriteBytes(At("data"), "old");
    ASSERT_EQ(ReplaceFile(At("data"), "new", mode_t{0640}, RealSysCalls()), std::nullopt);
    EXPECT_EQ(fs::status(At("data")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Without no-replace renames (FAT32, exFAT) a plain rename still saves, old file or none, and
// the old file is still kept as the previous one.
TEST_F(PlainFiles, ReplaceWorksOnAFileSystemThatCannotExchange) {
    const std::string data = At("tallimo10.txt"), previous = At("tallimo10.previous.txt");
    for (bool old_file : {true, false}) {
        SCOPED_TRACE(old_file ? "over an old file" : "a first save");
        fs::remove(data);
        fs::remove(previous);
        if (old_file) WriteBytes(data, "5\r\n-1 \r\n");
        FakeSys sys;
        sys.NoRenameFlags = true;
        EXPECT_EQ(SaveTapeFile(data, "8\r\n-1 \r\n", "", sys), std::nullopt);
        EXPECT_EQ(ReadBytes(data), "8\r\n-1 \r\n");
        if (old_file) {
            EXPECT_EQ(ReadBytes(previous), "5\r\n-1 \r\n");
            EXPECT_EQ(FolderNames(),
                      (std::vector<std::string>{"tallimo10.previous.txt", "tallimo10.txt"}));
        } else {
            EXPECT_EQ(FolderNames(), std::vector<std::string>{"tallimo10.txt"});
        }
        // ReplaceFile, which keeps nothing, the same.
        EXPECT_EQ(ReplaceFile(At("export"), "csv", std::nullopt, sys), std::nullopt);
        EXPECT_EQ(ReplaceFile(At("export"), "csv again", std::nullopt, sys), std::nullopt);
        EXPECT_EQ(ReadBytes(At("export")), "csv again");
        fs::remove(At("export"));
    }
}

TEST_F(PlainFiles, WriteWholeAsNewNeverTouchesWhatIsThere) {
    for (bool no_flags : {false, true}) {
        SCOPED_TRACE(no_flags ? "without rename flags" : "with rename flags");
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        WriteBytes(At("taken"), "first");
        fs::create_symlink(At("victim"), At("link"));
        FakeSys sys;
        sys.NoRenameFlags = no_flags;
        const auto create = [&](const char* name, std::optional<mode_t> mode) {
            return WriteWhole(At(name), "second", mode, Put::New, At(name), sys);
        };
        EXPECT_EQ(create("taken", std::nullopt), (SaveFailure{SaveStep::Replace, EEXIST}));
        EXPECT_EQ(create("link", std::nullopt), (SaveFailure{SaveStep::Replace, EEXIST}));
        EXPECT_EQ(create("free", mode_t{0640}), std::nullopt);
        EXPECT_EQ(ReadBytes(At("taken")), "first");
        EXPECT_FALSE(fs::exists(At("victim")));
        EXPECT_EQ(ReadBytes(At("free")), "second");
        EXPECT_EQ(fs::status(At("free")).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_EQ(FolderNames(), (std::vector<std::string>{"free", "link", "taken"}));
    }
}

TEST_F(PlainFiles, MoveToNewNameNeverReplaces) {
    for (bool no_flags : {false, true}) {
        SCOPED_TRACE(no_flags ? "without rename flags" : "with rename flags");
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        WriteBytes(At("a"), "a");
        WriteBytes(At("b"), "b");
        fs::create_symlink(At("nowhere"), At("dangling"));
        FakeSys sys;
        sys.NoRenameFlags = no_flags;
        EXPECT_EQ(MoveToNewName(At("a"), At("b"), sys), EEXIST);
        EXPECT_EQ(MoveToNewName(At("a"), At("dangling"), sys), EEXIST);
        EXPECT_EQ(ReadBytes(At("b")), "b");
        EXPECT_EQ(MoveToNewName(At("a"), At("c"), sys), 0);
        EXPECT_EQ(ReadBytes(At("c")), "a");
        EXPECT_EQ(FolderNames(), (std::vector<std::string>{"b", "c", "dangling"}));
    }
}

// Saves of one file take turns: a second lock waits for the first, gives up after its
// patience, and gets the lock once the first is gone; the lock file goes with the last holder.
TEST_F(PlainFiles, SaveLockLetsOneSaveAtATime) {
    const std::string lock = At("data.lock");
    FakeSys sys;
    {
        const SaveLock first(lock, sys, std::chrono::milliseconds(0));
        ASSERT_EQ(first.Got(), SaveLock::Result::Held);
        const auto start = sys.Now();
        const SaveLock second(lock, sys, std::chrono::milliseconds(1000));
        EXPECT_EQ(second.Got(), SaveLock::Result::Busy);
        EXPECT_GE(sys.Now() - start, std::chrono::milliseconds(1000));
        EXPECT_TRUE(fs::exists(lock));
    }
    EXPECT_FALSE(fs::exists(lock));
    const SaveLock again(lock, sys, std::chrono::milliseconds(0));
    EXPECT_EQ(again.Got(), SaveLock::Result::Held);
}

// Something that is not a plain file under the lock's name is never opened for writing, and
// refuses the save.
TEST_F(PlainFiles, SaveLockRefusesWhatIsNotAPlainFile) {
    fs::create_directory(At("folder.lock"));
    fs::create_symlink(At("victim"), At("link.lock"));
    ASSERT_EQ(::mkfifo(At("fifo.lock").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", At("device.lock"));
    for (const char* name : {"folder.lock", "link.lock", "fifo.lock", "device.lock"}) {
        SCOPED_TRACE(name);
        FakeSys sys;
        const SaveLock lock(At(name), sys, std::chrono::milliseconds(0));
        EXPECT_EQ(lock.Got(), SaveLock::Result::Failed);
        EXPECT_TRUE(sys.Opened.empty());  // not even opened
    }
    EXPECT_FALSE(fs::exists(At("victim")));
    EXPECT_TRUE(fs::is_fifo(At("fifo.lock")));
}

}  // namespace
}  // namespace tallimo

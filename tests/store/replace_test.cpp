// Plain files only: what the bounded reader opens and refuses, and how a replacement deals
// with leftovers, links and file systems that cannot exchange two names.
#include "store/replace.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fake_sys.h"
#include "tests/support/folder_fixture.h"

namespace tallimo {
namespace {

namespace fs = std::filesystem;

class PlainFiles : public FolderTest {
  protected:
    std::string At(const std::string& name) const { return dir_ + "/" + name; }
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

TEST_F(PlainFiles, ReplaceRemovesWhatACutShortSaveLeftBehind) {
    WriteBytes(At("victim"), "not yours");
    struct {
        const char* name;
        void (*leave)(const std::string& temp, const std::string& victim);
    } cases[] = {
        {"half a file", [](const std::string& t, const std::string&) { WriteBytes(t, "5\r\n 9"); }},
        {"a FIFO", [](const std::string& t, const std::string&) { ::mkfifo(t.c_str(), 0644); }},
        {"a link to another file",
         [](const std::string& t, const std::string& v) { fs::create_symlink(v, t); }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        WriteBytes(At("data"), "old");
        tc.leave(At("data.saving"), At("victim"));
        EXPECT_TRUE(ReplaceFile(At("data"), "new", std::nullopt, RealSysCalls()));
        EXPECT_EQ(ReadBytes(At("data")), "new");
        EXPECT_EQ(ReadBytes(At("victim")), "not yours");
        EXPECT_EQ(FolderNames(), (std::vector<std::string>{"data", "victim"}));
    }
}

TEST_F(PlainFiles, ReplaceRefusesWhenTheTemporaryNameCannotBeFreed) {
    WriteBytes(At("data"), "old");
    fs::create_directory(At("data.saving"));
    WriteBytes(At("data.saving/inside"), "kept");
    EXPECT_FALSE(ReplaceFile(At("data"), "new", std::nullopt, RealSysCalls()));
    EXPECT_EQ(ReadBytes(At("data")), "old");
    EXPECT_EQ(ReadBytes(At("data.saving/inside")), "kept");
}

TEST_F(PlainFiles, ReplaceGivesTheNewFileTheModeAskedFor) {
    WriteBytes(At("data"), "old");
    ASSERT_TRUE(ReplaceFile(At("data"), "new", mode_t{0640}, RealSysCalls()));
    EXPECT_EQ(fs::status(At("data")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Without exchange and no-replace renames a plain rename still saves, old file or none.
TEST_F(PlainFiles, ReplaceWorksOnAFileSystemThatCannotExchange) {
    for (bool old_file : {true, false}) {
        SCOPED_TRACE(old_file ? "over an old file" : "a first save");
        fs::remove(At("data"));
        if (old_file) WriteBytes(At("data"), "old");
        FakeSys sys;
        sys.NoRenameFlags = true;
        EXPECT_TRUE(ReplaceFile(At("data"), "new", std::nullopt, sys));
        EXPECT_EQ(ReadBytes(At("data")), "new");
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"data"});
    }
}

TEST_F(PlainFiles, CreateNewFileNeverTouchesWhatIsThere) {
    WriteBytes(At("taken"), "first");
    fs::create_symlink(At("victim"), At("link"));
    EXPECT_EQ(CreateNewFile(At("taken"), "second", RealSysCalls()), Created::Exists);
    EXPECT_EQ(CreateNewFile(At("link"), "second", RealSysCalls()), Created::Exists);
    EXPECT_EQ(CreateNewFile(At("free"), "second", RealSysCalls()), Created::Done);
    EXPECT_EQ(ReadBytes(At("taken")), "first");
    EXPECT_FALSE(fs::exists(At("victim")));
    EXPECT_EQ(ReadBytes(At("free")), "second");
}

TEST_F(PlainFiles, MoveToNewNameNeverReplaces) {
    WriteBytes(At("a"), "a");
    WriteBytes(At("b"), "b");
    EXPECT_EQ(MoveToNewName(At("a"), At("b"), RealSysCalls()), Created::Exists);
    EXPECT_EQ(ReadBytes(At("b")), "b");
    EXPECT_EQ(MoveToNewName(At("a"), At("c"), RealSysCalls()), Created::Done);
    EXPECT_EQ(ReadBytes(At("c")), "a");
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"b", "c"}));
}

}  // namespace
}  // namespace tallimo

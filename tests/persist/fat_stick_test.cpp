// Saves on a real FAT32 file system, mounted by tests/persist/fat_run.sh: renames that will not
// replace and renames that exchange are refused there, and a save still keeps a damaged file
// whole, keeps the previous tape and replaces the data file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "persist/persist.h"
#include "tests/support/fake_ports.h"
#include "tests/support/folder_fixture.h"

namespace tallimo {
namespace {

namespace fs = std::filesystem;

class FatStick : public FolderTest {
  protected:
    void SetUp() override {
        const char* mounted = std::getenv("TALLIMO_FAT_DIR");
        if (mounted == nullptr) GTEST_SKIP() << "no FAT file system mounted (fat_run.sh)";
        dir_ = std::string(mounted) + "/stick";
        fs::remove_all(dir_);
        fs::create_directory(dir_);
    }
    std::string At(const char* name) const { return dir_ + "/" + name; }
    // fusefat does not shorten a file opened with O_TRUNC: a file is written afresh instead.
    void Put(const char* name, const std::string& bytes) const {
        fs::remove(At(name));
        WriteBytes(At(name), bytes);
    }
};

TEST_F(FatStick, RefusesTheRenamesThatSavesPreferSoTheFallbacksRun) {
    Put("a", "a");
    Put("b", "b");
    struct {
        unsigned flags;
        const char* to;  // a free name for a no-replace rename, a taken one for an exchange
    } cases[] = {{RENAME_NOREPLACE, "c"}, {RENAME_EXCHANGE, "b"}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.flags);
        errno = 0;
        EXPECT_EQ(::renameat2(AT_FDCWD, At("a").c_str(), AT_FDCWD, At(tc.to).c_str(), tc.flags),
                  -1);
        EXPECT_EQ(errno, EINVAL);
    }
}

// The fault this mends: a damaged file over a mebibyte blocked every save on FAT.
TEST_F(FatStick, SaveOverADamagedFileOverAMebibyteKeepsItWhole) {
    std::string damaged = kExample;
    damaged.resize(std::size_t{3} << 19, 'x');  // 1.5 MiB
    Put("tallimo10.txt", damaged);
    FakeCalc f;
    LoadTape(f.C, dir_, dir_ + "/tallimowave");
    ASSERT_EQ(f.C.LastRow, 1);
    ASSERT_EQ(SaveTape(f.C), std::nullopt);
    EXPECT_EQ(ReadBytes(At("tallimo10.txt")), kExample);
    EXPECT_EQ(ReadBytes(At("tallimo10.unreadable.txt")), damaged);

    // Damaged again, and small: copied, the first kept file left as it is.
    const std::string small = "5\r\n 1 \r\n1+2\r\n 3 \r\n";
    Put("tallimo10.txt", small);
    ASSERT_EQ(SaveTape(f.C), std::nullopt);
    EXPECT_EQ(ReadBytes(At("tallimo10.unreadable.txt")), damaged);
    EXPECT_EQ(ReadBytes(At("tallimo10.unreadable-2.txt")), small);

    // A whole file is replaced and kept as the previous tape.
    f.C.RowEqa[1] = "10/5";
    f.C.RowAns[1] = Cents(200);
    f.C.TotalAmt = Cents(500);
    ASSERT_EQ(SaveTape(f.C), std::nullopt);
    EXPECT_EQ(ReadBytes(At("tallimo10.previous.txt")), kExample);
    EXPECT_EQ(ReadBytes(At("tallimo10.txt")), "5\r\n 1 \r\n1+2\r\n 3 \r\n10/5\r\n 2 \r\n 5 \r\n");
    EXPECT_EQ(FolderNames(),
              (std::vector<std::string>{"tallimo10.previous.txt", "tallimo10.txt",
                                        "tallimo10.unreadable-2.txt", "tallimo10.unreadable.txt"}));
}

}  // namespace
}  // namespace tallimo

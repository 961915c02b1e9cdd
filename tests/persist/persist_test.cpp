// The data file's operations: loading and drawing, keeping files that do not read whole, F,
// data paths that are not plain files, and saves that fail at any step or are cut short.
#include "persist/persist.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tape/commit.h"
#include "tape/rows.h"
#include "tests/persist/cut_short.h"
#include "tests/support/fake_ports.h"
#include "tests/support/fake_sys.h"
#include "tests/support/folder_fixture.h"
#include "tests/support/line.h"

namespace tallimo {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kUnit = kAmountScale;

// A fresh program folder for each test.
class DataFile : public FolderTest {
  protected:
    std::string DataPath() const { return dir_ + "/tallimo10.txt"; }
    std::string KeptPath(const char* suffix = "") const {
        return dir_ + "/tallimo10.unreadable" + suffix + ".txt";
    }
    std::string PreviousPath() const { return dir_ + "/tallimo10.previous.txt"; }

    void WriteData(const std::string& bytes) const { WriteBytes(DataPath(), bytes); }

    // Loads the folder's data file into a fresh calculator.
    void Load(FakeCalc& f) const { LoadTape(f.C, dir_, dir_ + "/tallimowave"); }

    // Loads file, puts the editor on row (with top in slot 0) holding line, or the stored row
    // when line is null, and removes the file so that only a save brings it back.
    void LoadAt(FakeCalc& f, const std::string& file, int row, int top, const char* line) const;
};

// Runs body in a child that has given up root (root writes anywhere) and returns its exit
// code, or -1 when the child could not run.
int ExitCodeAsNobody(const std::function<int()>& body) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)) {
            ::_exit(100);
        }
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Rows 1, 2, 3, ... with answers equal to their equations, as a file.
std::string NumberedFile(int rows) {
    std::string text = "5\r\n " + std::to_string(rows - 1) + " \r\n";
    long total = 0;
    for (int i = 1; i <= rows; ++i) {
        text += std::to_string(i) + "\r\n " + std::to_string(i) + " \r\n";
        total += i;
    }
    return text + " " + std::to_string(total) + " \r\n";
}

// A damaged file longer than the loader reads: a save moves it aside instead of copying it.
std::string DamagedBigFile() {
    std::string big = kExample;
    big.resize(std::size_t{2} << 20, 'x');
    return big;
}

// The names in a folder, sorted.
std::vector<std::string> SortedNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The same, each followed by a blank.
std::string NamesIn(const std::string& folder) {
    std::string all;
    for (const auto& n : SortedNames(folder)) all += n + " ";
    return all;
}

void DataFile::LoadAt(FakeCalc& f, const std::string& file, int row, int top,
                      const char* line) const {
    WriteData(file);
    Load(f);
    f.C.CurRow = static_cast<std::int16_t>(row);
    f.C.TopRow = static_cast<std::int16_t>(top);
    ShowAll(f.C);
    if (line) PutLine(f.C, line);
    fs::remove(DataPath());
}

// ---- Reading --------------------------------------------------------------------------------

TEST_F(DataFile, LoadReadsTheExampleAndDrawsRowZeroInTheEditor) {
    WriteData(kExample);
    FakeCalc f;
    Load(f);
    const Calc& c = f.C;
    EXPECT_EQ(c.DataPath, dir_ + "/tallimo10.txt");
    EXPECT_EQ(c.WavDir, dir_ + "/tallimowave/");
    EXPECT_EQ(c.TaxRate, ".05");
    EXPECT_EQ(c.LastRow, 1);
    EXPECT_EQ(c.RowEqa[0], "1+2");
    EXPECT_EQ(c.RowAns[0], Cents(300));
    EXPECT_EQ(c.RowEqa[1], "10/4");
    EXPECT_EQ(c.RowAns[1], Cents(250));
    EXPECT_EQ(c.TotalAmt, Cents(550));
    EXPECT_EQ(c.CurRow, 0);
    EXPECT_EQ(c.TopRow, 0);
    EXPECT_EQ(c.CurEqa, "1+2");
    EXPECT_EQ(c.EqaLen, 3);
    EXPECT_EQ(c.CurPos, 3);
    EXPECT_EQ(c.EqaWin[0], " 1+2==");
    EXPECT_EQ(c.AnsWin[0], "3   ");
    EXPECT_EQ(c.EqaWin[1], " 10/4");
    EXPECT_EQ(c.AnsWin[1], "2.50");
    EXPECT_EQ(c.EqaWin[2], "");
    EXPECT_EQ(c.AnsWin[2], BlankAns());
    EXPECT_EQ(c.TotalWin, "5.50");
    EXPECT_TRUE(f.Io.Samples.empty());
    EXPECT_EQ(ReadBytes(DataPath()), kExample);  // reading leaves the file alone
}

TEST_F(DataFile, LoadShowsTheTotalAsWrittenWhenItDisagreesWithTheAnswers) {
    WriteData("5\r\n 1 \r\n1+2\r\n 3 \r\n10/4\r\n 2.5 \r\n 100 \r\n");
    FakeCalc f;
    Load(f);
    EXPECT_EQ(f.C.LastRow, 1);
    EXPECT_EQ(f.C.TotalAmt, Cents(10000));
    EXPECT_EQ(f.C.TotalWin, "100   ");

    // The next commit carries on from that total: 3 -> 4 adds one.
    PutLine(f.C, "4");
    RowDownSave(f.C);
    EXPECT_EQ(f.C.TotalAmt, Cents(10100));
    EXPECT_EQ(ReadBytes(DataPath()), "5\r\n 1 \r\n4\r\n 4 \r\n10/4\r\n 2.5 \r\n 101 \r\n");
}

TEST_F(DataFile, LoadWithoutAFileStartsAnEmptyTapeAtFivePercent) {
    FakeCalc f;
    Load(f);
    EXPECT_EQ(f.C.LastRow, -1);
    EXPECT_EQ(f.C.TaxRate, ".05");
    EXPECT_EQ(f.C.TotalAmt, Amount{});
    EXPECT_EQ(f.C.EqaWin[0], " ==");
    EXPECT_EQ(f.C.AnsWin[0], BlankAns());
    EXPECT_EQ(f.C.TotalWin, "");
    EXPECT_FALSE(fs::exists(DataPath()));  // only a save creates it

    RowDownSave(f.C);
    EXPECT_TRUE(f.Io.Samples.empty());
    EXPECT_EQ(ReadBytes(DataPath()), "5\r\n-1 \r\n");
}

TEST_F(DataFile, LoadWithARowCountOutOfRangeStartsAnEmptyTapeKeepingTheRate) {
    struct {
        const char* count;
        bool kept;  // whether the first save keeps the file aside
    } cases[] = {
        {"-1 ", true},  // the lines after it are not part of an empty tape
        {" 100 ", true}, {"-2 ", true}, {" 150 ", true}, {" 99999999999999999999 ", true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.count);
        fs::remove(KeptPath());
        const std::string bytes = "12.5\r\n" + std::string(tc.count) + "\r\n1+2\r\n 3 \r\n 3 \r\n";
        WriteData(bytes);
        FakeCalc f;
        Load(f);
        EXPECT_EQ(f.C.LastRow, -1);
        EXPECT_EQ(f.C.TaxRate, ".125");
        EXPECT_EQ(f.C.TotalAmt, Amount{});
        EXPECT_EQ(f.C.CurEqa, "");
        EXPECT_EQ(f.C.EqaWin[0], " ==");
        EXPECT_EQ(f.C.AnsWin[0], BlankAns());
        EXPECT_EQ(f.C.EqaWin[1], "");  // the other slots keep their captions at start
        EXPECT_EQ(f.C.AnsWin[1], "");
        EXPECT_EQ(f.C.TotalWin, "");

        ASSERT_EQ(SaveTape(f.C), std::nullopt);
        EXPECT_EQ(ReadBytes(DataPath()), "12.5\r\n-1 \r\n");
        EXPECT_EQ(fs::exists(KeptPath()), tc.kept);
        if (tc.kept) {
            EXPECT_EQ(ReadBytes(KeptPath()), bytes);
        }
    }
}

TEST_F(DataFile, LoadsAFullTapeOfAHundredRows) {
    WriteData(NumberedFile(100));
    FakeCalc f;
    Load(f);
    EXPECT_EQ(f.C.LastRow, 99);
    EXPECT_EQ(f.C.RowEqa[99], "100");
    EXPECT_EQ(f.C.TotalAmt, Cents(505000));
    EXPECT_EQ(f.C.EqaWin[6], " 7");
}

// ---- Unreadable files -----------------------------------------------------------------------

// A file that cannot be read completely starts the rows before the first bad one, with a total
// of their answers' sum; it stays in place until the first save, which keeps it aside first.
TEST_F(DataFile, UnreadableFileStartsWithTheRowsItCanTrustAndIsKept) {
    const std::string head = "5\r\n 2 \r\n1+2\r\n 3 \r\n";  // three rows announced
    const std::string row1 = "10/4\r\n 2.5 \r\n";
    const std::string row2 = "7\r\n 7 \r\n";
    const std::string total = " 99 \r\n";  // disagrees, so the sum shows where it is used
    const std::string rows = "1+2\r\n 3 \r\n" + row1 + row2 + total;
    struct {
        const char* name;
        std::string bytes;
        const char* rate;
        int rows;
        std::int64_t sum_cents;
    } cases[] = {
        {"answer not a number", head + "10/4\r\nabc\r\n" + row2 + total, ".05", 1, 300},
        {"answer with a plus sign", head + "10/4\r\n+2.5\r\n" + row2 + total, ".05", 1, 300},
        {"answer with an exponent", head + "10/4\r\n2.5e0\r\n" + row2 + total, ".05", 1, 300},
        {"answer with a comma", head + "10/4\r\n2,5\r\n" + row2 + total, ".05", 1, 300},
        {"answer of blanks", head + "10/4\r\n   \r\n" + row2 + total, ".05", 1, 300},
        {"answer with a fifth decimal", head + "10/4\r\n 2.50001 \r\n" + row2 + total, ".05", 1,
         300},
        {"answer of 10^12", head + "10/4\r\n 1000000000000 \r\n" + row2 + total, ".05", 1, 300},
        {"answer of -10^12", head + "10/4\r\n-1000000000000 \r\n" + row2 + total, ".05", 1, 300},
        {"ends inside a row", head + "10/4\r\n", ".05", 1, 300},
        {"ends before the total", head + row1 + row2, ".05", 3, 1250},
        {"total not a number", head + row1 + row2 + "total\r\n", ".05", 3, 1250},
        {"total of 10^12", head + row1 + row2 + " 1000000000000 \r\n", ".05", 3, 1250},
        {"equation of 21 characters", head + row1 + "10+2+3+4+5+6+7+8+9+10\r\n 64 \r\n" + total,
         ".05", 2, 550},
        {"empty equation line", head + "\r\n 2.5 \r\n" + row2 + total, ".05", 1, 300},
        {"empty row with an answer", head + "0\r\n 2.5 \r\n" + row2 + total, ".05", 1, 300},
        {"equation with a letter", head + "10/x\r\n 2.5 \r\n" + row2 + total, ".05", 1, 300},
        {"equation with a tab", head + "10\t/4\r\n 2.5 \r\n" + row2 + total, ".05", 1, 300},
        {"equation with a NUL", head + std::string("10\0/4\r\n", 7) + " 2.5 \r\n" + row2 + total,
         ".05", 1, 300},
        {"equation with bytes above 127", head + "10\xe2\x82\xac\r\n 2.5 \r\n" + row2 + total,
         ".05", 1, 300},
        {"equation with a CR inside", head + "10\r/4\r\n 2.5 \r\n" + row2 + total, ".05", 1, 300},
        {"rate not a number", "five\r\n 2 \r\n" + rows, ".05", 3, 1250},
        {"rate with an exponent", "5e0\r\n 2 \r\n" + rows, ".05", 3, 1250},
        {"rate of 10^12 percent", "1000000000000\r\n 2 \r\n" + rows, ".05", 3, 1250},
        {"rate line empty", "\r\n 2 \r\n" + rows, ".05", 3, 1250},
        {"count not a number", "8\r\n two \r\n" + rows, ".08", 0, 0},
        {"count with a point", "8\r\n 2.0 \r\n" + rows, ".08", 0, 0},
        {"only the rate line", "8\r\n", ".08", 0, 0},
        {"empty file", "", ".05", 0, 0},
    };
    const char* want_eqa[] = {"1+2", "10/4", "7"};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        fs::remove(KeptPath());
        WriteData(tc.bytes);
        FakeCalc f;
        Load(f);
        const Calc& c = f.C;
        EXPECT_EQ(c.TaxRate, tc.rate);
        ASSERT_EQ(c.LastRow, tc.rows - 1);
        for (int i = 0; i < tc.rows; ++i) EXPECT_EQ(c.RowEqa[i], want_eqa[i]) << "row " << i;
        EXPECT_EQ(c.TotalAmt, Cents(tc.sum_cents));
        EXPECT_EQ(c.TotalWin, tc.rows > 0 ? FormatAmount(Cents(tc.sum_cents)) : "");
        EXPECT_EQ(c.CurRow, 0);
        EXPECT_EQ(c.EqaWin[0], tc.rows > 0 ? " 1+2==" : " ==");
        EXPECT_TRUE(f.Io.Samples.empty());
        EXPECT_EQ(ReadBytes(DataPath()), tc.bytes);  // untouched until the first save

        ASSERT_EQ(SaveTape(c), std::nullopt);
        EXPECT_EQ(ReadBytes(KeptPath()), tc.bytes);
        // What was saved is the trusted tape, and it reads back whole.
        FakeCalc again;
        Load(again);
        EXPECT_EQ(again.C.LastRow, c.LastRow);
        EXPECT_EQ(again.C.TotalAmt, c.TotalAmt);
        EXPECT_EQ(again.C.TaxRate, c.TaxRate);
        fs::remove(KeptPath());
        ASSERT_EQ(SaveTape(again.C), std::nullopt);
        EXPECT_FALSE(fs::exists(KeptPath()));
    }
}

TEST_F(DataFile, EveryUnreadableFileIsKeptUnderItsOwnName) {
    const std::string first = "5\r\n 0 \r\n1+\x01\r\n 3 \r\n 3 \r\n";
    const std::string second = "5\r\n 0 \r\n";
    WriteData(first);
    FakeCalc f1;
    Load(f1);
    ASSERT_EQ(SaveTape(f1.C), std::nullopt);
    WriteData(second);  // damaged again from outside
    FakeCalc f2;
    Load(f2);
    ASSERT_EQ(SaveTape(f2.C), std::nullopt);
    const std::string saved = ReadBytes(DataPath());
    ASSERT_EQ(SaveTape(f2.C),
              std::nullopt);  // a whole file now: nothing more is kept as unreadable
    EXPECT_EQ(ReadBytes(KeptPath()), first);
    EXPECT_EQ(ReadBytes(KeptPath("-2")), second);
    // A damaged file never becomes the previous tape; the whole one it was replaced by does.
    EXPECT_EQ(ReadBytes(PreviousPath()), saved);
    EXPECT_EQ(FolderNames(),
              (std::vector<std::string>{"tallimo10.previous.txt", "tallimo10.txt",
                                        "tallimo10.unreadable-2.txt", "tallimo10.unreadable.txt"}));
}

// ---- Round trip -----------------------------------------------------------------------------

TEST_F(DataFile, SaveThenLoadGivesBackTheTape) {
    FakeCalc f;
    Load(f);
    Calc& c = f.C;
    c.TaxRate = ".125";
    const struct {
        const char* eqa;
        std::int64_t count;
    } rows[] = {
        {"1+2", 3 * kUnit},
        {"0", 0},                        // an empty row
        {" 12 * 3 ", 36 * kUnit},        // blanks at both ends survive
        {"12345678901234567890", 1234},  // twenty characters; a stored answer taken as it is
        {"-(4.5)", -45000},
        {"1/3", 3333},
        {"999999999999.99", 9999999999999900},
        {"-999999999999.99", -9999999999999900},
        {".5", 5000},
    };
    Amount total;
    int n = 0;
    for (const auto& r : rows) {
        c.RowEqa[n] = r.eqa;
        c.RowAns[n] = Amount{r.count};
        total = total + Amount{r.count};
        ++n;
    }
    c.LastRow = static_cast<std::int16_t>(n - 1);
    c.TotalAmt = total;
    ASSERT_EQ(SaveTape(c), std::nullopt);

    FakeCalc back;
    Load(back);
    EXPECT_EQ(back.C.TaxRate, ".125");
    ASSERT_EQ(back.C.LastRow, n - 1);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(rows[i].eqa);
        EXPECT_EQ(back.C.RowEqa[i], rows[i].eqa);
        EXPECT_EQ(back.C.RowAns[i], Amount{rows[i].count});
    }
    EXPECT_EQ(back.C.TotalAmt, total);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"tallimo10.txt"});

    // A second save of the loaded tape writes the same bytes.
    const std::string bytes = ReadBytes(DataPath());
    ASSERT_EQ(SaveTape(back.C), std::nullopt);
    EXPECT_EQ(ReadBytes(DataPath()), bytes);
}

TEST_F(DataFile, SaveKeepsTheFilesPermissions) {
    WriteData(kExample);
    ASSERT_EQ(::chmod(DataPath().c_str(), 0640), 0);
    FakeCalc f;
    Load(f);
    ASSERT_EQ(SaveTape(f.C), std::nullopt);
    EXPECT_EQ(fs::status(DataPath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(DataFile, FirstSaveMakesAMissingDataFolderPrivate) {
    // An installed calculator keeps its tape in the user's state folder, which a new account
    // does not have yet; the voice folder is named apart from it.
    const std::string data_dir = dir_ + "/state/tallimo";
    FakeCalc f;
    LoadTape(f.C, data_dir, dir_ + "/voice");
    EXPECT_EQ(f.C.DataPath, data_dir + "/tallimo10.txt");
    EXPECT_EQ(f.C.WavDir, dir_ + "/voice/");
    EXPECT_FALSE(fs::exists(dir_ + "/state"));  // loading writes nothing

    f.C.LastRow = 0;
    f.C.RowEqa[0] = "1+2";
    f.C.RowAns[0] = Cents(300);
    f.C.TotalAmt = Cents(300);
    ASSERT_EQ(SaveTape(f.C), std::nullopt);
    for (const std::string& folder : {dir_ + "/state", data_dir}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    FakeCalc back;
    LoadTape(back.C, data_dir, dir_ + "/voice");
    EXPECT_EQ(back.C.RowEqa[0], "1+2");

    // Something that is not a folder where the folder should be refuses the save.
    WriteBytes(dir_ + "/blocked", "not a folder");
    f.C.DataPath = dir_ + "/blocked/tallimo/tallimo10.txt";
    EXPECT_NE(SaveTape(f.C), std::nullopt);
    EXPECT_EQ(ReadBytes(dir_ + "/blocked"), "not a folder");
}

// ---- F -------------------------------------------------------------------------------------

TEST_F(DataFile, RowDownSaveOnTheEmptyNewRowSavesWithoutMovingOrSounding) {
    WriteData(kExample);
    FakeCalc f;
    Load(f);
    f.C.CurRow = 2;
    ShowCurRow(f.C);
    fs::remove(DataPath());
    RowDownSave(f.C);
    EXPECT_EQ(ReadBytes(DataPath()), kExample);
    EXPECT_EQ(f.C.CurRow, 2);
    EXPECT_EQ(f.C.TopRow, 0);
    EXPECT_TRUE(f.Io.Samples.empty());
}

TEST_F(DataFile, RowDownSaveCommitsMovesDownAndSaves) {
    struct {
        const char* name;
        std::string file;
        int row, top;
        const char* line;  // nullptr: the stored row as it is
        int want_row, want_top;
        std::string want_file;
        const char* want_left;     // the slot of the row just left
        const char* want_current;  // the slot of the new current row
    } cases[] = {
        {"a changed stored row", kExample, 0, 0, "4+4", 1, 0,
         "5\r\n 1 \r\n4+4\r\n 8 \r\n10/4\r\n 2.5 \r\n 10.5 \r\n", " 4+4", " 10/4=="},
        {"an unchanged stored row", kExample, 1, 0, nullptr, 2, 0, kExample, " 10/4", " =="},
        {"a line on the new row", kExample, 2, 0, "6*.25", 3, 0,
         "5\r\n 2 \r\n1+2\r\n 3 \r\n10/4\r\n 2.5 \r\n6*.25\r\n 1.5 \r\n 7 \r\n", " 6*.25", " =="},
        {"from slot 6 the window scrolls", NumberedFile(10), 6, 0, nullptr, 7, 1, NumberedFile(10),
         " 7", " 8=="},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        FakeCalc f;
        LoadAt(f, tc.file, tc.row, tc.top, tc.line);
        RowDownSave(f.C);
        EXPECT_TRUE(f.Io.Samples.empty());
        EXPECT_EQ(f.C.CurRow, tc.want_row);
        EXPECT_EQ(f.C.TopRow, tc.want_top);
        EXPECT_EQ(ReadBytes(DataPath()), tc.want_file);
        EXPECT_EQ(f.C.EqaWin[tc.want_row - 1 - tc.want_top], tc.want_left);
        EXPECT_EQ(f.C.EqaWin[tc.want_row - tc.want_top], tc.want_current);
        if (tc.want_top > tc.top) {
            EXPECT_EQ(f.C.EqaWin[0], " 2");  // scrolled by one row
        }
    }
}

TEST_F(DataFile, RowDownSaveRefusesWithoutSaving) {
    struct {
        const char* name;
        std::string file;
        int row, top;
        const char* line;
    } cases[] = {
        {"stored row 99", NumberedFile(100), 99, 93, nullptr},
        {"stored row 99 changed", NumberedFile(100), 99, 93, "5"},
        {"a line on the new row 99", NumberedFile(99), 99, 93, "5"},
        {"a line that does not evaluate", kExample, 2, 0, "1+"},
        {"an answer that would bring the total to 10^12", kExample, 2, 0, "999999999999"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        FakeCalc f;
        LoadAt(f, tc.file, tc.row, tc.top, tc.line);
        const std::int16_t last_row = f.C.LastRow;
        const Amount total = f.C.TotalAmt;
        RowDownSave(f.C);
        EXPECT_EQ(f.Io.ErrSounds(), 1);
        EXPECT_FALSE(fs::exists(DataPath()));
        EXPECT_EQ(f.C.CurRow, tc.row);
        EXPECT_EQ(f.C.LastRow, last_row);
        EXPECT_EQ(f.C.TotalAmt, total);
    }
}

// ---- Saves that fail ------------------------------------------------------------------------

TEST_F(DataFile, SaveIntoAReadOnlyFolderFailsAndKeepsBothCopies) {
    WriteData(kExample);
    ASSERT_EQ(::chmod(DataPath().c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    const int faults = ExitCodeAsNobody([&] {
        FakeCalc f;
        LoadTape(f.C, dir_, dir_ + "/tallimowave");
        int found = 0;
        if (f.C.LastRow != 1) found |= 1;
        PutLine(f.C, "4+4");
        RowDownSave(f.C);
        if (f.Io.ErrSounds() != 1) found |= 2;
        // The tape in memory holds the commit and the move.
        if (f.C.CurRow != 1 || f.C.RowEqa[0] != "4+4" || f.C.RowAns[0] != Cents(800) ||
            f.C.TotalAmt != Cents(1050) || f.C.LastRow != 1) {
            found |= 4;
        }
        if (!SaveTape(f.C)) found |= 8;
        return found;
    });
    EXPECT_EQ(faults, 0) << "1 load, 2 error sample, 4 tape in memory, 8 save";
    EXPECT_EQ(ReadBytes(DataPath()), kExample);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"tallimo10.txt"});
}

TEST_F(DataFile, SaveOverAFolderFailsWithTheErrorSample) {
    fs::create_directory(DataPath());
    FakeCalc f;
    Load(f);
    EXPECT_EQ(f.C.LastRow, -1);  // a data file that cannot be opened reads as no file
    EXPECT_EQ(f.C.TaxRate, ".05");
    PutLine(f.C, "2+2");
    RowDownSave(f.C);
    EXPECT_EQ(f.Io.ErrSounds(), 1);
    EXPECT_EQ(f.C.LastRow, 0);
    EXPECT_EQ(f.C.CurRow, 1);
    EXPECT_EQ(f.C.TotalAmt, Cents(400));
    EXPECT_TRUE(fs::is_directory(DataPath()));
    EXPECT_NE(SaveTape(f.C), std::nullopt);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"tallimo10.txt"});
}

TEST_F(DataFile, ADataFileThatCannotBeReadIsNeverReplaced) {
    WriteData(kExample);
    ASSERT_EQ(::chmod(DataPath().c_str(), 0), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);  // the folder itself takes a new file
    const int faults = ExitCodeAsNobody([&] {
        FakeCalc f;
        LoadTape(f.C, dir_, dir_ + "/tallimowave");
        int found = f.C.LastRow == -1 && f.C.TaxRate == ".05" ? 0 : 1;
        if (!SaveTape(f.C)) found |= 2;
        return found;
    });
    EXPECT_EQ(faults, 0) << "1 load, 2 save";
    ::chmod(DataPath().c_str(), 0644);
    EXPECT_EQ(ReadBytes(DataPath()), kExample);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"tallimo10.txt"});
}

// A save killed at any of its system calls, also in the middle of a write, leaves the data
// file as one whole tape, the old one or the new one; the next save works over whatever the
// killed one left behind.
TEST_F(DataFile, SaveKilledAtAnyMomentLeavesAWholeTape) {
    auto full_tape = [](Calc& c, const char* eqa, std::int64_t count) {
        c.TaxRate = ".05";
        c.LastRow = kLastTapeRow;
        for (int i = 0; i < kTapeRows; ++i) {
            c.RowEqa[i] = eqa;
            c.RowAns[i] = Amount{count};
        }
        c.TotalAmt = Amount{count * kTapeRows};
    };
    FakeCalc a, b;
    Load(a);
    Load(b);
    full_tape(a.C, "12345678901234567890", 12345);
    full_tape(b.C, "1+1", 20000);
    ASSERT_EQ(SaveTape(b.C), std::nullopt);
    const std::string tape_b = ReadBytes(DataPath());
    ASSERT_EQ(SaveTape(a.C), std::nullopt);
    const std::string tape_a = ReadBytes(DataPath());
    ASSERT_NE(tape_a, tape_b);

    // How many calls the two saves take, then a run that dies at each of them in turn.
    DyingSys counting;
    ASSERT_EQ(SaveTape(b.C, counting), std::nullopt);
    ASSERT_EQ(SaveTape(a.C, counting), std::nullopt);
    ASSERT_GT(counting.Calls, 10);
    int saw_a = 0, saw_b = 0;
    for (long die_at = 1; die_at <= counting.Calls; ++die_at) {
        SCOPED_TRACE("killed at call " + std::to_string(die_at));
        ASSERT_TRUE(KilledAt(die_at, [&](SysCalls& dying) {
            SaveTape(b.C, dying);
            SaveTape(a.C, dying);
        }));
        const std::string now = ReadBytes(DataPath());
        ASSERT_TRUE(now == tape_a || now == tape_b) << now.size() << " bytes";
        (now == tape_a ? saw_a : saw_b) += 1;
        // The next save starts from what this one left.
        ASSERT_EQ(SaveTape(a.C), std::nullopt);
    }
    // Deaths came both before and after the first save took effect.
    EXPECT_GT(saw_a, 0);
    EXPECT_GT(saw_b, 0);
    EXPECT_EQ(ReadBytes(DataPath()), tape_a);
}

// A save that keeps a damaged file aside, killed at any of its system calls, on a file system
// with every rename and on one that refuses no-replace and exchange renames (FAT32, exFAT),
// and through a link to the data file elsewhere, which a kill while the file is aside leaves
// leading where nothing is: no kept file is ever partial, the damaged file is always whole
// under some name, the next start finds either it or the new tape, and the next save finishes
// the job.
TEST_F(DataFile, KeepingADamagedFileAsideKilledAtAnyMomentNeverLeavesAPartialCopy) {
    const std::string small = "5\r\n 1 \r\n1+2\r\n 3 \r\n";  // ends before the total
    const std::string big = DamagedBigFile();
    FakeSys fat;
    fat.NoRenameFlags = true;
    struct {
        const char* name;
        const std::string& damaged;
        SysCalls& base;
        bool through_link;  // whether the data file is a link to elsewhere/tallimo10.txt
    } cases[] = {
        {"copied", small, RealSysCalls(), false},
        {"moved", big, RealSysCalls(), false},
        {"copied on FAT", small, fat, false},
        {"moved on FAT", big, fat, false},
        {"moved through a link", big, RealSysCalls(), true},
    };
    FakeCalc a;
    Load(a);
    a.C.LastRow = 0;
    a.C.RowEqa[0] = "7*6";
    a.C.RowAns[0] = Cents(4200);
    a.C.TotalAmt = Cents(4200);
    const std::string tape_a = "5\r\n 0 \r\n7*6\r\n 42 \r\n 42 \r\n";
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // The folder of the file itself, where every name below is.
        const std::string files = tc.through_link ? dir_ + "/elsewhere" : dir_;
        const std::string kept = files + "/tallimo10.unreadable.txt";
        const auto fresh = [&] {
            fs::remove_all(dir_);
            fs::create_directories(files);
            if (tc.through_link) fs::create_symlink("elsewhere/tallimo10.txt", DataPath());
            WriteBytes(files + "/tallimo10.txt", tc.damaged);
        };
        fresh();
        DyingSys counting(0, tc.base);
        ASSERT_EQ(SaveTape(a.C, counting), std::nullopt);
        ASSERT_TRUE(ReadBytes(kept) == tc.damaged);  // compared, never printed
        int saw_new = 0;
        for (long die_at = 1; die_at <= counting.Calls; ++die_at) {
            SCOPED_TRACE("killed at call " + std::to_string(die_at));
            fresh();
            ASSERT_TRUE(KilledAt(
                die_at, [&](SysCalls& dying) { SaveTape(a.C, dying); }, tc.base));
            // Every file that holds a part of the damaged one holds all of it.
            int whole_copies = 0;
            for (const std::string& name : SortedNames(files)) {
                // Temporary files are partial by nature; the next save removes them.
                if (name.rfind("tallimo10.txt.saving-", 0) == 0) continue;
                ASSERT_TRUE(name.rfind("tallimo10.unreadable", 0) == 0 ||
                            name == "tallimo10.aside.txt" || name == "tallimo10.txt" ||
                            name == "tallimo10.txt.lock")
                    << name;
                if (name == "tallimo10.txt.lock") continue;
                const std::string bytes = ReadBytes(PathIn(files, name));
                if (name == "tallimo10.txt" && bytes == tape_a) {
                    ++saw_new;
                    continue;
                }
                ASSERT_EQ(bytes.size(), tc.damaged.size()) << name;
                ASSERT_TRUE(bytes == tc.damaged) << name;
                ++whole_copies;
            }
            ASSERT_GE(whole_copies, 1);
            // The next start reads the new tape or the damaged one's trusted rows.
            FakeCalc next;
            Load(next);
            ASSERT_TRUE(next.C.RowEqa[0] == "7*6" || next.C.RowEqa[0] == "1+2");
            ASSERT_EQ(SaveTape(next.C), std::nullopt);
            ASSERT_TRUE(ReadBytes(kept) == tc.damaged);  // compared, never printed
            for (const std::string& name : SortedNames(files)) {
                // The previous tape, when the killed save had put the new one in place.
                if (name == "tallimo10.previous.txt") {
                    ASSERT_EQ(ReadBytes(PathIn(files, name)), tape_a);
                    continue;
                }
                ASSERT_TRUE(name == "tallimo10.txt" || name.rfind("tallimo10.unreadable", 0) == 0)
                    << name << " left after the next save";
            }
            if (tc.through_link) {
                ASSERT_EQ(fs::read_symlink(DataPath()), "elsewhere/tallimo10.txt");
                ASSERT_EQ(NamesIn(dir_), "elsewhere tallimo10.txt ");
            }
        }
        EXPECT_GT(saw_new, 0);
    }
}

// ---- Saves that fail at one step ------------------------------------------------------------

// Each step of a save fails in turn, over an old file and on a first save: the old file stays
// byte for byte (or absent), no temporary file is left, the error sample plays once and the
// tape in memory is exactly as it was. The next save then works.
TEST_F(DataFile, SaveThatFailsAtAnyStepLeavesTheOldFileAndTheTape) {
    const FailAt steps[] = {FailAt::OpenTemp, FailAt::Write,  FailAt::Fsync,
                            FailAt::Close,    FailAt::Rename, FailAt::FolderFsync};
    for (bool old_file : {true, false}) {
        for (FailAt step : steps) {
            SCOPED_TRACE(std::string(StepName(step)) + (old_file ? ", old file" : ", first save"));
            fs::remove(DataPath());
            fs::remove(PreviousPath());
            WriteData(kExample);
            FakeCalc f;
            Load(f);
            if (!old_file) fs::remove(DataPath());
            // A changed tape, with the editor on the empty new row: F only saves.
            f.C.RowEqa[1] = "10/5";
            f.C.RowAns[1] = Cents(200);
            f.C.TotalAmt = Cents(500);
            f.C.CurRow = 2;
            ShowAll(f.C);
            const State state = f.C;
            const Labels labels = f.C;

            FakeSys sys(step);
            RowDownSave(f.C, sys);
            EXPECT_EQ(sys.Injected, 1);
            EXPECT_EQ(f.Io.ErrSounds(), 1);
            EXPECT_TRUE(static_cast<const State&>(f.C) == state);
            EXPECT_TRUE(static_cast<const Labels&>(f.C) == labels);
            if (old_file) {
                EXPECT_EQ(ReadBytes(DataPath()), kExample);
                EXPECT_EQ(FolderNames(), std::vector<std::string>{"tallimo10.txt"});
            } else {
                EXPECT_TRUE(FolderNames().empty());
            }

            RowDownSave(f.C);
            EXPECT_EQ(f.Io.ErrSounds(), 1);
            EXPECT_EQ(ReadBytes(DataPath()), "5\r\n 1 \r\n1+2\r\n 3 \r\n10/5\r\n 2 \r\n 5 \r\n");
            if (old_file) {
                EXPECT_EQ(ReadBytes(PreviousPath()), kExample);
                EXPECT_EQ(FolderNames(),
                          (std::vector<std::string>{"tallimo10.previous.txt", "tallimo10.txt"}));
            } else {
                EXPECT_EQ(FolderNames(), std::vector<std::string>{"tallimo10.txt"});
            }
        }
    }
}

// A save that fails notes in the outcome record the step where it stopped and the system's
// reason, and the words the user is given say it plainly; the file stays as it was and no
// temporary file is left.
TEST_F(DataFile, AFailedSaveKeepsItsStepAndReasonInWords) {
    using enum SaveStep;
    struct Case {
        const char* name;
        bool old_file;  // the example tape there before the save
        std::function<void(const std::string& data, FakeSys& sys, Calc& c)> make;
        SaveFailure want;
        const char* words;
    };
    const auto fail = [](Call call, const char* part, int error) {
        return [=](const std::string&, FakeSys& sys, Calc&) { sys.FailCall(call, part, error); };
    };
    std::optional<SaveLock> other;  // another window's save, holding the lock
    const Case cases[] = {
        {"a record that makes no tape",
         false,
         [](auto&, auto&, Calc& c) { c.TaxRate = "five"; },
         {Tape, 0},
         "the tape cannot be written to the data file"},
        {"a FIFO at the data file's name",
         false,
         [](auto& data, auto&, auto&) { ::mkfifo(data.c_str(), 0644); },
         {Place, 0},
         "the data file is not a plain file"},
        {"a link to itself",
         false,
         [](auto& data, auto&, auto&) { fs::create_symlink("tallimo10.txt", data); },
         {Place, ELOOP},
         "too many links"},
        {"a file where the folder should be",
         false,
         [](auto& data, auto&, Calc& c) {
             WriteBytes(data, "not a folder");
             c.DataPath = data + "/tallimo10.txt";
         },
         {Place, ENOTDIR},
         "a part of the path is not a folder"},
        {"a read-only data file",
         true,
         [](auto& data, auto&, auto&) { ::chmod(data.c_str(), 0444); },
         {ReadOnly, 0},
         "the data file is read-only"},
        {"no lock file in a folder that takes no new file",
         false,
         fail(Call::Open, ".lock", EACCES),
         {Lock, EACCES},
         "the folder is read-only"},
        {"a folder at the lock's name",
         false,
         [](auto& data, auto&, auto&) { fs::create_directory(data + ".lock"); },
         {Lock, EEXIST},
         "locking: another file is in the way"},
        {"another window's save that does not end",
         true,
         [&](auto& data, auto&, auto&) {
             other.emplace(data + ".lock", RealSysCalls(), std::chrono::milliseconds(0));
         },
         {Busy, 0},
         "another window is saving the same tape"},
        {"a data file that cannot be read",
         true,
         fail(Call::Read, "tallimo10.txt", EIO),
         {Read, EIO},
         "reading: the disk reported an error"},
        {"a full disk while the previous tape is kept",
         true,
         fail(Call::Write, ".saving-", ENOSPC),
         {Keep, ENOSPC},
         "keeping the old tape: the disk is full"},
        {"a damaged file whose aside name is taken",
         false,
         [](auto& data, auto&, auto&) {
             WriteBytes(data, DamagedBigFile());
             fs::create_directory(FolderOf(data) + "/tallimo10.aside.txt");
         },
         {Keep, EEXIST},
         "keeping the old tape: another file is in the way"},
        {"a full disk while the new tape is written",
         false,
         fail(Call::Write, ".saving-", ENOSPC),
         {Write, ENOSPC},
         "writing: the disk is full"},
        {"a folder that takes no new file",
         false,
         fail(Call::Open, ".saving-", EACCES),
         {Write, EACCES},
         "the folder is read-only"},
        {"a disk mounted read-only",
         false,
         fail(Call::Open, ".saving-", EROFS),
         {Write, EROFS},
         "writing: the disk is read-only"},
        {"a rename into place that fails",
         false,
         fail(Call::Rename, ".saving-", EIO),
         {Replace, EIO},
         "replacing: the disk reported an error"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        if (tc.old_file) WriteData(kExample);
        FakeCalc f;
        Load(f);
        f.C.CurRow = static_cast<std::int16_t>(f.C.LastRow + 1);  // F only saves
        ShowAll(f.C);
        FakeSys sys;
        tc.make(DataPath(), sys, f.C);
        const std::string before = NamesIn(dir_);
        RowDownSave(f.C, sys);
        EXPECT_EQ(f.Io.ErrSounds(), 1);
        EXPECT_EQ(f.C.Did.Refused, Refusal::NotSaved);
        ASSERT_TRUE(f.C.Did.SaveTried);
        ASSERT_EQ(f.C.Did.SaveFailed, tc.want);
        EXPECT_EQ(SaveReason(*f.C.Did.SaveFailed), tc.words);
        EXPECT_EQ(NamesIn(dir_), before);
        if (tc.old_file) {
            EXPECT_EQ(ReadBytes(DataPath()), kExample);
        }
        other.reset();
    }
}

// ---- Data paths that are not plain files -----------------------------------------------------

// Each data path starts and saves within a second. What is not a plain file after following
// links reads as no file and is refused by F with the error sample, and left as it is; a
// read-only file loads but is never replaced; through a link to a plain file the save
// replaces that file, in its own folder.
TEST_F(DataFile, DataPathsThatAreNotPlainFilesNeitherBlockNorGetReplaced) {
    const std::string saved =
        "5\r\n 2 \r\n1+2\r\n 3 \r\n10/4\r\n 2.5 \r\n6*.25\r\n 1.5 \r\n 7 \r\n";
    struct Case {
        const char* name;
        std::function<void(const std::string& dir, const std::string& data)> make;
        bool loads_example;  // otherwise an empty tape at 5 %
        bool saves;
        // What must hold of the files afterwards.
        std::function<std::string(const std::string& dir, const std::string& data)> after;
    };
    const auto only_data = [&](const std::string& dir, const std::string&) {
        const std::string names = NamesIn(dir);
        return Expect(names == "tallimo10.txt ", "folder holds " + names);
    };
    const Case cases[] = {
        {"a FIFO", [](auto&, auto& data) { ::mkfifo(data.c_str(), 0644); }, false, false,
         [&](auto& dir, auto& data) {
             return Expect(fs::is_fifo(data), "FIFO gone") + only_data(dir, data);
         }},
        {"/dev/zero through a link",
         [](auto&, auto& data) { fs::create_symlink("/dev/zero", data); }, false, false,
         [&](auto& dir, auto& data) {
             return Expect(fs::read_symlink(data) == "/dev/zero", "link changed") +
                    only_data(dir, data);
         }},
        {"a folder", [](auto&, auto& data) { fs::create_directory(data); }, false, false,
         [&](auto& dir, auto& data) {
             return Expect(fs::is_directory(data), "folder gone") + only_data(dir, data);
         }},
        {"a read-only file",
         [](auto&, auto& data) {
             WriteBytes(data, kExample);
             ::chmod(data.c_str(), 0444);
         },
         true, false,
         [&](auto& dir, auto& data) {
             return Expect(ReadBytes(data) == kExample, "file changed") +
                    Expect((fs::status(data).permissions() & fs::perms::all) ==
                               (fs::perms::owner_read | fs::perms::group_read |
                                fs::perms::others_read),
                           "mode changed") +
                    only_data(dir, data);
         }},
        {"a link to a plain file in another folder",
         [](auto& dir, auto& data) {
             fs::create_directory(dir + "/elsewhere");
             WriteBytes(dir + "/elsewhere/tape.txt", kExample);
             fs::create_symlink("elsewhere/tape.txt", data);
         },
         true, true,
         [&](auto& dir, auto& data) {
             const std::string names = NamesIn(dir + "/elsewhere");
             return Expect(fs::is_symlink(data) && fs::read_symlink(data) == "elsewhere/tape.txt",
                           "link replaced") +
                    Expect(ReadBytes(dir + "/elsewhere/tape.txt") == saved, "target not saved") +
                    Expect(ReadBytes(dir + "/elsewhere/tape.previous.txt") == kExample,
                           "old target not kept") +
                    Expect(names == "tape.previous.txt tape.txt ",
                           "target's folder holds " + names) +
                    Expect(NamesIn(dir) == "elsewhere tallimo10.txt ",
                           "folder holds " + NamesIn(dir));
         }},
        {"stale temporary files, one of them a FIFO",
         [](auto&, auto& data) {
             WriteBytes(data, kExample);
             ::mkfifo((data + ".saving-0123456789").c_str(), 0644);
             WriteBytes(data + ".saving", "5\r\n 1");
         },
         true, true,
         [&](auto& dir, auto& data) {
             const std::string names = NamesIn(dir);
             return Expect(ReadBytes(data) == saved, "not saved") +
                    Expect(names == "tallimo10.previous.txt tallimo10.txt ",
                           "folder holds " + names);
         }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        tc.make(dir_, DataPath());
        const std::string found = InChildWithinASecond([&] {
            FakeCalc f;
            LoadTape(f.C, dir_, dir_ + "/tallimowave");
            std::string bad;
            if (tc.loads_example) {
                bad += Expect(f.C.LastRow == 1 && f.C.TotalAmt == Cents(550), "tape not loaded");
            } else {
                bad += Expect(f.C.LastRow == -1 && f.C.TaxRate == ".05" && f.C.EqaWin[0] == " ==",
                              "not an empty tape");
            }
            bad += Expect(f.Io.Samples.empty(), "sound at start");
            if (!tc.loads_example) return bad + Expect(SaveTape(f.C).has_value(), "saved");
            f.C.CurRow = 2;
            ShowAll(f.C);
            PutLine(f.C, "6*.25");
            RowDownSave(f.C);
            bad += Expect(f.Io.ErrSounds() == (tc.saves ? 0 : 1), "error samples");
            // Saved or not, the commit stays in memory.
            bad += Expect(f.C.LastRow == 2 && f.C.CurRow == 3 && f.C.TotalAmt == Cents(700),
                          "tape in memory");
            return bad;
        });
        EXPECT_EQ(found, "");
        EXPECT_EQ(tc.after(dir_, DataPath()), "");
    }
}

// A save refuses a data path that is not a plain file also when F only saves.
TEST_F(DataFile, RowDownSaveOnANonPlainPathPlaysTheErrorSample) {
    ASSERT_EQ(::mkfifo(DataPath().c_str(), 0644), 0);
    const std::string found = InChildWithinASecond([&] {
        FakeCalc f;
        LoadTape(f.C, dir_, dir_ + "/tallimowave");
        const State before = f.C;
        RowDownSave(f.C);
        return Expect(f.Io.ErrSounds() == 1, "error samples") +
               Expect(static_cast<const State&>(f.C) == before, "state changed");
    });
    EXPECT_EQ(found, "");
    EXPECT_TRUE(fs::is_fifo(DataPath()));
}

// ---- Links that lead where nothing is ----------------------------------------------------------

// The data file kept elsewhere through a link that leads to a name where nothing is, in a
// folder that is there: the start reads the tape that a cut-short save left aside beside that
// name, and F saves through the link, creating the file there (as it creates a missing data
// file) and keeping the damaged file under its kept name; the link stays a link. A link into
// a folder that is not there, a loop of links, a link to a FIFO or to a folder reads as no
// file, and F refuses it with the error sample and leaves everything as it was.
TEST_F(DataFile, ALinkLeadingWhereNothingIsFindsTheTapeSetAsideAndSavesThroughIt) {
    const std::string big = DamagedBigFile();
    const std::string example_saved =
        "5\r\n 2 \r\n1+2\r\n 3 \r\n10/4\r\n 2.5 \r\n6*.25\r\n 1.5 \r\n 7 \r\n";
    const std::string empty_saved = "5\r\n 0 \r\n6*.25\r\n 1.5 \r\n 1.5 \r\n";
    struct Link {
        const char* at;  // inside the test's folder
        const char* to;
    };
    struct {
        const char* name;
        std::vector<Link> links;   // the data file's link first
        bool aside;                // a damaged file aside in "elsewhere"
        const std::string* saved;  // what F writes at elsewhere/tallimo10.txt; null: refused
        const char* names_after;   // in "elsewhere" afterwards
    } cases[] = {
        {"a link with the tape set aside beside its target",
         {{"tallimo10.txt", "elsewhere/tallimo10.txt"}},
         true,
         &example_saved,
         "tallimo10.txt tallimo10.unreadable.txt "},
        {"a chain of links, relative to each link's folder",
         {{"tallimo10.txt", "hop/next"}, {"hop/next", "../elsewhere/tallimo10.txt"}},
         true,
         &example_saved,
         "tallimo10.txt tallimo10.unreadable.txt "},
        {"a fresh link into a folder that is there",
         {{"tallimo10.txt", "elsewhere/tallimo10.txt"}},
         false,
         &empty_saved,
         "tallimo10.txt "},
        {"a link into a folder that is not there",
         {{"tallimo10.txt", "gone/tallimo10.txt"}},
         true,
         nullptr,
         "tallimo10.aside.txt "},
        {"a loop of links",
         {{"tallimo10.txt", "hop/next"}, {"hop/next", "../tallimo10.txt"}},
         true,
         nullptr,
         "tallimo10.aside.txt "},
        {"a link to a FIFO",
         {{"tallimo10.txt", "hop/fifo"}},
         true,
         nullptr,
         "tallimo10.aside.txt "},
        {"a link to a folder",
         {{"tallimo10.txt", "elsewhere"}},
         true,
         nullptr,
         "tallimo10.aside.txt "},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_ + "/elsewhere");
        fs::create_directory(dir_ + "/hop");
        ASSERT_EQ(::mkfifo((dir_ + "/hop/fifo").c_str(), 0644), 0);
        if (tc.aside) WriteBytes(dir_ + "/elsewhere/tallimo10.aside.txt", big);
        for (const Link& link : tc.links) fs::create_symlink(link.to, PathIn(dir_, link.at));
        const std::string found = InChildWithinASecond([&] {
            FakeCalc f;
            LoadTape(f.C, dir_, dir_ + "/tallimowave");
            const bool example = tc.saved == &example_saved;
            std::string bad =
                example ? Expect(f.C.LastRow == 1 && f.C.RowEqa[1] == "10/4" &&
                                     f.C.TotalAmt == Cents(550),
                                 "the tape set aside not loaded")
                        : Expect(f.C.LastRow == -1 && f.C.TaxRate == ".05", "not an empty tape");
            f.C.CurRow = static_cast<std::int16_t>(f.C.LastRow + 1);
            ShowAll(f.C);
            PutLine(f.C, "6*.25");
            RowDownSave(f.C);
            bad += Expect(f.Io.ErrSounds() == (tc.saved ? 0 : 1), "error samples");
            return bad;
        });
        EXPECT_EQ(found, "");
        for (const Link& link : tc.links) {
            EXPECT_EQ(fs::read_symlink(PathIn(dir_, link.at)), link.to) << link.at;
        }
        EXPECT_EQ(NamesIn(dir_ + "/elsewhere"), tc.names_after);
        EXPECT_EQ(NamesIn(dir_), "elsewhere hop tallimo10.txt ");
        // The damaged file, whole under the one name it has now (compared, never printed).
        const char* damaged_at = tc.saved ? "tallimo10.unreadable.txt" : "tallimo10.aside.txt";
        if (tc.aside) {
            EXPECT_TRUE(ReadBytes(dir_ + "/elsewhere/" + damaged_at) == big);
        }
        if (tc.saved) {
            EXPECT_EQ(ReadBytes(dir_ + "/elsewhere/tallimo10.txt"), *tc.saved);
        }
        EXPECT_TRUE(fs::is_fifo(dir_ + "/hop/fifo"));
    }
}

// ---- Files longer than the loader reads ------------------------------------------------------

// A huge file (sparse, so the test costs no disk) starts within a second and is kept aside by
// renaming, never copied; when the save then fails it goes back under its own name. The same on
// a file system that refuses no-replace and exchange renames, as FAT32 and exFAT do.
TEST_F(DataFile, AFileLongerThanTheLoaderReadsIsMovedAsideNotCopied) {
    struct {
        const char* name;
        bool fat;
        FailAt fail;  // how the first save fails
    } cases[] = {
        {"every rename", false, FailAt::FolderFsync},
        {"no rename flags", true, FailAt::Write},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        WriteData(kExample);
        fs::resize_file(DataPath(), std::uintmax_t{4} << 30);
        struct stat st {};
        ASSERT_EQ(::stat(DataPath().c_str(), &st), 0);
        const ino_t inode = st.st_ino;
        const std::string found = InChildWithinASecond([&] {
            FakeCalc f;
            LoadTape(f.C, dir_, dir_ + "/tallimowave");
            // The rows before the padding read, and the stored total is not trusted.
            std::string bad = Expect(f.C.LastRow == 1 && f.C.TotalAmt == Cents(550), "tape");
            FakeSys failing(tc.fail);
            failing.NoRenameFlags = tc.fat;
            bad += Expect(SaveTape(f.C, failing).has_value(), "a failing save succeeded");
            bad += Expect(failing.Injected > 0, "nothing failed");
            bad += Expect(!fs::exists(KeptPath()), "kept copy left after a failed save");
            FakeSys working;
            working.NoRenameFlags = tc.fat;
            return bad + Expect(!SaveTape(f.C, working), "save failed");
        });
        EXPECT_EQ(found, "");
        ASSERT_EQ(::stat(KeptPath().c_str(), &st), 0);
        EXPECT_EQ(st.st_ino, inode);
        EXPECT_EQ(st.st_size, off_t{4} << 30);
        EXPECT_EQ(ReadBytes(DataPath()), kExample);
        EXPECT_EQ(FolderNames(),
                  (std::vector<std::string>{"tallimo10.txt", "tallimo10.unreadable.txt"}));
    }
}

// Renames that replace the way back fail too: the damaged file stays aside, whole, the next
// start reads the tape from there and the next save keeps it under a kept name. The same when
// the data file is a link to a file elsewhere, which the failed save leaves leading where
// nothing is: the damaged file waits beside the name it leads to, and the next save writes
// through the link again.
TEST_F(DataFile, ADamagedFileThatCannotGoBackAfterAFailedSaveIsFoundByTheNextStart) {
    class NoWayBack : public FakeSys {
      public:
        NoWayBack() : FakeSys(FailAt::Write) {}
        int Rename(const char* from, const char* to, unsigned flags) override {
            if (std::string(from).find(".aside.txt") != std::string::npos) {
                errno = EIO;
                return -1;
            }
            return FakeSys::Rename(from, to, flags);
        }
    };
    const std::string big = DamagedBigFile();
    for (bool through_link : {false, true}) {
        SCOPED_TRACE(through_link ? "through a link" : "a plain data file");
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        const std::string files = through_link ? dir_ + "/elsewhere" : dir_;
        if (through_link) {
            fs::create_directory(files);
            fs::create_symlink("elsewhere/tallimo10.txt", DataPath());
        }
        WriteBytes(files + "/tallimo10.txt", big);
        FakeCalc f;
        Load(f);
        PutLine(f.C, "6");
        NoWayBack sys;
        RowDownSave(f.C, sys);
        EXPECT_EQ(f.Io.ErrSounds(), 1);
        EXPECT_EQ(NamesIn(files), "tallimo10.aside.txt ");
        EXPECT_TRUE(ReadBytes(files + "/tallimo10.aside.txt") == big);

        FakeCalc next;
        Load(next);
        EXPECT_EQ(next.C.LastRow, 1);
        EXPECT_EQ(next.C.RowEqa[1], "10/4");
        ASSERT_EQ(SaveTape(next.C), std::nullopt);
        EXPECT_TRUE(ReadBytes(files + "/tallimo10.unreadable.txt") == big);
        EXPECT_EQ(ReadBytes(files + "/tallimo10.txt"), kExample);
        EXPECT_EQ(NamesIn(files), "tallimo10.txt tallimo10.unreadable.txt ");
        if (through_link) {
            EXPECT_EQ(fs::read_symlink(DataPath()), "elsewhere/tallimo10.txt");
            EXPECT_EQ(NamesIn(dir_), "elsewhere tallimo10.txt ");
        }
    }
}

// ---- The previous tape and other windows ---------------------------------------------------

// Every save keeps the file it replaces, one generation deep, so that Clr followed by F loses
// nothing for good: bringing the previous file back under the data file's name brings the tape
// back. The same without exchange renames, where the previous file is a copy written first.
TEST_F(DataFile, ClrThenFKeepsTheReplacedTapeAsThePreviousOne) {
    for (bool fat : {false, true}) {
        SCOPED_TRACE(fat ? "no rename flags" : "every rename");
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        WriteData(kExample);
        FakeSys sys;
        sys.NoRenameFlags = fat;
        FakeCalc f;
        Load(f);
        ClearAll(f.C);
        RowDownSave(f.C, sys);
        EXPECT_EQ(f.Io.ErrSounds(), 0);
        EXPECT_EQ(ReadBytes(DataPath()), "5\r\n-1 \r\n");
        EXPECT_EQ(ReadBytes(PreviousPath()), kExample);
        // One generation: the next save keeps the file it replaces, the empty tape.
        PutLine(f.C, "2*4");
        RowDownSave(f.C, sys);
        EXPECT_EQ(ReadBytes(PreviousPath()), "5\r\n-1 \r\n");
        EXPECT_EQ(FolderNames(),
                  (std::vector<std::string>{"tallimo10.previous.txt", "tallimo10.txt"}));

        // What the README tells the user to do with the program closed.
        WriteData(kExample);
        RowDownSave(f.C, sys);
        fs::rename(PreviousPath(), DataPath());
        FakeCalc back;
        Load(back);
        EXPECT_EQ(back.C.LastRow, 1);
        EXPECT_EQ(back.C.RowEqa[1], "10/4");
    }
}

// A save waits for another window's save of the same folder, but never longer than a second:
// then F plays the error sample and the file stays as the other save leaves it.
TEST_F(DataFile, ASaveWaitsForAnotherWindowsSaveAtMostASecond) {
    WriteData(kExample);
    FakeCalc f;
    Load(f);
    PutLine(f.C, "6");
    FakeSys sys;  // its clock moves only when the save waits
    const auto start = sys.Now();
    {
        const SaveLock other(DataPath() + ".lock", RealSysCalls(), std::chrono::milliseconds(0));
        ASSERT_EQ(other.Got(), SaveLock::Result::Held);
        RowDownSave(f.C, sys);
        EXPECT_EQ(f.Io.ErrSounds(), 1);
        EXPECT_GE(sys.Now() - start, std::chrono::milliseconds(1000));
        EXPECT_LT(sys.Now() - start, std::chrono::milliseconds(1100));
        EXPECT_EQ(ReadBytes(DataPath()), kExample);
    }
    // The commit and move stayed in memory; once the other save is done, F saves.
    EXPECT_EQ(f.C.CurRow, 1);
    RowDownSave(f.C, sys);
    EXPECT_EQ(f.Io.ErrSounds(), 1);
    EXPECT_EQ(ReadBytes(DataPath()), "5\r\n 1 \r\n6\r\n 6 \r\n10/4\r\n 2.5 \r\n 8.5 \r\n");
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"tallimo10.previous.txt", "tallimo10.txt"}));
}

// On a file system that keeps no locks the save goes on without taking turns; since it cannot
// tell another window's unfinished file from a stale one, it removes no temporary file, and it
// leaves no lock file behind.
TEST_F(DataFile, WithoutLocksASaveGoesOnAndRemovesNoTemporaryFile) {
    class NoLocks : public FakeSys {
      public:
        int Flock(int, int) override {
            errno = ENOLCK;
            return -1;
        }
    };
    WriteData(kExample);
    WriteBytes(DataPath() + ".saving-maybe0live", "5\r\n 1");
    FakeCalc f;
    Load(f);
    NoLocks sys;
    ASSERT_EQ(SaveTape(f.C, sys), std::nullopt);
    EXPECT_EQ(ReadBytes(DataPath()), kExample);
    EXPECT_EQ(ReadBytes(PreviousPath()), kExample);
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"tallimo10.previous.txt", "tallimo10.txt",
                                                       "tallimo10.txt.saving-maybe0live"}));
}

// The real calls, with every step of writing and renaming slowed down, so that two saves
// started together overlap for certain.
class SlowSys : public SysCalls {
  public:
    ssize_t Write(int fd, const void* b, std::size_t n) override {
        Pause();
        return SysCalls::Write(fd, b, n);
    }
    int Rename(const char* a, const char* b, unsigned f) override {
        Pause();
        return SysCalls::Rename(a, b, f);
    }
    int Fsync(int fd) override {
        Pause();
        return SysCalls::Fsync(fd);
    }

  private:
    static void Pause() { ::usleep(300); }
};

// The tape a window saves in a round, as bytes: thirty rows naming the window, and the round as
// the total.
std::string WindowTape(char window, int round) {
    std::string text = "5\r\n 29 \r\n";
    for (int i = 0; i < 30; ++i) text += std::string(1, window) + "\r\n 0 \r\n";
    return text + " " + std::to_string(round) + " \r\n";
}

// Two programs on one folder press F at the same moment, round after round, while a third
// reads the data file in a loop. After every round the data file is one of the two new tapes,
// whole, and the other is whole in the previous file or its window played the error sample;
// the reader never finds the data file missing, empty or partial.
TEST_F(DataFile, TwoWindowsSavingAtOnceNeitherLoseATapeNorShowAPartialFile) {
    constexpr int kRounds = 60;
    WriteData(kExample);
    // Whatever fails, no helper process outlives the test.
    struct Reaper {
        std::vector<pid_t> Pids;
        ~Reaper() {
            for (pid_t pid : Pids) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } reaper;
    // The reader, a process of its own: counts what it should never see.
    int stop[2], counts[2];
    ASSERT_EQ(::pipe(stop), 0);
    ASSERT_EQ(::pipe(counts), 0);
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        ::close(stop[1]);
        ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
        long reads = 0, bad = 0;
        char byte;
        while (::read(stop[0], &byte, 1) < 0) {
            const FileRead r = ReadPlainFile(DataPath(), kMaxTapeBytes, RealSysCalls());
            ++reads;
            if (r.Status != FileStatus::Read || r.Bytes.empty() || !ParseTape(r.Bytes).Whole) {
                ++bad;
            }
        }
        const long report[2] = {reads, bad};
        ::_exit(::write(counts[1], report, sizeof report) == sizeof report ? 0 : 1);
    }
    reaper.Pids.push_back(reader);
    ::close(stop[0]);

    // The two windows: each saves its tape of the round when told to and answers whether its
    // window played the error sample.
    struct Window {
        char name;
        pid_t pid;
        int go, done;
    };
    std::vector<Window> windows;
    for (char name : {'1', '2'}) {
        int go[2], done[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(done), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Only its own ends stay open, so that every pipe ends when its writer is done.
            ::close(go[1]);
            ::close(done[0]);
            ::close(stop[1]);
            for (const Window& w : windows) ::close(w.go), ::close(w.done);
            SlowSys slow;
            int round = 0;
            while (::read(go[0], &round, sizeof round) == sizeof round) {
                FakeCalc f;
                f.C.DataPath = DataPath();
                f.C.TaxRate = ".05";
                f.C.LastRow = 29;
                for (int i = 0; i < 30; ++i) f.C.RowEqa[i] = std::string(1, name);
                f.C.TotalAmt = Amount{std::int64_t{round} * kUnit};
                f.C.CurRow = 30;  // the empty new row: F only saves
                RowDownSave(f.C, slow);
                const char err = f.Io.ErrSounds() > 0 ? 'e' : 'k';
                if (::write(done[1], &err, 1) != 1) ::_exit(1);
            }
            ::_exit(0);
        }
        reaper.Pids.push_back(pid);
        ::close(go[0]);
        ::close(done[1]);
        windows.push_back({name, pid, go[1], done[0]});
    }
    int refused = 0;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const Window& w : windows) ASSERT_EQ(::write(w.go, &round, sizeof round), 4);
        char err[2];
        for (int k = 0; k < 2; ++k) ASSERT_EQ(::read(windows[k].done, &err[k], 1), 1);
        const std::string data = ReadBytes(DataPath());
        const std::string previous = ReadBytes(PreviousPath());
        const std::string one = WindowTape('1', round), two = WindowTape('2', round);
        ASSERT_TRUE(data == one || data == two) << data.size() << " bytes";
        const std::string& other = data == one ? two : one;
        const char other_err = data == one ? err[1] : err[0];
        ASSERT_TRUE(previous == other || other_err == 'e');
        refused += (err[0] == 'e') + (err[1] == 'e');
    }
    for (const Window& w : windows) ::close(w.go);
    ::close(stop[1]);
    long report[2] = {0, 0};
    ASSERT_EQ(::read(counts[0], report, sizeof report), static_cast<ssize_t>(sizeof report));
    EXPECT_GT(report[0], kRounds);  // the reader really read while the saves ran
    EXPECT_EQ(report[1], 0) << "of " << report[0] << " reads";
    // Saves that waited for each other still all got through within their second.
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"tallimo10.previous.txt", "tallimo10.txt"}));
}

// A damaged file that cannot be kept aside is never replaced.
TEST_F(DataFile, SaveRefusesWhenADamagedFileCannotBeKept) {
    const std::string damaged = "5\r\n 1 \r\n1+2\r\n 3 \r\n";
    WriteData(damaged);
    FakeCalc f;
    Load(f);
    // Every kept name taken by something that is not ours to replace.
    fs::create_directory(KeptPath());
    for (int n = 2; n <= 1000; ++n)
        fs::create_directory(KeptPath(("-" + std::to_string(n)).c_str()));
    RowDownSave(f.C);
    EXPECT_EQ(f.Io.ErrSounds(), 1);
    EXPECT_EQ(ReadBytes(DataPath()), damaged);
    EXPECT_TRUE(fs::is_directory(KeptPath("-1000")));
    EXPECT_FALSE(fs::exists(KeptPath("-1001")));
}

}  // namespace
}  // namespace tallimo

// The saved tape printed, exported as CSV and laid out as PDF by the built program: from the
// data folder in use, never writing it, and with failures told apart by the exit status.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/app/run_program.h"

namespace tallimo {
namespace {

// The tape of the rows 1+2 and 10/4 at 5 %, as the calculator saves it.
constexpr const char* kExample = "5\r\n 1 \r\n1+2\r\n 3 \r\n10/4\r\n 2.5 \r\n 5.5 \r\n";

// Rows "-k*1000000000" for k = 1..40, then "k" for k = 41..100: negative and large amounts on
// a full tape of a hundred rows.
std::string FullTape() {
    std::string text = "8\r\n 99 \r\n";
    long long total = 0;
    for (int k = 1; k <= 100; ++k) {
        const long long ans = k <= 40 ? -k * 1000000000LL : k;
        text += (k <= 40 ? "-" + std::to_string(k) + "*1000000000" : std::to_string(k)) + "\r\n";
        text += (ans < 0 ? "" : " ") + std::to_string(ans) + " \r\n";
        total += ans;
    }
    return text + std::to_string(total) + " \r\n";
}

class PrintModes : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test has a folder of its own: the tests may run side by side.
        Dir = fs::path(::testing::TempDir()) /
              (std::string("tallimo_print_modes_") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir / "data");
        fs::create_directories(Dir / "out");
        setenv("SOURCE_DATE_EPOCH", "1798156800", 1);  // 2026-12-25
    }
    void TearDown() override {
        unsetenv("TALLIMO_DATA_DIR");
        unsetenv("SOURCE_DATE_EPOCH");
        fs::remove_all(Dir);
    }
    std::string Data() const { return (Dir / "data").string(); }
    // The heading of the paper tape of the data folder, printed on the day SOURCE_DATE_EPOCH
    // names.
    std::string Heading() const {
        return "Tallimo tape                                       2026-12-25\n"
               "Data file: " +
               Data() +
               "/tallimo10.txt\n\nRow  Equation                        Answer     Running total\n";
    }
    void WriteData(const std::string& bytes) const {
        std::ofstream(Dir / "data" / "tallimo10.txt", std::ios::binary) << bytes;
    }
    // Every file of the data folder with its bytes, to show that nothing was written there.
    std::map<std::string, std::string> DataFolder() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(Dir / "data")) {
            files[e.path().filename().string()] = Slurp(e.path());
        }
        return files;
    }
    Outcome Run(const std::vector<std::string>& args) const {
        return RunProgram(args, "/dev/null", "", Dir / "out");
    }
    fs::path Dir;
};

TEST_F(PrintModes, PrintAndCsvShowTheSavedTapeAndWriteNothing) {
    struct {
        const char* Name;
        std::string File;  // empty: no data file
        std::vector<std::string> Args;
        std::string Out;
        std::string Err;  // a part of the note on standard error; empty: none
    } cases[] = {
        {"the example as a paper tape",
         kExample,
         {"--print"},
         "  1  1+2                               3.00              3.00\n"
         "  2  10/4                              2.50              5.50\n"
         "                           ----------------\n"
         "     Total                             5.50\n"
         "                           ================\n",
         ""},
        {"the example as CSV",
         kExample,
         {"--csv"},
         "row,equation,answer,running total\r\n1,1+2,3.00,3.00\r\n2,10/4,2.50,5.50\r\n",
         ""},
        {"no data file: the empty tape the calculator starts with",
         "",
         {"--print"},
         "                           ----------------\n"
         "     Total                             0.00\n"
         "                           ================\n",
         ""},
        {"a damaged file: the rows before the damage, and a note",
         "12.5\r\n 2 \r\n1+2\r\n 3 \r\n4*x\r\n 4 \r\n",
         {"--csv"},
         "row,equation,answer,running total\r\n1,1+2,3.00,3.00\r\n",
         "could not be read completely"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        fs::remove(Dir / "data" / "tallimo10.txt");
        if (!k.File.empty()) WriteData(k.File);
        const auto before = DataFolder();
        std::vector<std::string> args = {"--data-dir", Data()};
        args.insert(args.end(), k.Args.begin(), k.Args.end());
        const Outcome o = Run(args);
        EXPECT_EQ(o.Status, 0);
        // The paper tape starts with its heading: the day printed and the data file.
        const std::string head = k.Args[0] == "--print" ? Heading() : "";
        EXPECT_EQ(o.Out, head + k.Out);
        if (k.Err.empty()) {
            EXPECT_EQ(o.Err, "");
        } else {
            EXPECT_NE(o.Err.find(k.Err), std::string::npos) << o.Err;
        }
        EXPECT_EQ(DataFolder(), before);
    }
}

TEST_F(PrintModes, FullTapeWithNegativeAndLargeAmounts) {
    WriteData(FullTape());
    const Outcome listing = Run({"--data-dir", Data(), "--print"});
    EXPECT_EQ(listing.Status, 0);
    EXPECT_NE(listing.Out.find("\n 40  -40*1000000000         -40000000000.00  -820000000000.00\n"),
              std::string::npos);
    EXPECT_NE(listing.Out.find("\n     Total                 -819999995770.00\n"),
              std::string::npos);
    // No row is a tax row, so the rate is not shown.
    EXPECT_EQ(listing.Out.find("Tax rate"), std::string::npos);
    EXPECT_EQ(std::count(listing.Out.begin(), listing.Out.end(), '\n'), 4 + 100 + 3);

    const Outcome csv = Run({"--data-dir", Data(), "--csv"});
    EXPECT_EQ(csv.Status, 0);
    EXPECT_NE(csv.Out.find("\r\n40,-40*1000000000,-40000000000.00,-820000000000.00\r\n"),
              std::string::npos);
    const std::string last = "100,100,100.00,-819999995770.00\r\n";
    ASSERT_GE(csv.Out.size(), last.size());
    EXPECT_EQ(csv.Out.substr(csv.Out.size() - last.size()), last);
}

TEST_F(PrintModes, TheEnvironmentNamesTheFolderAndTheOptionWins) {
    WriteData(kExample);
    fs::create_directories(Dir / "other");
    std::ofstream(Dir / "other" / "tallimo10.txt", std::ios::binary)
        << "5\r\n 0 \r\n7\r\n 7 \r\n 7 \r\n";
    setenv("TALLIMO_DATA_DIR", Data().c_str(), 1);
    EXPECT_NE(Run({"--csv"}).Out.find("1,1+2,"), std::string::npos);
    EXPECT_NE(Run({"--data-dir", (Dir / "other").string(), "--csv"}).Out.find("1,7,7.00"),
              std::string::npos);
    const Outcome help = Run({"--help"});
    EXPECT_NE(help.Out.find("Data folder in use (chosen): " + Data()), std::string::npos)
        << help.Out;
}

TEST_F(PrintModes, FailuresEndWithStatusTwo) {
    WriteData(kExample);
    ASSERT_EQ(::mkfifo((Dir / "out" / "fifo.pdf").c_str(), 0644), 0);
    struct {
        const char* Name;
        std::vector<std::string> Args;
        std::string Out;  // where standard output goes; empty: a file of the test
        std::string Err;
    } cases[] = {
        {"the listing to a full device", {"--print"}, "/dev/full", "cannot write"},
        {"CSV to a full device", {"--csv"}, "/dev/full", "cannot write"},
        {"a PDF onto a FIFO",
         {"--pdf", (Dir / "out" / "fifo.pdf").string()},
         "",
         "not a plain file"},
        {"a PDF into a missing folder",
         {"--pdf", (Dir / "none" / "t.pdf").string()},
         "",
         "cannot write"},
        {"an unknown option", {"--bogus"}, "", "unknown argument --bogus"},
        {"two modes", {"--print", "--csv"}, "", "only one of"},
        {"--pdf without a file", {"--pdf"}, "", "--pdf needs a file"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        std::vector<std::string> args = {"--data-dir", Data()};
        args.insert(args.end(), k.Args.begin(), k.Args.end());
        const Outcome o = RunProgram(args, "/dev/null", k.Out, Dir / "out");
        EXPECT_EQ(o.Status, 2);
        EXPECT_NE(o.Err.find(k.Err), std::string::npos) << o.Err;
    }
    struct stat st {};
    ASSERT_EQ(::lstat((Dir / "out" / "fifo.pdf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The PDF's text, as a PDF reader extracts it, carries the same listing.
TEST_F(PrintModes, PdfCarriesTheListing) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pdftotext is not installed (bash tools/setup.sh --tests)";
    }
    WriteData(FullTape());
    const fs::path pdf = Dir / "out" / "tape.pdf";
    const Outcome o = Run({"--data-dir", Data(), "--pdf", pdf.string()});
    ASSERT_EQ(o.Status, 0) << o.Err;
    EXPECT_EQ(Slurp(pdf).substr(0, 5), "%PDF-");
    const fs::path text = Dir / "out" / "tape.txt";
    const std::string cmd = "pdftotext -layout '" + pdf.string() + "' '" + text.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string words = Slurp(text);
    for (const char* want :
         {"Tallimo tape", "2026-12-25", "-1*1000000000", "-1000000000.00", "-820000000000.00",
          "Total", "-819999995770.00", "page 1 of 2", "page 2 of 2"}) {
        EXPECT_NE(words.find(want), std::string::npos) << want << "\n" << words;
    }
    EXPECT_NE(words.find(Data() + "/tallimo10.txt"), std::string::npos) << words;
    // Rows past a page go on the next one, under the column heading again: a hundred rows do
    // not fit one page, and the reader ends every page with a form feed.
    EXPECT_EQ(std::count(words.begin(), words.end(), '\f'), 2);
    const std::size_t second = words.find('\f');
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(words.find("Running total", second), std::string::npos);
}

}  // namespace
}  // namespace tallimo

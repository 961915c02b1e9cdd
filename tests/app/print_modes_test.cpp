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
#include <regex>
#include <string>
#include <vector>

#include "tests/app/run_program.h"
#include "tests/support/scratch_folder.h"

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
        fs::create_directories(Dir / "data");
        fs::create_directories(Dir / "out");
        setenv("SOURCE_DATE_EPOCH", "1798156800", 1);  // 2026-12-25
    }
    void TearDown() override {
        unsetenv("TALLIMO_DATA_DIR");
        unsetenv("SOURCE_DATE_EPOCH");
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
    // Every file of the data folder with its bytes, to show that nothing was written there;
    // what is no plain file by its name alone.
    std::map<std::string, std::string> DataFolder(bool fifo_there = false) const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(Dir / "data")) {
            const bool plain = !fifo_there || fs::is_regular_file(e.symlink_status());
            files[e.path().filename().string()] = plain ? Slurp(e.path()) : "(not a plain file)";
        }
        return files;
    }
    ProgramRun Run(const std::vector<std::string>& args) const {
        return RunProgram(args, "/dev/null", "", Dir / "out");
    }
    ScratchFolder Folder{"print-modes"};
    const fs::path Dir = Folder.Path();
};

TEST_F(PrintModes, PrintAndCsvShowTheSavedTapeAndWriteNothing) {
    struct {
        const char* Name;
        std::string File;  // empty: no data file
        std::vector<std::string> Args;
        std::string Out;
        std::string Err;  // a part of the note on standard error; empty: none
        int Status;
    } cases[] = {
        {"the example as a paper tape",
         kExample,
         {"--print"},
         "  1  1+2                               3.00              3.00\n"
         "  2  10/4                              2.50              5.50\n"
         "                           ----------------\n"
         "     Total                             5.50\n"
         "                           ================\n",
         "",
         0},
        {"the example as CSV",
         kExample,
         {"--csv"},
         "row,equation,answer,running "
         "total,note\r\n1,\"1+2\",3.00,3.00,\"\"\r\n2,\"10/4\",2.50,5.50,\"\"\r\n",
         "",
         0},
        {"equations a spreadsheet would take for numbers or dates stay quoted text",
         "5\r\n 3 \r\n 7\r\n 7 \r\n1/2\r\n .5 \r\n-3\r\n -3 \r\n2(3)\r\n 6 \r\n 10.5 \r\n",
         {"--csv"},
         "row,equation,answer,running total,note\r\n1,\" "
         "7\",7.00,7.00,\"\"\r\n2,\"1/2\",0.50,7.50,\"\"\r\n"
         "3,\"-3\",-3.00,4.50,\"\"\r\n4,\"2(3)\",6.00,10.50,\"\"\r\n",
         "",
         0},
        {"no data file: the empty tape the calculator starts with",
         "",
         {"--print"},
         "                           ----------------\n"
         "     Total                             0.00\n"
         "                           ================\n",
         "",
         0},
        {"a damaged file: the rows before the damage, a note and status 1",
         "12.5\r\n 2 \r\n1+2\r\n 3 \r\n4*x\r\n 4 \r\n",
         {"--csv"},
         "row,equation,answer,running total,note\r\n1,\"1+2\",3.00,3.00,\"\"\r\n",
         "could not be read completely",
         1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        fs::remove(Dir / "data" / "tallimo10.txt");
        if (!k.File.empty()) WriteData(k.File);
        const auto before = DataFolder();
        std::vector<std::string> args = {"--data-dir", Data()};
        args.insert(args.end(), k.Args.begin(), k.Args.end());
        const ProgramRun o = Run(args);
        EXPECT_EQ(o.Status, k.Status);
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

// The notes of the notes file beside the data file come with their rows, read as the
// window's start reads them: a note on the line under its row in the paper tape, the last
// column of CSV. A notes file that gives fewer notes than it holds, or is no plain file, is
// named on standard error with status 1, and its notes that fit are printed all the same;
// nothing is written into the data folder.
TEST_F(PrintModes, NotesBesideTheDataFileArePrintedWithTheirRows) {
    const std::string notes = "tallimo notes 1\r\n1\t1+2\tmilk, \"organic\"\r\n2\t10/4\tbread\r\n";
    const std::string rows =
        "  1  1+2                               3.00              3.00\n"
        "       milk, \"organic\"\n"
        "  2  10/4                              2.50              5.50\n";
    const std::string foot =
        "                           ----------------\n"
        "     Total                             5.50\n"
        "                           ================\n";
    struct {
        const char* Name;
        std::string Notes;  // empty: a FIFO at the notes file's name
        const char* Mode;
        std::string Out;
        const char* Err;  // a part of the message on standard error; empty: none
        int Status;
    } cases[] = {
        {"a paper tape", notes, "--print", rows + "       bread\n" + foot, "", 0},
        {"CSV", notes, "--csv",
         "row,equation,answer,running total,note\r\n1,\"1+2\",3.00,3.00,\"milk, "
         "\"\"organic\"\"\"\r\n"
         "2,\"10/4\",2.50,5.50,\"bread\"\r\n",
         "", 0},
        {"a stale note and a line that does not read",
         "tallimo notes 1\r\n1\t1+2\tmilk, \"organic\"\r\n2\t10/5\tbread\r\nx\r\n", "--print",
         rows + foot, "tallimo10.notes.txt could not be read completely", 1},
        {"a foreign notes file", "other notes\r\n1\t1+2\tmilk\r\n", "--csv",
         "row,equation,answer,running total,note\r\n1,\"1+2\",3.00,3.00,\"\"\r\n"
         "2,\"10/4\",2.50,5.50,\"\"\r\n",
         "could not be read completely", 1},
        {"a FIFO at the notes file's name", "", "--csv",
         "row,equation,answer,running total,note\r\n1,\"1+2\",3.00,3.00,\"\"\r\n"
         "2,\"10/4\",2.50,5.50,\"\"\r\n",
         "tallimo10.notes.txt is not a plain file", 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        WriteData(kExample);
        const fs::path at = Dir / "data" / "tallimo10.notes.txt";
        fs::remove(at);
        if (k.Notes.empty()) {
            ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
        } else {
            std::ofstream(at, std::ios::binary) << k.Notes;
        }
        const auto before = DataFolder(k.Notes.empty());
        const ProgramRun o = Run({"--data-dir", Data(), k.Mode});
        EXPECT_EQ(o.Status, k.Status);
        EXPECT_EQ(o.Out, (std::string(k.Mode) == "--print" ? Heading() : "") + k.Out);
        if (*k.Err == '\0') {
            EXPECT_EQ(o.Err, "");
        } else {
            EXPECT_NE(o.Err.find(k.Err), std::string::npos) << o.Err;
        }
        EXPECT_EQ(DataFolder(k.Notes.empty()), before);
    }
}

TEST_F(PrintModes, FullTapeWithNegativeAndLargeAmounts) {
    WriteData(FullTape());
    const ProgramRun listing = Run({"--data-dir", Data(), "--print"});
    EXPECT_EQ(listing.Status, 0);
    EXPECT_NE(listing.Out.find("\n 40  -40*1000000000         -40000000000.00  -820000000000.00\n"),
              std::string::npos);
    EXPECT_NE(listing.Out.find("\n     Total                 -819999995770.00\n"),
              std::string::npos);
    // No row is a tax row, so the rate is not shown.
    EXPECT_EQ(listing.Out.find("Tax rate"), std::string::npos);
    EXPECT_EQ(std::count(listing.Out.begin(), listing.Out.end(), '\n'), 4 + 100 + 3);

    const ProgramRun csv = Run({"--data-dir", Data(), "--csv"});
    EXPECT_EQ(csv.Status, 0);
    EXPECT_NE(csv.Out.find("\r\n40,\"-40*1000000000\",-40000000000.00,-820000000000.00,\"\"\r\n"),
              std::string::npos);
    const std::string last = "100,\"100\",100.00,-819999995770.00,\"\"\r\n";
    ASSERT_GE(csv.Out.size(), last.size());
    EXPECT_EQ(csv.Out.substr(csv.Out.size() - last.size()), last);
}

TEST_F(PrintModes, TheEnvironmentNamesTheFolderAndTheOptionWins) {
    WriteData(kExample);
    fs::create_directories(Dir / "other");
    std::ofstream(Dir / "other" / "tallimo10.txt", std::ios::binary)
        << "5\r\n 0 \r\n7\r\n 7 \r\n 7 \r\n";
    setenv("TALLIMO_DATA_DIR", Data().c_str(), 1);
    EXPECT_NE(Run({"--csv"}).Out.find("1,\"1+2\","), std::string::npos);
    EXPECT_NE(Run({"--data-dir", (Dir / "other").string(), "--csv"}).Out.find("1,\"7\",7.00"),
              std::string::npos);
    const ProgramRun help = Run({"--help"});
    EXPECT_NE(help.Out.find("Data folder in use (chosen): " + Data()), std::string::npos)
        << help.Out;
}

// The PDF's text, as a PDF reader extracts it, carries the printed layout, on the paper asked
// for.
TEST_F(PrintModes, PdfCarriesTheListing) {
    if (std::system("command -v pdftotext >/dev/null 2>&1 && command -v pdfinfo >/dev/null") != 0) {
        GTEST_SKIP() << "pdftotext is not installed (bash tools/setup.sh --tests)";
    }
    WriteData(FullTape());
    struct {
        const char* Paper;
        const char* Size;   // as pdfinfo names it
        int FirstPageRows;  // in Liberation Mono, 11.33 pt from line to line
    } cases[] = {{"a4", "595 x 842 pts (A4)", 58}, {"letter", "612 x 792 pts (letter)", 53}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Paper);
        const fs::path pdf = Dir / "out" / "tape.pdf";
        const ProgramRun o = Run({"--data-dir", Data(), "--paper", k.Paper, "--pdf", pdf.string()});
        ASSERT_EQ(o.Status, 0) << o.Err;
        EXPECT_EQ(Slurp(pdf).substr(0, 5), "%PDF-");
        const fs::path info = Dir / "out" / "info.txt";
        ASSERT_EQ(std::system(("pdfinfo '" + pdf.string() + "' > '" + info.string() + "'").c_str()),
                  0);
        EXPECT_NE(Slurp(info).find(std::string("Page size:       ") + k.Size), std::string::npos)
            << Slurp(info);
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
        // Rows past a page go on the next one, under the column heading again: a hundred rows
        // do not fit one page, and the reader ends every page with a form feed.
        EXPECT_EQ(std::count(words.begin(), words.end(), '\f'), 2);
        const std::size_t second = words.find('\f');
        ASSERT_NE(second, std::string::npos);
        EXPECT_NE(words.find("Running total", second), std::string::npos);
        // The first page ends where the face's own line pitch ends it, as the printer's does.
        if (o.Err.find("is not installed") == std::string::npos) {
            const std::string last = std::to_string(k.FirstPageRows);
            const std::string next = std::to_string(k.FirstPageRows + 1);
            const std::regex row_of(R"(\n *)" + last + " +" + last + R"( +[0-9.]+ +)");
            const std::regex row_after(R"(\n *)" + next + " +" + next + R"( +[0-9.]+ +)");
            EXPECT_TRUE(std::regex_search(words.substr(0, second), row_of)) << words;
            EXPECT_TRUE(std::regex_search(words.substr(second), row_after)) << words;
        }
    }
}

// The PDF carries the notes under their rows, as the paper tape does.
TEST_F(PrintModes, PdfCarriesTheNotes) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pdftotext is not installed (bash tools/setup.sh --tests)";
    }
    WriteData(kExample);
    std::ofstream(Dir / "data" / "tallimo10.notes.txt", std::ios::binary)
        << "tallimo notes 1\r\n2\t10/4\tbread for the week\r\n";
    const fs::path pdf = Dir / "out" / "notes.pdf";
    const ProgramRun o = Run({"--data-dir", Data(), "--pdf", pdf.string()});
    ASSERT_EQ(o.Status, 0) << o.Err;
    const fs::path text = Dir / "out" / "notes.txt";
    ASSERT_EQ(
        std::system(("pdftotext -layout '" + pdf.string() + "' '" + text.string() + "'").c_str()),
        0);
    const std::string words = Slurp(text);
    const std::size_t row = words.find("10/4");
    const std::size_t note = words.find("bread for the week");
    ASSERT_NE(row, std::string::npos) << words;
    ASSERT_NE(note, std::string::npos) << words;
    // On the line right under its row.
    EXPECT_EQ(std::count(words.begin() + static_cast<std::ptrdiff_t>(row),
                         words.begin() + static_cast<std::ptrdiff_t>(note), '\n'),
              1)
        << words;
}

}  // namespace
}  // namespace tallimo

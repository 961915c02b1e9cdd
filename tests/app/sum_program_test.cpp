// The built program's --sum beside its --print: the lines of a column typed into a window and
// saved there with F, printed from that data file, give the same rows and total, byte for
// byte, as --sum gives for the same lines, which names the lines the window's Enter refused.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "dispatch/dispatch.h"
#include "store/datafile.h"
#include "tests/app/run_program.h"
#include "tests/support/fake_ports.h"
#include "tests/support/scratch_folder.h"
#include "voice/speak.h"

namespace tallimo {
namespace {

// The lines typed in a window started on the folder dir (empty, so its tape is), each
// committed with Enter; a line Enter refuses is typed away with Backspace. F then saves the
// tape into dir, as the user would. Returns the numbers (from 1) of the lines Enter refused.
std::vector<int> TypeAndSave(const std::vector<std::string>& lines, const std::string& dir) {
    FakeCalc f;
    StartUp(f.C, dir, PathIn(dir, kVoiceFolderName));
    std::vector<int> refused;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int rows = f.C.LastRow;
        for (char ch : lines[i]) KeyPress(f.C, static_cast<unsigned char>(ch));
        KeyPress(f.C, '\r');
        if (f.C.LastRow == rows) {
            refused.push_back(static_cast<int>(i) + 1);
            while (f.C.EqaLen > 0) KeyPress(f.C, '\b');
        }
    }
    KeyPress(f.C, 'F');
    EXPECT_FALSE(f.C.Did.SaveFailed.has_value());
    EXPECT_TRUE(std::filesystem::exists(PathIn(dir, kDataFileName)));
    return refused;
}

// The listing without its first three lines: the title with the date, the data file and the
// blank line after them.
std::string RowsAndTotal(const std::string& listing) {
    std::size_t at = 0;
    for (int line = 0; line < 3 && at != std::string::npos; ++line) {
        at = listing.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    return at == std::string::npos ? std::string() : listing.substr(at);
}

class SumBesidePrint : public ::testing::Test {
  protected:
    ScratchFolder Folder{"sum-beside-print"};
    const fs::path Dir = Folder.Path();
};

TEST_F(SumBesidePrint, TheRowsAndTotalAreThoseOfThePaperTape) {
    std::vector<std::string> ninety_nine;  // as many rows as Enter can commit
    for (int k = 1; k <= 99; ++k) {
        ninety_nine.push_back(k % 3 == 0 ? "-" + std::to_string(k) + "*100000000"
                                         : std::to_string(k) + "/7");
    }
    struct {
        const char* Name;
        std::vector<std::string> Lines;
        std::vector<int> Refused;  // the lines Enter refuses in the window
    } cases[] = {
        {"a column with refused lines among its rows",
         {"1+2", "10/4",          "12+",        "1,5",   "200*5%", "-2/3", "(1+2)*3",
          " 7",  "5/0",           "2(3)",       ".5",    "0",      "-100", "999999999999",
          "100", "-999999999999", "123456.789", "((1))", "-0.005", "1 . 5"},
         // Incomplete, a division by zero, a total that would reach 10^12, a group in a group.
         {3, 9, 15, 18}},
        {"an empty column", {}, {}},
        {"ninety-nine rows, large and negative", ninety_nine, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        const fs::path tape = Dir / "tape";
        fs::remove_all(tape);
        fs::create_directories(tape);
        EXPECT_EQ(TypeAndSave(k.Lines, tape.string()), k.Refused);

        const ProgramRun print =
            RunProgram({"--data-dir", tape.string(), "--print"}, "/dev/null", "", Dir);
        ASSERT_EQ(print.Status, 0) << print.Err;
        ASSERT_NE(print.Out.find("Data file: "), std::string::npos) << print.Out;
        // The heading, the column heading, a row a line Enter took, the ruled total.
        EXPECT_EQ(std::count(print.Out.begin(), print.Out.end(), '\n'),
                  4 + k.Lines.size() - k.Refused.size() + 3);

        std::string notes;
        for (int line : k.Refused) notes += "tallimo: line " + std::to_string(line) + " (";
        const fs::path lines_file = Dir / "lines.txt";
        {
            std::ofstream lines(lines_file, std::ios::binary);
            for (const std::string& line : k.Lines) lines << line << "\n";
        }
        std::vector<std::string> args = {"--sum"};
        args.insert(args.end(), k.Lines.begin(), k.Lines.end());
        for (const bool from_input : {true, false}) {
            SCOPED_TRACE(from_input ? "standard input" : "arguments");
            const ProgramRun sum = from_input ? RunProgram({"--sum"}, lines_file.string(), "", Dir)
                                              : RunProgram(args, "/dev/null", "", Dir);
            EXPECT_EQ(sum.Out, RowsAndTotal(print.Out));
            EXPECT_EQ(sum.Status, k.Refused.empty() ? 0 : 1) << sum.Err;
            // One note a refused line, naming it by its place in the column.
            std::string named;
            for (std::size_t at = 0; (at = sum.Err.find("tallimo: line ", at)) != std::string::npos;
                 at = sum.Err.find('\n', at)) {
                named += sum.Err.substr(at, sum.Err.find('(', at) - at + 1);
            }
            EXPECT_EQ(named, notes) << sum.Err;
        }
    }
}

}  // namespace
}  // namespace tallimo

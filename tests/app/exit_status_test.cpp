// The exit status of the built program's command-line evaluation, with its standard streams
// on plain files, a full device and a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/run_program.h"

namespace tallimo {
namespace {

class EvalExitStatus : public ::testing::Test {
  protected:
    void SetUp() override {
        Dir = fs::path(::testing::TempDir()) / "tallimo_exit_status";
        fs::remove_all(Dir);
        fs::create_directories(Dir / "a folder");
        std::ofstream(Dir / "lines.txt") << "1+1\n200*5%\n";
    }
    void TearDown() override { fs::remove_all(Dir); }
    fs::path Dir;
};

TEST_F(EvalExitStatus, TellsAnsweredRefusedAndFailedApart) {
    const std::string lines = (Dir / "lines.txt").string();
    const std::string folder = (Dir / "a folder").string();
    struct {
        const char* Name;
        std::vector<std::string> Args;
        std::string In;
        std::string Out;  // empty: a file of the test
        int Status;
        std::string WantOut;  // checked when the answers went to a file of the test
        std::string WantErr;  // a part of the message; empty: no message at all
    } cases[] = {
        {"every argument answered", {"--eval", "1+2", "5%"}, "/dev/null", "", 0, "3\n0.05\n", ""},
        {"a refused argument", {"--eval", "1+2", "2*"}, "/dev/null", "", 1, "3\nerror\n", ""},
        {"input lines answered", {"--eval"}, lines, "", 0, "2\n10\n", ""},
        {"answers to a full device",
         {"--eval", "1+2"},
         "/dev/null",
         "/dev/full",
         2,
         "",
         "cannot write"},
        {"a refusal to a full device",
         {"--eval", "2*"},
         "/dev/null",
         "/dev/full",
         2,
         "",
         "cannot write"},
        {"input lines to a full device", {"--eval"}, lines, "/dev/full", 2, "", "cannot write"},
        {"a folder as input", {"--eval"}, folder, "", 2, "", "cannot read"},
        {"a folder as input, the answers to a full device",
         {"--eval"},
         folder,
         "/dev/full",
         2,
         "",
         "cannot read"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Name);
        const Outcome o = RunProgram(tc.Args, tc.In, tc.Out, Dir);
        EXPECT_EQ(o.Status, tc.Status);
        if (tc.Out.empty()) {
            EXPECT_EQ(o.Out, tc.WantOut);
        }
        if (tc.WantErr.empty()) {
            EXPECT_EQ(o.Err, "");
        } else {
            EXPECT_NE(o.Err.find(tc.WantErr), std::string::npos) << o.Err;
        }
    }
}

}  // namespace
}  // namespace tallimo

// The built program's command line without a display: every mode, its exit status and its
// message, with the standard streams on plain files, a full device, a folder and a FIFO; and
// that no mode but the window and --pdf maps a library of Qt.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/run_program.h"
#include "tests/support/scratch_folder.h"

namespace tallimo {
namespace {

// The tape of the rows 1+2 and 10/4 at 5 %, and the same file cut off in its third row.
constexpr const char* kExample = "5\r\n 1 \r\n1+2\r\n 3 \r\n10/4\r\n 2.5 \r\n 5.5 \r\n";
constexpr const char* kDamaged = "12.5\r\n 2 \r\n1+2\r\n 3 \r\n4*x\r\n 4 \r\n";

class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        // No display of any kind: the command line must never need one.
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "TALLIMO_DATA_DIR"}) {
            ::unsetenv(name);
        }
        for (const char* folder :
             {"good", "damaged", "empty", "fifo-file", "folder-file", "out", "a folder"}) {
            fs::create_directories(Dir() / folder);
        }
        std::ofstream(Dir() / "good" / "tallimo10.txt", std::ios::binary) << kExample;
        std::ofstream(Dir() / "damaged" / "tallimo10.txt", std::ios::binary) << kDamaged;
        ASSERT_EQ(::mkfifo((Dir() / "fifo-file" / "tallimo10.txt").c_str(), 0644), 0);
        fs::create_directories(Dir() / "folder-file" / "tallimo10.txt");
        std::ofstream(Dir() / "plain") << "not a folder\n";
        ASSERT_EQ(::mkfifo((Dir() / "fifo").c_str(), 0644), 0);
        std::ofstream(Dir() / "lines.txt") << "1+1\n200*5%\n";
    }
    fs::path Dir() const { return Folder.Path(); }

    // Replaces "<dir>" in an argument by the test's folder.
    std::string Expand(std::string arg) const {
        for (std::size_t at; (at = arg.find("<dir>")) != std::string::npos;) {
            arg.replace(at, 5, Dir().string());
        }
        return arg;
    }

  private:
    ScratchFolder Folder{"command-line"};
};

TEST_F(CommandLine, EveryModeEndsWithItsStatusAndMessage) {
    const std::string usage = "Usage: tallimo [--data-dir DIR]";
    struct {
        const char* Name;
        std::vector<std::string> Args;
        std::string In;   // standard input ("<dir>" expanded)
        std::string Out;  // standard output: empty for a file of the test, else a path
        int Status;
        std::string WantOut;  // a part of standard output; checked when it went to the test
        std::string WantErr;  // a part of standard error; empty: no message of the program
    } cases[] = {
        {"-h", {"-h"}, "/dev/null", "", 0, "Usage: tallimo", ""},
        {"--help", {"--help"}, "/dev/null", "", 0, "--eval [LINE...]", ""},
        {"-V", {"-V"}, "/dev/null", "", 0, "tallimo 1.", ""},
        {"--version with the licence", {"--version"}, "/dev/null", "", 0, "License MIT", ""},
        {"--version without warranty", {"--version"}, "/dev/null", "", 0, "NO WARRANTY", ""},
        {"--help to a full device",
         {"--help"},
         "/dev/null",
         "/dev/full",
         2,
         "",
         "cannot write the help text: No space left on device"},
        {"-V to a full device",
         {"-V"},
         "/dev/null",
         "/dev/full",
         2,
         "",
         "cannot write the version: No space left on device"},
        {"an unknown option", {"--bogus"}, "/dev/null", "", 2, "", "unknown option --bogus"},
        {"an unknown option gives the usage", {"-x"}, "/dev/null", "", 2, "", usage},
        {"a stray argument", {"stray"}, "/dev/null", "", 2, "", "unexpected argument stray"},
        {"two modes", {"--print", "--csv"}, "/dev/null", "", 2, "", "only one of"},
        {"--pdf without a file", {"--pdf"}, "/dev/null", "", 2, "", "--pdf needs a file"},
        {"--data-dir without a folder", {"--data-dir"}, "/dev/null", "", 2, "", "needs a folder"},
        {"--paper of an unknown size",
         {"--paper", "b5", "--pdf", "x.pdf"},
         "/dev/null",
         "",
         2,
         "",
         "--paper takes a4 or letter"},
        {"--paper without a size", {"--paper"}, "/dev/null", "", 2, "", "--paper takes a4"},
        {"a window option without its value", {"-platform"}, "/dev/null", "", 2, "", "needs a"},
        {"a window option with a mode",
         {"--print", "-platform", "offscreen"},
         "/dev/null",
         "",
         2,
         "",
         "with the window only"},
        {"--eval arguments answered", {"--eval", "1+2", "5%"}, "/dev/null", "", 0, "3\n0.05\n", ""},
        {"--eval a refused argument",
         {"--eval", "1+2", "2*"},
         "/dev/null",
         "",
         1,
         "3\nerror\n",
         ""},
        {"--eval input lines", {"--eval"}, "<dir>/lines.txt", "", 0, "2\n10\n", ""},
        {"--eval to a full device",
         {"--eval", "1+2"},
         "/dev/null",
         "/dev/full",
         2,
         "",
         "cannot write the answers: No space left on device"},
        {"--eval input lines to a full device",
         {"--eval"},
         "<dir>/lines.txt",
         "/dev/full",
         2,
         "",
         "cannot write the answers"},
        {"--eval a folder as input",
         {"--eval"},
         "<dir>/a folder",
         "",
         2,
         "",
         "cannot read the lines: Is a directory"},
        {"--help names --sum", {"--help"}, "/dev/null", "", 0, "--sum [LINE...]", ""},
        {"--sum arguments",
         {"--sum", "1+2", "5%"},
         "/dev/null",
         "",
         0,
         "  2  5/100                             0.05              3.05\n",
         ""},
        {"--sum a refused argument",
         {"--sum", "1+2", "2*"},
         "/dev/null",
         "",
         1,
         "     Total                             3.00\n",
         "tallimo: line 2 (2*): not entered: the equation is incomplete\n"},
        {"--sum input lines",
         {"--sum"},
         "<dir>/lines.txt",
         "",
         0,
         "     Total                            12.00\n",
         ""},
        {"--sum to a full device",
         {"--sum", "1+2"},
         "/dev/null",
         "/dev/full",
         2,
         "",
         "cannot write the listing: No space left on device"},
        {"--sum a folder as input",
         {"--sum"},
         "<dir>/a folder",
         "",
         2,
         "",
         "cannot read the lines: Is a directory"},
        {"--sum with another mode", {"--sum", "--print"}, "/dev/null", "", 1, "", "line 1"},
        {"another mode before --sum", {"--print", "--sum"}, "/dev/null", "", 2, "", "only one of"},
        {"the short usage names --sum", {"--bogus"}, "/dev/null", "", 2, "", "tallimo --sum"},
        {"--print a whole tape",
         {"--data-dir", "<dir>/good", "--print"},
         "/dev/null",
         "",
         0,
         " 10/4 ",
         ""},
        {"--csv a whole tape",
         {"--data-dir=<dir>/good", "--csv"},
         "/dev/null",
         "",
         0,
         "2,\"10/4\",2.50,5.50,\"\"\r\n",
         ""},
        {"--pdf a whole tape",
         {"--data-dir", "<dir>/good", "--pdf", "<dir>/out/good.pdf"},
         "/dev/null",
         "",
         0,
         "",
         ""},
        {"--print a damaged file",
         {"--data-dir", "<dir>/damaged", "--print"},
         "/dev/null",
         "",
         1,
         " 1+2 ",
         "could not be read completely; printed the rows before the damage"},
        {"--csv a damaged file",
         {"--data-dir", "<dir>/damaged", "--csv"},
         "/dev/null",
         "",
         1,
         "1,\"1+2\",3.00,3.00,\"\"\r\n",
         "could not be read completely"},
        {"--pdf a damaged file",
         {"--data-dir", "<dir>/damaged", "--pdf", "<dir>/out/damaged.pdf"},
         "/dev/null",
         "",
         1,
         "",
         "could not be read completely"},
        {"--print without a data file: the empty tape of a first start",
         {"--data-dir", "<dir>/empty", "--print"},
         "/dev/null",
         "",
         0,
         " Total ",
         ""},
        {"--print from a missing folder",
         {"--data-dir", "<dir>/none", "--print"},
         "/dev/null",
         "",
         2,
         "",
         "the data folder " + Expand("<dir>/none") + " cannot be found"},
        {"--pdf from a missing folder",
         {"--data-dir", "<dir>/none", "--pdf", "<dir>/out/none.pdf"},
         "/dev/null",
         "",
         2,
         "",
         "cannot be found"},
        {"--csv from a plain file as the folder",
         {"--data-dir", "<dir>/plain", "--csv"},
         "/dev/null",
         "",
         2,
         "",
         "is not a folder"},
        {"--print from a FIFO as the folder",
         {"--data-dir", "<dir>/fifo", "--print"},
         "/dev/null",
         "",
         2,
         "",
         "is not a folder"},
        {"--print of a data file that is a FIFO",
         {"--data-dir", "<dir>/fifo-file", "--print"},
         "/dev/null",
         "",
         2,
         "",
         "is not a plain file"},
        {"--csv of a data file that is a folder",
         {"--data-dir", "<dir>/folder-file", "--csv"},
         "/dev/null",
         "",
         2,
         "",
         "is not a plain file"},
        {"--print to a full device",
         {"--data-dir", "<dir>/good", "--print"},
         "/dev/null",
         "/dev/full",
         2,
         "",
         "cannot write the tape: No space left on device"},
        {"--csv to a full device",
         {"--data-dir", "<dir>/good", "--csv"},
         "/dev/null",
         "/dev/full",
         2,
         "",
         "cannot write the tape"},
        {"--pdf onto a FIFO",
         {"--data-dir", "<dir>/good", "--pdf", "<dir>/fifo"},
         "/dev/null",
         "",
         2,
         "",
         "is not a plain file; nothing written"},
        {"--pdf into a missing folder, with the file and the reason",
         {"--data-dir", "<dir>/good", "--pdf", "<dir>/none/t.pdf"},
         "/dev/null",
         "",
         2,
         "",
         "cannot write " + Expand("<dir>/none/t.pdf") + ": writing: the folder is missing"},
        {"--pdf with an empty name",
         {"--data-dir", "<dir>/good", "--pdf", ""},
         "/dev/null",
         "",
         2,
         "",
         "--pdf '' names no file to write the PDF to"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        std::vector<std::string> args;
        for (const std::string& a : k.Args) args.push_back(Expand(a));
        const ProgramRun o = RunProgram(args, Expand(k.In), k.Out, Dir() / "out");
        EXPECT_EQ(o.Status, k.Status) << o.Err;
        if (k.Out.empty() && !k.WantOut.empty()) {
            EXPECT_NE(o.Out.find(k.WantOut), std::string::npos) << o.Out;
        }
        // Nothing is printed when nothing could be read, and a wrong command line prints only
        // its message.
        if (k.Out.empty() && k.Status == 2) {
            EXPECT_EQ(o.Out, "");
        }
        if (k.WantErr.empty()) {
            // Qt may have notes of its own for the PDF; the program has none.
            EXPECT_EQ(o.Err.find("tallimo:"), std::string::npos) << o.Err;
        } else {
            EXPECT_NE(o.Err.find(k.WantErr), std::string::npos) << o.Err;
        }
    }
    // The PDFs of whole and damaged tapes were written; the FIFO was left alone.
    EXPECT_EQ(Slurp(Dir() / "out" / "good.pdf").substr(0, 5), "%PDF-");
    EXPECT_EQ(Slurp(Dir() / "out" / "damaged.pdf").substr(0, 5), "%PDF-");
    EXPECT_FALSE(fs::exists(Dir() / "out" / "none.pdf"));
    EXPECT_TRUE(fs::is_fifo(Dir() / "fifo"));
}

// Without a display the window says so, and how to do without one, instead of Qt's abort.
TEST_F(CommandLine, TheWindowWithoutADisplayEndsWithAMessage) {
    const std::string message =
        "tallimo: cannot open the window: no display (DISPLAY is not set); the command-line "
        "modes work without one, see tallimo --help\n";
    struct {
        const char* Name;
        std::vector<std::string> Args;
        std::vector<std::string> Env;
    } cases[] = {
        {"no arguments", {}, {}},
        {"a data folder", {"--data-dir", "<dir>/good"}, {}},
        {"a paper size", {"--paper", "a4"}, {}},
        {"a window option that names no display", {"-style", "fusion"}, {}},
        {"a window option's value that reads as -display", {"-style", "-display", "-reverse"}, {}},
        {"DISPLAY empty", {}, {"DISPLAY="}},
        {"WAYLAND_DISPLAY empty", {}, {"WAYLAND_DISPLAY="}},
        {"QT_QPA_PLATFORM empty", {}, {"QT_QPA_PLATFORM="}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        std::vector<std::string> args;
        for (const std::string& a : k.Args) args.push_back(Expand(a));
        const ProgramRun o = RunProgram(args, "/dev/null", "", Dir() / "out", k.Env);
        EXPECT_EQ(o.Status, 2) << o.Err;
        EXPECT_EQ(o.Err, message);
        EXPECT_EQ(o.Out, "");
    }
}

// A display that is named but cannot be reached ends the window's start the same way, with no
// abort from the toolkit.
TEST_F(CommandLine, AnUnreachableDisplayEndsWithAMessage) {
    const ProgramRun o = RunProgram({"--data-dir", Expand("<dir>/good")}, "/dev/null", "",
                                    Dir() / "out", {"DISPLAY=:7931", "QT_QPA_PLATFORM=xcb"});
    EXPECT_EQ(o.Status, 2) << o.Err;
    EXPECT_TRUE(
        o.Err.ends_with("tallimo: cannot open the window: the display :7931 cannot be "
                        "reached; the command-line modes work without one, see tallimo "
                        "--help\n"))
        << o.Err;
    EXPECT_EQ(o.Out, "");
}

// A copy of the program in a folder of the test, with a module beside it or where an installed
// program finds it, made as each case says.
class WindowModule : public CommandLine {
  protected:
    void SetUp() override {
        CommandLine::SetUp();
        fs::create_directories(Bin());
        fs::copy_file(TALLIMO_PROGRAM, Program());
        fs::create_directories(Bin() / TALLIMO_MODULE_DIR_FROM_BIN);
    }
    fs::path Bin() const { return Dir() / "bin"; }
    fs::path Program() const { return Bin() / "tallimo"; }
    fs::path Beside() const { return Bin() / "libtallimo-window.so"; }
    fs::path Installed() const {
        return (Bin() / TALLIMO_MODULE_DIR_FROM_BIN / "libtallimo-window.so").lexically_normal();
    }
};

// The module's first bytes, as a module cut short when a copy stopped part of the way.
void CopyCut(const fs::path& to, std::size_t bytes) {
    std::string text = Slurp(TALLIMO_MODULE);
    ASSERT_LT(bytes, text.size());
    text.resize(bytes);
    std::ofstream(to, std::ios::binary) << text;
}

// The module of this build with its build tag changed in one character: another build's.
void CopyOfAnotherBuild(const fs::path& to) {
    std::string text = Slurp(TALLIMO_MODULE);
    const std::string tag = TALLIMO_BUILD_TAG;
    const std::size_t at = text.find(tag + '\0');
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(text.find(tag + '\0', at + 1), std::string::npos);
    char& last = text[at + tag.size() - 1];
    last = last == 'x' ? 'y' : 'x';
    std::ofstream(to, std::ios::binary) << text;
}

// Every module that may not be mapped is refused with a message and status 2, by the window
// and by --pdf alike: never a wait on a FIFO, never a fault on a part past the end of a file.
TEST_F(WindowModule, AModuleThatCannotBeMappedIsRefused) {
    const std::size_t size = fs::file_size(TALLIMO_MODULE);
    struct {
        const char* Name;
        std::function<void(const fs::path&)> Make;
        std::string WantErr;
    } cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "it is not a plain file"},
        {"a folder", [](const fs::path& p) { fs::create_directories(p); },
         "it is not a plain file"},
        {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "it is not a plain file"},
        {"empty", [](const fs::path& p) { std::ofstream{p}; }, "it is empty"},
        {"cut to 4 KiB", [](const fs::path& p) { CopyCut(p, 4096); },
         "it is cut short (4096 bytes, where its headers name parts up to byte "},
        {"cut to half", [&](const fs::path& p) { CopyCut(p, size / 2); },
         "it is cut short (" + std::to_string(size / 2) + " bytes"},
        {"cut within its last byte", [&](const fs::path& p) { CopyCut(p, size - 1); },
         "it is cut short"},
        {"cut within its header", [](const fs::path& p) { CopyCut(p, 40); }, "it is cut short"},
        {"a text", [](const fs::path& p) { std::ofstream{p} << "not a library\n"; },
         "it is not a shared library for this machine"},
        {"a program of another kind under its name",
         [](const fs::path& p) { fs::copy_file("/proc/self/exe", p); },
         "it has no build tag: it is no window module of tallimo"},
        {"a module of another build", CopyOfAnotherBuild,
         "it comes from another build of tallimo (its build tag is "},
    };
    const std::vector<std::string> pdf = {"--data-dir", Expand("<dir>/good"), "--pdf",
                                          Expand("<dir>/out/t.pdf")};
    for (const auto& k : cases) {
        for (const fs::path& place : {Beside(), Installed()}) {
            SCOPED_TRACE(testing::Message() << k.Name << " at " << place);
            fs::remove_all(Beside());
            fs::remove_all(Installed());
            k.Make(place);
            const std::string want =
                "tallimo: cannot load the window's module " + place.string() + ": " + k.WantErr;
            // The window, with a display so that it gets as far as its module.
            for (const auto& run :
                 {std::pair{std::vector<std::string>{}, "QT_QPA_PLATFORM=offscreen"},
                  std::pair{pdf, ""}}) {
                std::vector<std::string> env;
                if (*run.second != '\0') env.push_back(run.second);
                const ProgramRun o = RunProgramAt(Program().string(), run.first, "/dev/null", "",
                                                  Dir() / "out", env);
                EXPECT_EQ(o.Status, 2) << o.Err;
                EXPECT_EQ(o.Err.rfind(want, 0), 0u) << o.Err;
                // One line, the program's own: nothing of Qt ran.
                EXPECT_EQ(o.Err.find('\n'), o.Err.size() - 1) << o.Err;
            }
        }
    }
    EXPECT_FALSE(fs::exists(Dir() / "out" / "t.pdf"));
}

// The module of this build is taken wherever it lies, stripped too (as the package installs
// it); beside the program it comes before the installed one.
TEST_F(WindowModule, TheModuleOfThisBuildIsTaken) {
    const std::vector<std::string> pdf = {"--data-dir", Expand("<dir>/good"), "--pdf",
                                          Expand("<dir>/out/t.pdf")};
    struct {
        const char* Name;
        std::function<void()> Make;
    } cases[] = {
        {"beside the program", [&] { fs::copy_file(TALLIMO_MODULE, Beside()); }},
        {"installed", [&] { fs::copy_file(TALLIMO_MODULE, Installed()); }},
        {"stripped",
         [&] {
             const std::string strip =
                 "strip -o '" + Beside().string() + "' '" + TALLIMO_MODULE + "'";
             ASSERT_EQ(std::system(strip.c_str()), 0);
         }},
        {"beside the program, before a broken installed one",
         [&] {
             fs::copy_file(TALLIMO_MODULE, Beside());
             CopyCut(Installed(), 4096);
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        fs::remove_all(Beside());
        fs::remove_all(Installed());
        fs::remove(Dir() / "out" / "t.pdf");
        k.Make();
        const ProgramRun o = RunProgramAt(Program().string(), pdf, "/dev/null", "", Dir() / "out");
        EXPECT_EQ(o.Status, 0) << o.Err;
        EXPECT_EQ(o.Err.find("tallimo:"), std::string::npos) << o.Err;
        EXPECT_EQ(Slurp(Dir() / "out" / "t.pdf").substr(0, 5), "%PDF-");
    }
}

// Whatever names a display or a platform lets the window get as far as its module (here one
// that is refused, so that no window opens).
TEST_F(WindowModule, ADisplayOrAPlatformLetsTheWindowStart) {
    std::ofstream{Beside()};
    struct {
        const char* Name;
        std::vector<std::string> Args;
        std::vector<std::string> Env;
    } cases[] = {
        {"DISPLAY", {}, {"DISPLAY=:99"}},
        {"WAYLAND_DISPLAY", {}, {"WAYLAND_DISPLAY=wayland-99"}},
        {"QT_QPA_PLATFORM", {}, {"QT_QPA_PLATFORM=offscreen"}},
        {"-platform", {"-platform", "offscreen"}, {}},
        {"-display", {"-display", ":99"}, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        const ProgramRun o =
            RunProgramAt(Program().string(), k.Args, "/dev/null", "", Dir() / "out", k.Env);
        EXPECT_EQ(o.Status, 2) << o.Err;
        EXPECT_NE(o.Err.find("window's module " + Beside().string() + ": it is empty"),
                  std::string::npos)
            << o.Err;
        EXPECT_EQ(o.Err.find("no display"), std::string::npos) << o.Err;
    }
}

// The dynamic loader's own account of every library it maps: no Qt for any mode but --pdf
// (and the window), which shows that the check sees Qt where it is.
TEST_F(CommandLine, OnlyTheWindowAndPdfMapQt) {
    struct {
        std::vector<std::string> Args;
        bool Qt;
    } cases[] = {
        {{"--eval", "1+2"}, false},
        {{"--sum", "1+2"}, false},
        {{"--help"}, false},
        {{"--version"}, false},
        {{"--data-dir", "<dir>/good", "--print"}, false},
        {{"--data-dir", "<dir>/good", "--csv"}, false},
        {{"--bogus"}, false},
        {{"--data-dir", "<dir>/good", "--pdf", "<dir>/out/t.pdf"}, true},
    };
    for (const auto& k : cases) {
        std::vector<std::string> args;
        for (const std::string& a : k.Args) args.push_back(Expand(a));
        SCOPED_TRACE(args.front());
        const ProgramRun o = RunProgram(args, "/dev/null", "", Dir() / "out", {"LD_DEBUG=libs"});
        // The loader names every library it opens as it maps it.
        EXPECT_NE(o.Err.find("libstdc++"), std::string::npos) << o.Err;
        EXPECT_EQ(o.Err.find("libQt6") != std::string::npos, k.Qt) << o.Err;
    }
}

// A running --eval, looked at from outside while it waits for its next line.
TEST_F(CommandLine, ARunningEvalHasNoQtMapped) {
    int to_program[2];
    int from_program[2];
    ASSERT_EQ(::pipe(to_program), 0);
    ASSERT_EQ(::pipe(from_program), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_program[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_program[1], 1);
    for (int fd : {to_program[0], to_program[1], from_program[0], from_program[1]}) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    std::string program = TALLIMO_PROGRAM;
    std::string mode = "--eval";
    char* argv[] = {program.data(), mode.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_program[0]);
    ::close(from_program[1]);

    // Once the answer is back, the program is running and waits for more.
    ASSERT_EQ(::write(to_program[1], "1+2\n", 4), 4);
    char answer[8] = {};
    ASSERT_EQ(::read(from_program[0], answer, sizeof answer), 2);
    EXPECT_STREQ(answer, "3\n");
    const std::string maps = Slurp("/proc/" + std::to_string(pid) + "/maps");
    EXPECT_NE(maps.find("libstdc++"), std::string::npos) << maps;
    EXPECT_EQ(maps.find("libQt"), std::string::npos) << maps;

    ::close(to_program[1]);
    int wstatus = 0;
    ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
    ::close(from_program[0]);
}

}  // namespace
}  // namespace tallimo

// Runs the built program with its standard streams on chosen files and collects its exit
// status and output, for the tests of the command line.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tallimo {

namespace fs = std::filesystem;

// Longer than any run of the program in a test takes, even on a loaded machine.
inline constexpr std::chrono::seconds kLongestRun{20};

struct ProgramRun {
    int Status = -1;  // the exit status, or -1 when the program did not exit normally
    std::string Out;  // standard output, when it went to a file of the test
    std::string Err;
};

inline std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the program at program with args, standard input from in_path and standard output to
// out_path (a file of the test when empty); standard error always goes to a file of the test.
// The environment is the test's own, with extra_env ("NAME=value") added.
inline ProgramRun RunProgramAt(const std::string& program, const std::vector<std::string>& args,
                               const std::string& in_path, const std::string& out_path,
                               const fs::path& dir,
                               const std::vector<std::string>& extra_env = {}) {
    const fs::path out_file = dir / "out.txt";
    const fs::path err_file = dir / "err.txt";
    const std::string out_target = out_path.empty() ? out_file.string() : out_path;
    const std::string err_target = err_file.string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_target.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_target.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> argv_text = {program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_text = extra_env;
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);

    ProgramRun o;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << "could not start " << argv[0];
    if (spawned != 0) return o;
    // A program that hangs is stopped, and the test fails, instead of waiting for good.
    int wstatus = 0;
    const auto give_up = std::chrono::steady_clock::now() + kLongestRun;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &wstatus, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (ended == 0) {
        ADD_FAILURE() << argv[0] << " still ran after " << kLongestRun.count() << " s";
        ::kill(pid, SIGKILL);
        ended = waitpid(pid, &wstatus, 0);
    }
    EXPECT_EQ(ended, pid);
    if (WIFEXITED(wstatus)) o.Status = WEXITSTATUS(wstatus);
    if (out_path.empty()) o.Out = Slurp(out_file);
    o.Err = Slurp(err_file);
    return o;
}

// The same for the program of the build.
inline ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& in_path,
                             const std::string& out_path, const fs::path& dir,
                             const std::vector<std::string>& extra_env = {}) {
    return RunProgramAt(TALLIMO_PROGRAM, args, in_path, out_path, dir, extra_env);
}

}  // namespace tallimo

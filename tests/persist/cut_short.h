// What the save tests share: system calls that kill the process at a chosen one, as if it
// were killed right there, and a child that must finish within a second.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/replace.h"

namespace tallimo {

// The system calls of base (the real ones, or FAT's renames), counted; at the chosen one the
// process dies, as if killed right there (a write then gets half of its bytes out first).
class DyingSys : public SysCalls {
  public:
    explicit DyingSys(long die_at = 0, SysCalls& base = RealSysCalls())
        : base_(base), die_at_(die_at) {}
    long Calls = 0;

    int Open(const char* p, int f, mode_t m) override { return Step(), base_.Open(p, f, m); }
    ssize_t Read(int fd, void* b, std::size_t n) override { return Step(), base_.Read(fd, b, n); }
    ssize_t Write(int fd, const void* b, std::size_t n) override {
        if (++Calls == die_at_) {
            base_.Write(fd, b, n / 2);
            ::_exit(0);
        }
        return base_.Write(fd, b, n);
    }
    int Fstat(int fd, struct stat* st) override { return Step(), base_.Fstat(fd, st); }
    int Lstat(const char* p, struct stat* st) override { return Step(), base_.Lstat(p, st); }
    int Stat(const char* p, struct stat* st) override { return Step(), base_.Stat(p, st); }
    int Access(const char* p, int how) override { return Step(), base_.Access(p, how); }
    int Fchmod(int fd, mode_t m) override { return Step(), base_.Fchmod(fd, m); }
    int Fsync(int fd) override { return Step(), base_.Fsync(fd); }
    int Close(int fd) override { return Step(), base_.Close(fd); }
    int Rename(const char* a, const char* b, unsigned f) override {
        return Step(), base_.Rename(a, b, f);
    }
    int Unlink(const char* p) override { return Step(), base_.Unlink(p); }
    int Mkdir(const char* p, mode_t m) override { return Step(), base_.Mkdir(p, m); }
    int Flock(int fd, int op) override { return Step(), base_.Flock(fd, op); }
    std::optional<std::string> Realpath(const char* p) override {
        return Step(), base_.Realpath(p);
    }
    std::optional<std::string> Readlink(const char* p) override {
        return Step(), base_.Readlink(p);
    }
    int ListFolder(const char* p, std::size_t cap, std::vector<std::string>& names) override {
        return Step(), base_.ListFolder(p, cap, names);
    }

  private:
    void Step() {
        if (++Calls == die_at_) ::_exit(0);
    }
    SysCalls& base_;
    long die_at_;
};

// Runs saves in a child on DyingSys(die_at, base): true when the child died at that call, as
// the run is meant to (a run that ends before it, or fails otherwise, is false).
inline bool KilledAt(long die_at, const std::function<void(SysCalls&)>& saves,
                     SysCalls& base = RealSysCalls()) {
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        DyingSys dying(die_at, base);
        saves(dying);
        ::_exit(1);  // not reached: the run dies on the way
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs body in a child with a deadline of a second, so that a start or save that blocks
// fails the test instead of hanging it. The child's report of what it found wrong, or why it
// did not finish.
inline std::string InChildWithinASecond(const std::function<std::string()>& body) {
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid < 0) return "no child";
    if (pid == 0) {
        ::close(out[0]);
        const std::string found = body();
        const ssize_t n = ::write(out[1], found.data(), found.size());
        ::_exit(n == static_cast<ssize_t>(found.size()) ? 0 : 1);
    }
    ::close(out[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        ::usleep(1000);
    }
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ::close(out[0]);
        return "did not finish within a second";
    }
    std::string found;
    char buf[4096];
    ssize_t n = 0;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0)
        found.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) found += "child failed";
    return found;
}

inline std::string Expect(bool ok, const std::string& what) { return ok ? "" : what + "\n"; }

}  // namespace tallimo

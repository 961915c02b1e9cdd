// System calls for the data file's tests: the real ones, recorded, with one chosen step of a
// save made to fail the way a full disk or a failing device would, renames without flags
// refused as FAT32 and exFAT refuse them, and a clock that moves only when the save sleeps.
#pragma once

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "store/replace.h"

namespace tallimo {

// The steps of a save that can fail.
enum class FailAt { None, OpenTemp, Write, Fsync, Close, Rename, FolderFsync };

inline const char* StepName(FailAt step) {
    switch (step) {
        case FailAt::None:
            return "none";
        case FailAt::OpenTemp:
            return "open temp";
        case FailAt::Write:
            return "write";
        case FailAt::Fsync:
            return "fsync";
        case FailAt::Close:
            return "close";
        case FailAt::Rename:
            return "rename";
        case FailAt::FolderFsync:
            return "folder fsync";
    }
    return "?";
}

class FakeSys : public SysCalls {
  public:
    explicit FakeSys(FailAt fail = FailAt::None) : fail_(fail) {}

    // Renames with RENAME_EXCHANGE or RENAME_NOREPLACE say EINVAL, as on a file system
    // without them.
    bool NoRenameFlags = false;
    // Every path opened, in order.
    std::vector<std::string> Opened;
    // How many times the chosen step was made to fail.
    int Injected = 0;

    int Open(const char* path, int flags, mode_t mode) override {
        Opened.push_back(path);
        const bool temp = (flags & O_CREAT) && IsTemp(path);
        if (temp && fail_ == FailAt::OpenTemp) return Fail(EACCES);
        const int fd = SysCalls::Open(path, flags, mode);
        if (fd >= 0 && temp) temps_.insert(fd);
        if (fd >= 0 && (flags & O_DIRECTORY)) folders_.insert(fd);
        return fd;
    }
    ssize_t Write(int fd, const void* buf, std::size_t size) override {
        if (fail_ == FailAt::Write && temps_.count(fd)) {
            // Half of the bytes reach the file first, as when the disk fills up.
            if (writes_++ == 0 && size > 1) return SysCalls::Write(fd, buf, size / 2);
            return Fail(ENOSPC);
        }
        return SysCalls::Write(fd, buf, size);
    }
    int Fsync(int fd) override {
        if (fail_ == FailAt::Fsync && temps_.count(fd)) return Fail(EIO);
        if (fail_ == FailAt::FolderFsync && folders_.count(fd)) return Fail(EIO);
        return SysCalls::Fsync(fd);
    }
    int Close(int fd) override {
        const bool temp = temps_.erase(fd) > 0;
        folders_.erase(fd);
        const int rc = SysCalls::Close(fd);
        if (temp && fail_ == FailAt::Close) return Fail(EIO);
        return rc;
    }
    // Waiting for a lock costs no time: the clock jumps by each sleep.
    std::chrono::steady_clock::time_point Now() override { return now_; }
    void Sleep(std::chrono::milliseconds how_long) override { now_ += how_long; }
    int Rename(const char* from, const char* to, unsigned flags) override {
        if (NoRenameFlags && flags != 0) return Fail(EINVAL, false);
        if (fail_ == FailAt::Rename && IsTemp(from)) return Fail(EIO);
        return SysCalls::Rename(from, to, flags);
    }

  private:
    static bool IsTemp(const std::string& path) {
        return path.find(".saving-") != std::string::npos;
    }
    int Fail(int error, bool injected = true) {
        Injected += injected;
        errno = error;
        return -1;
    }

    FailAt fail_;
    std::set<int> temps_;
    std::set<int> folders_;
    int writes_ = 0;
    std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::now();
};

}  // namespace tallimo

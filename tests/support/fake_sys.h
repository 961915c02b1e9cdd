// System calls for the data file's tests: the real ones, recorded, with one chosen step of a
// save made to fail the way a full disk or a failing device would, or any call on a chosen
// path made to fail with a chosen errno; renames with flags refused as FAT32 and exFAT refuse
// them, and a clock that moves only when the save sleeps.
#pragma once

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "store/replace.h"

namespace tallimo {

// How a test shows a failed save: its step, its errno and the words the user reads.
inline void PrintTo(const SaveFailure& f, std::ostream* out) {
    *out << "step " << static_cast<int>(f.Step) << ", errno " << f.Error << ": " << SaveReason(f);
}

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

// The system calls of SysCalls by name, for FakeSys::FailCall.
enum class Call {
    Open,
    Read,
    Write,
    Fstat,
    Lstat,
    Stat,
    Access,
    Fchmod,
    Fsync,
    Close,
    Rename,
    Unlink,
    Mkdir,
    Flock,
    Realpath,
    Readlink,
    ListFolder,
};

class FakeSys : public SysCalls {
  public:
    explicit FakeSys(FailAt fail = FailAt::None) : fail_(fail) {}

    // Renames with RENAME_EXCHANGE or RENAME_NOREPLACE say EINVAL, as on a file system
    // without them.
    bool NoRenameFlags = false;
    // Every path opened, in order.
    std::vector<std::string> Opened;
    // How many times the chosen step or call was made to fail.
    int Injected = 0;

    // Makes every call of the kind fail with error when its path holds part: for a call on a
    // descriptor the path it was opened with, for a rename the path renamed from. An empty
    // part fails every such call.
    void FailCall(Call call, std::string part, int error) {
        calls_.push_back({call, std::move(part), error});
    }

    int Open(const char* path, int flags, mode_t mode) override {
        Opened.push_back(path);
        const bool temp = (flags & O_CREAT) && IsTemp(path);
        if (temp && fail_ == FailAt::OpenTemp) return Fail(EACCES);
        if (Refused(Call::Open, path)) return -1;
        const int fd = SysCalls::Open(path, flags, mode);
        if (fd >= 0) paths_[fd] = path;
        if (fd >= 0 && temp) temps_.insert(fd);
        if (fd >= 0 && (flags & O_DIRECTORY)) folders_.insert(fd);
        return fd;
    }
    ssize_t Read(int fd, void* buf, std::size_t size) override {
        if (Refused(Call::Read, paths_[fd])) return -1;
        return SysCalls::Read(fd, buf, size);
    }
    ssize_t Write(int fd, const void* buf, std::size_t size) override {
        if (fail_ == FailAt::Write && temps_.count(fd)) {
            // Half of the bytes reach the file first, as when the disk fills up.
            if (writes_++ == 0 && size > 1) return SysCalls::Write(fd, buf, size / 2);
            return Fail(ENOSPC);
        }
        if (Refused(Call::Write, paths_[fd])) return -1;
        return SysCalls::Write(fd, buf, size);
    }
    int Fstat(int fd, struct stat* st) override {
        if (Refused(Call::Fstat, paths_[fd])) return -1;
        return SysCalls::Fstat(fd, st);
    }
    int Lstat(const char* path, struct stat* st) override {
        if (Refused(Call::Lstat, path)) return -1;
        return SysCalls::Lstat(path, st);
    }
    int Stat(const char* path, struct stat* st) override {
        if (Refused(Call::Stat, path)) return -1;
        return SysCalls::Stat(path, st);
    }
    int Access(const char* path, int how) override {
        if (Refused(Call::Access, path)) return -1;
        return SysCalls::Access(path, how);
    }
    int Fchmod(int fd, mode_t mode) override {
        if (Refused(Call::Fchmod, paths_[fd])) return -1;
        return SysCalls::Fchmod(fd, mode);
    }
    int Fsync(int fd) override {
        if (fail_ == FailAt::Fsync && temps_.count(fd)) return Fail(EIO);
        if (fail_ == FailAt::FolderFsync && folders_.count(fd)) return Fail(EIO);
        if (Refused(Call::Fsync, paths_[fd])) return -1;
        return SysCalls::Fsync(fd);
    }
    int Close(int fd) override {
        const bool temp = temps_.erase(fd) > 0;
        folders_.erase(fd);
        const std::string path = paths_[fd];
        paths_.erase(fd);
        const int rc = SysCalls::Close(fd);
        if (temp && fail_ == FailAt::Close) return Fail(EIO);
        if (Refused(Call::Close, path)) return -1;
        return rc;
    }
    int Rename(const char* from, const char* to, unsigned flags) override {
        if (NoRenameFlags && flags != 0) return Fail(EINVAL, false);
        if (fail_ == FailAt::Rename && IsTemp(from)) return Fail(EIO);
        if (Refused(Call::Rename, from)) return -1;
        return SysCalls::Rename(from, to, flags);
    }
    int Unlink(const char* path) override {
        if (Refused(Call::Unlink, path)) return -1;
        return SysCalls::Unlink(path);
    }
    int Mkdir(const char* path, mode_t mode) override {
        if (Refused(Call::Mkdir, path)) return -1;
        return SysCalls::Mkdir(path, mode);
    }
    int Flock(int fd, int operation) override {
        if (Refused(Call::Flock, paths_[fd])) return -1;
        return SysCalls::Flock(fd, operation);
    }
    std::optional<std::string> Realpath(const char* path) override {
        if (Refused(Call::Realpath, path)) return std::nullopt;
        return SysCalls::Realpath(path);
    }
    std::optional<std::string> Readlink(const char* path) override {
        if (Refused(Call::Readlink, path)) return std::nullopt;
        return SysCalls::Readlink(path);
    }
    int ListFolder(const char* path, std::size_t cap, std::vector<std::string>& names) override {
        if (Refused(Call::ListFolder, path)) return -1;
        return SysCalls::ListFolder(path, cap, names);
    }
    // Waiting for a lock costs no time: the clock jumps by each sleep.
    std::chrono::steady_clock::time_point Now() override { return now_; }
    void Sleep(std::chrono::milliseconds how_long) override { now_ += how_long; }

  private:
    struct Failing {
        Call What;
        std::string Part;
        int Error;
    };

    static bool IsTemp(const std::string& path) {
        return path.find(".saving-") != std::string::npos;
    }
    int Fail(int error, bool injected = true) {
        Injected += injected;
        errno = error;
        return -1;
    }
    // Whether a call of FailCall's fails here; then errno says why.
    bool Refused(Call call, const std::string& path) {
        for (const Failing& f : calls_) {
            if (f.What == call && path.find(f.Part) != std::string::npos) {
                Fail(f.Error);
                return true;
            }
        }
        return false;
    }

    FailAt fail_;
    std::vector<Failing> calls_;
    std::map<int, std::string> paths_;
    std::set<int> temps_;
    std::set<int> folders_;
    int writes_ = 0;
    std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::now();
};

}  // namespace tallimo

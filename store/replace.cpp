// Plain files only, read within a bound, written whole under a temporary name and renamed into
// place; every system call goes through SysCalls, and every failure keeps its errno.
#include "store/replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <thread>

#include "core/text.h"

namespace tallimo {

int SysCalls::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t SysCalls::Read(int fd, void* buf, std::size_t size) { return ::read(fd, buf, size); }
ssize_t SysCalls::Write(int fd, const void* buf, std::size_t size) {
    return ::write(fd, buf, size);
}
int SysCalls::Fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int SysCalls::Lstat(const char* path, struct stat* st) { return ::lstat(path, st); }
int SysCalls::Stat(const char* path, struct stat* st) { return ::stat(path, st); }
int SysCalls::Access(const char* path, int how) { return ::access(path, how); }
int SysCalls::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int SysCalls::Fsync(int fd) { return ::fsync(fd); }
int SysCalls::Close(int fd) { return ::close(fd); }
int SysCalls::Rename(const char* from, const char* to, unsigned flags) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}
int SysCalls::Unlink(const char* path) { return ::unlink(path); }
int SysCalls::Mkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }
int SysCalls::Flock(int fd, int operation) { return ::flock(fd, operation); }
std::optional<std::string> SysCalls::Realpath(const char* path) {
    char* real = ::realpath(path, nullptr);
    if (real == nullptr) return std::nullopt;
    std::string result(real);
    std::free(real);
    return result;
}
std::optional<std::string> SysCalls::Readlink(const char* path) {
    std::array<char, PATH_MAX> target;
    const ssize_t n = ::readlink(path, target.data(), target.size());
    if (n < 0) return std::nullopt;
    // A target that fills the buffer may have been cut.
    if (static_cast<std::size_t>(n) == target.size()) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    return std::string(target.data(), static_cast<std::size_t>(n));
}
int SysCalls::ListFolder(const char* path, std::size_t cap, std::vector<std::string>& names) {
    DIR* dir = ::opendir(path);
    if (dir == nullptr) return -1;
    while (names.size() < cap) {
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return 0;
}
uid_t SysCalls::Euid() { return ::geteuid(); }
std::chrono::steady_clock::time_point SysCalls::Now() { return std::chrono::steady_clock::now(); }
void SysCalls::Sleep(std::chrono::milliseconds how_long) { std::this_thread::sleep_for(how_long); }

SysCalls& RealSysCalls() {
    static SysCalls real;
    return real;
}

namespace {

// The errno of a call that failed, never 0: a failure always has a reason to report.
int LastError() { return errno != 0 ? errno : EIO; }

// An open descriptor, closed through the seam when it goes out of scope.
class Fd {
  public:
    Fd(SysCalls& sys, int fd) : sys_(sys), fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) sys_.Close(fd_);
    }
    int Get() const { return fd_; }
    bool Ok() const { return fd_ >= 0; }
    // Closes now: 0 when the last buffered writes reached the file, else the errno.
    int Close() {
        const int fd = fd_;
        fd_ = -1;
        return sys_.Close(fd) == 0 ? 0 : LastError();
    }

  private:
    SysCalls& sys_;
    int fd_;
};

// Makes the renames and creations in the folder durable: 0 or the errno. File systems that
// cannot sync a folder say EINVAL; they have nothing more to make durable.
int SyncFolder(const std::string& folder, SysCalls& sys) {
    Fd fd(sys, sys.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (!fd.Ok()) return LastError();
    if (sys.Fsync(fd.Get()) != 0 && errno != EINVAL) return LastError();
    return 0;
}

// Whether a folder is at path; otherwise errno says why (ENOTDIR for something else).
bool IsFolder(const std::string& path, SysCalls& sys) {
    struct stat st {};
    if (sys.Stat(path.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
}

// A fresh temporary name beside path for one save: no two saves, not even of two windows at
// the same moment, write into the same file.
std::string NewTempName(const std::string& path) {
    // Seeded afresh in every process: two windows forked from one program (or tests that fork)
    // must not draw the same names.
    static thread_local std::mt19937_64 random;
    static thread_local pid_t seeded_in = 0;
    if (seeded_in != ::getpid()) {
        seeded_in = ::getpid();
        random.seed(std::random_device{}() ^ static_cast<std::uint64_t>(seeded_in));
    }
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = TempPrefix(path) + "-";
    for (int i = 0; i < 10; ++i) name += kDigits[random() % (sizeof kDigits - 1)];
    return name;
}

// Creates the file at name exclusively (never opening what is already there, not even a
// link), writes the bytes and syncs them: 0 or the errno. On a failure after creating it,
// removes it again.
int WriteExclusive(const std::string& name, std::string_view bytes, std::optional<mode_t> mode,
                   SysCalls& sys) {
    // Created with no more permissions than asked for, so that the tape is readable by no one
    // the mode leaves out, even where the mode cannot be set exactly.
    Fd fd(sys, sys.Open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        mode ? *mode & 0777 : 0666));
    if (!fd.Ok()) return LastError();
    // The umask may have taken bits the mode asks for; a file system that cannot set them
    // still takes the tape.
    if (mode) sys.Fchmod(fd.Get(), *mode & 07777);
    int error = WriteAll(sys, fd.Get(), bytes);
    if (error == 0 && sys.Fsync(fd.Get()) != 0) error = LastError();
    const int closed = fd.Close();
    if (error == 0) error = closed;
    if (error != 0) sys.Unlink(name.c_str());
    return error;
}

}  // namespace

int WriteAll(SysCalls& sys, int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = sys.Write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return LastError();
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

bool MayWrite(const std::string& path, mode_t mode, SysCalls& sys) {
    return (mode & 0222) != 0 && sys.Access(path.c_str(), W_OK) == 0;
}

bool OthersMayWrite(const std::string& folder, SysCalls& sys) {
    struct stat st {};
    if (sys.Stat(folder.c_str(), &st) != 0) return true;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (st.st_uid != sys.Euid() && st.st_uid != 0);
}

bool MayUse(const struct stat& st, bool shared, Whose whose, SysCalls& sys) {
    if (!S_ISREG(st.st_mode)) return false;
    if (!shared) return true;
    return st.st_nlink == 1 && (whose == Whose::Anyone || st.st_uid == sys.Euid());
}

bool MakeFolders(const std::string& path, SysCalls& sys) {
    if (IsFolder(path, sys)) return true;
    if (errno != ENOENT) return false;
    const std::string parent = FolderOf(path);
    if (parent != path && !MakeFolders(parent, sys)) return false;
    // Another program may have made it meanwhile; what counts is that a folder is there.
    if (sys.Mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return IsFolder(path, sys);
}

std::string FolderOf(const std::string& path) {
    const std::size_t sep = path.find_last_of('/');
    if (sep == std::string::npos) return ".";
    if (sep == 0) return "/";
    return path.substr(0, sep);
}

std::string NameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

std::optional<std::string> LeadsTo(const std::string& path, SysCalls& sys) {
    // As many links as the kernel follows before it calls the path a loop (MAXSYMLINKS).
    constexpr int kMaxLinks = 40;
    std::string at = path;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (sys.Lstat(at.c_str(), &st) != 0) {
            // Nothing at the path itself: it is the file to create, its folder made if need be.
            if (links == 0) return path;
            if (errno != ENOENT) return std::nullopt;
            // A link leading where nothing is yet: the name counts in the folder it is in.
            const auto folder = sys.Realpath(FolderOf(at).c_str());
            if (!folder) return std::nullopt;
            return *folder == "/" ? "/" + NameOf(at) : PathIn(*folder, NameOf(at));
        }
        if (!S_ISLNK(st.st_mode)) return links == 0 ? path : sys.Realpath(at.c_str());
        if (st.st_uid != sys.Euid() && OthersMayWrite(FolderOf(at), sys)) {
            errno = EACCES;
            return std::nullopt;
        }
        if (links == kMaxLinks) {
            errno = ELOOP;
            return std::nullopt;
        }
        const auto target = sys.Readlink(at.c_str());
        if (!target) return std::nullopt;
        if (target->empty()) {
            errno = ENOENT;
            return std::nullopt;
        }
        at = target->front() == '/' ? *target : PathIn(FolderOf(at), *target);
    }
}

FileRead ReadPlainFile(const std::string& path, std::size_t cap, SysCalls& sys, Whose whose) {
    FileRead r;
    r.Path = path;
    const auto unreadable = [&r] {
        r.Status = FileStatus::Unreadable;
        r.Error = LastError();
        r.Bytes.clear();
        return r;
    };
    struct stat st {};
    if (sys.Lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return unreadable();
        return r;  // Missing
    }
    r.Status = FileStatus::NotPlain;
    if (S_ISLNK(st.st_mode)) {
        // The file the link leads to, in its own folder: that is the file a save replaces. A
        // link that leads where nothing is has no file to read.
        const auto real = LeadsTo(path, sys);
        if (!real || sys.Stat(real->c_str(), &st) != 0) return r;
        r.Path = *real;
    }
    const bool shared = OthersMayWrite(FolderOf(r.Path), sys);
    if (!MayUse(st, shared, whose, sys)) return r;
    // Non-blocking and not through a link, and looked at again once open, in case something
    // else took the name since.
    Fd fd(sys,
          sys.Open(r.Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC, 0));
    if (!fd.Ok() || sys.Fstat(fd.Get(), &st) != 0) return unreadable();
    if (!MayUse(st, shared, whose, sys)) return r;
    r.Mode = st.st_mode;
    std::array<char, 16384> buf;
    while (r.Bytes.size() < cap) {
        const ssize_t n =
            sys.Read(fd.Get(), buf.data(), std::min(buf.size(), cap - r.Bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return unreadable();
        if (n == 0) break;
        r.Bytes.append(buf.data(), static_cast<std::size_t>(n));
    }
    r.Status = FileStatus::Read;
    return r;
}

std::string TempPrefix(const std::string& path) { return path + ".saving"; }

int MoveToNewName(const std::string& from, const std::string& to, SysCalls& sys) {
    if (sys.Rename(from.c_str(), to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return LastError();
    struct stat st {};
    if (sys.Lstat(to.c_str(), &st) == 0) return EEXIST;
    if (errno != ENOENT) return LastError();
    return sys.Rename(from.c_str(), to.c_str(), 0) == 0 ? 0 : LastError();
}

TempFile WriteTemp(std::string_view bytes, std::optional<mode_t> mode, const std::string& temp_of,
                   SysCalls& sys) {
    // A temporary name that is taken is somebody else's: another one is drawn.
    TempFile temp;
    const int written = UnderFirstFreeName(
        8, [&](int) { return NewTempName(temp_of); },
        [&](const std::string& drawn) { return WriteExclusive(drawn, bytes, mode, sys); },
        &temp.Name);
    if (written != 0) temp.Failed = SaveFailure{SaveStep::Write, written};
    return temp;
}

std::optional<SaveFailure> PutTemp(const std::string& temp, const std::string& name, Put how,
                                   SysCalls& sys) {
    int put = 0;
    if (how == Put::New) {
        put = MoveToNewName(temp, name, sys);
    } else if (sys.Rename(temp.c_str(), name.c_str(), 0) != 0) {
        put = LastError();
    }
    if (put != 0) {
        sys.Unlink(temp.c_str());
        return SaveFailure{SaveStep::Replace, put};
    }
    if (const int synced = SyncFolder(FolderOf(name), sys)) {
        sys.Unlink(name.c_str());
        return SaveFailure{SaveStep::Replace, synced};
    }
    return std::nullopt;
}

std::optional<SaveFailure> WriteWhole(const std::string& name, std::string_view bytes,
                                      std::optional<mode_t> mode, Put how,
                                      const std::string& temp_of, SysCalls& sys) {
    const TempFile temp = WriteTemp(bytes, mode, temp_of, sys);
    if (temp.Failed) return temp.Failed;
    return PutTemp(temp.Name, name, how, sys);
}

std::optional<SaveFailure> ReplaceFile(const std::string& path, std::string_view bytes,
                                       std::optional<mode_t> mode, SysCalls& sys) {
    return WriteWhole(path, bytes, mode, Put::Over, path, sys);
}

void RemoveStaleTemps(const std::string& path, SysCalls& sys) {
    // Far more names than a folder of the calculator holds; the rest wait for the next save.
    constexpr std::size_t kMaxNames = 100000;
    const std::string folder = FolderOf(path);
    const std::string prefix = TempPrefix(NameOf(path));
    // In a folder that others may write, a name like ours may be somebody else's.
    const bool shared = OthersMayWrite(folder, sys);
    std::vector<std::string> names;
    if (sys.ListFolder(folder.c_str(), kMaxNames, names) != 0) return;
    for (const std::string& name : names) {
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.size() > prefix.size() && name[prefix.size()] != '-') continue;
        const std::string stale = PathIn(folder, name);
        struct stat st {};
        if (sys.Lstat(stale.c_str(), &st) != 0) continue;
        // A folder under that name is not ours to empty.
        if (shared ? MayUse(st, true, Whose::Mine, sys) : !S_ISDIR(st.st_mode)) {
            sys.Unlink(stale.c_str());
        }
    }
}

// Opens the lock file, creating it when it is missing: the descriptor, or -1 with errno.
// Something else under the name is never opened (a device may act on an open) and refuses
// the lock with EEXIST.
int SaveLock::OpenLockFile() {
    const bool shared = OthersMayWrite(FolderOf(path_), sys_);
    struct stat st {};
    if (sys_.Lstat(path_.c_str(), &st) == 0 && !MayUse(st, shared, Whose::Mine, sys_)) {
        errno = EEXIST;
        return -1;
    }
    const int fd = sys_.Open(
        path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    int error = 0;
    if (sys_.Fstat(fd, &st) != 0) {
        error = LastError();
    } else if (!MayUse(st, shared, Whose::Mine, sys_)) {
        error = EEXIST;
    }
    if (error == 0) return fd;
    sys_.Close(fd);
    errno = error;
    return -1;
}

SaveLock::SaveLock(const std::string& lock_path, SysCalls& sys, std::chrono::milliseconds patience)
    : sys_(sys), path_(lock_path) {
    constexpr auto kLookEvery = std::chrono::milliseconds(10);
    const auto give_up = sys.Now() + patience;
    // Held, Busy or Unsupported for the lock file open at fd_.
    const auto wait = [&] {
        while (sys.Flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            // ENOLCK, EOPNOTSUPP and the like: a file system without locks.
            if (errno != EWOULDBLOCK && errno != EINTR) return Result::Unsupported;
            if (sys.Now() >= give_up) return Result::Busy;
            sys.Sleep(kLookEvery);
        }
        return Result::Held;
    };
    for (;;) {
        fd_ = OpenLockFile();
        if (fd_ < 0) {
            error_ = LastError();
            result_ = Result::Failed;
            return;
        }
        result_ = wait();
        // The save that held it may have removed the file meanwhile: a lock on a removed file
        // serialises nothing, so the name is opened again.
        struct stat held {
        }, named{};
        if (result_ == Result::Held && sys.Fstat(fd_, &held) == 0 &&
            sys.Lstat(path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            return;
        }
        // Without locks the file serves nothing and is not left behind.
        if (result_ == Result::Unsupported) sys.Unlink(path_.c_str());
        sys.Close(fd_);
        fd_ = -1;
        if (result_ != Result::Held) return;
    }
}

SaveLock::~SaveLock() {
    if (fd_ < 0) return;
    // Removed while still held, so that no other save can take a lock on it that this one
    // does not see; the next save makes it afresh.
    sys_.Unlink(path_.c_str());
    sys_.Close(fd_);
}

std::optional<SaveFailure> SaveLock::Failure() const {
    switch (result_) {
        case Result::Held:
        case Result::Unsupported:
            return std::nullopt;
        case Result::Busy:
            return SaveFailure{SaveStep::Busy, 0};
        case Result::Failed:
            break;
    }
    return SaveFailure{SaveStep::Lock, error_};
}

}  // namespace tallimo

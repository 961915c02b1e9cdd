// Plain files only, read within a bound, created exclusively and replaced atomically; every
// system call goes through SysCalls.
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
std::chrono::steady_clock::time_point SysCalls::Now() { return std::chrono::steady_clock::now(); }
void SysCalls::Sleep(std::chrono::milliseconds how_long) { std::this_thread::sleep_for(how_long); }

SysCalls& RealSysCalls() {
    static SysCalls real;
    return real;
}

namespace {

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
    // Closes now, reporting whether the last buffered writes reached the file.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return sys_.Close(fd) == 0;
    }

  private:
    SysCalls& sys_;
    int fd_;
};

// A write that takes nothing counts as a failure, so that no device can keep it spinning.
bool WriteAll(SysCalls& sys, int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = sys.Write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

Fd OpenFolder(SysCalls& sys, const std::string& folder) {
    return Fd(sys, sys.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
}

// Makes the renames and creations in the folder durable. File systems that cannot sync a
// folder say EINVAL; they have nothing more to make durable.
bool SyncFolder(SysCalls& sys, const Fd& folder) {
    return sys.Fsync(folder.Get()) == 0 || errno == EINVAL;
}

// Creates path exclusively (never opening what is already there, not even a link), writes the
// bytes and syncs them. On a failure after creating it, removes it again.
Created WriteExclusive(const std::string& path, std::string_view bytes, std::optional<mode_t> mode,
                       SysCalls& sys) {
    Fd fd(sys, sys.Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.Ok()) return errno == EEXIST ? Created::Exists : Created::Failed;
    // Permissions are a courtesy: a file system that cannot set them still takes the tape.
    if (mode) sys.Fchmod(fd.Get(), *mode & 07777);
    const bool written = WriteAll(sys, fd.Get(), bytes) && sys.Fsync(fd.Get()) == 0;
    if (!fd.Close() || !written) {
        sys.Unlink(path.c_str());
        return Created::Failed;
    }
    return Created::Done;
}

}  // namespace

bool MakeFolders(const std::string& path, SysCalls& sys) {
    struct stat st {};
    if (sys.Stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (errno != ENOENT) return false;
    const std::string parent = FolderOf(path);
    if (parent != path && !MakeFolders(parent, sys)) return false;
    // Another program may have made it meanwhile; what counts is that a folder is there.
    if (sys.Mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return sys.Stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
        if (links == kMaxLinks) return std::nullopt;
        const auto target = sys.Readlink(at.c_str());
        if (!target || target->empty()) return std::nullopt;
        at = target->front() == '/' ? *target : PathIn(FolderOf(at), *target);
    }
}

FileRead ReadPlainFile(const std::string& path, std::size_t cap, SysCalls& sys) {
    FileRead r;
    r.Path = path;
    struct stat st {};
    if (sys.Lstat(path.c_str(), &st) != 0) {
        r.Status = errno == ENOENT ? FileStatus::Missing : FileStatus::Unreadable;
        return r;
    }
    if (S_ISLNK(st.st_mode)) {
        // The file the link leads to, in its own folder: that is the file a save replaces. A
        // link that leads where nothing is has no file to read.
        const auto real = LeadsTo(path, sys);
        if (!real || sys.Stat(real->c_str(), &st) != 0) {
            r.Status = FileStatus::NotPlain;
            return r;
        }
        r.Path = *real;
    }
    r.Status = FileStatus::NotPlain;
    if (!S_ISREG(st.st_mode)) return r;
    // Non-blocking, and checked again once open, in case something else took the name since.
    Fd fd(sys, sys.Open(r.Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    r.Status = FileStatus::Unreadable;
    if (!fd.Ok() || sys.Fstat(fd.Get(), &st) != 0) return r;
    r.Status = FileStatus::NotPlain;
    if (!S_ISREG(st.st_mode)) return r;
    r.Status = FileStatus::Unreadable;
    r.Mode = st.st_mode;
    std::array<char, 16384> buf;
    while (r.Bytes.size() < cap) {
        const ssize_t n =
            sys.Read(fd.Get(), buf.data(), std::min(buf.size(), cap - r.Bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.Bytes.clear();
            return r;
        }
        if (n == 0) break;
        r.Bytes.append(buf.data(), static_cast<std::size_t>(n));
    }
    r.Status = FileStatus::Read;
    return r;
}

std::string TempPrefix(const std::string& path) { return path + ".saving"; }

namespace {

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

// Writes the bytes to a new temporary file of path's save; its name, or none on a failure.
std::optional<std::string> WriteTemp(const std::string& path, std::string_view bytes,
                                     std::optional<mode_t> mode, SysCalls& sys) {
    // A name that is taken is somebody else's: another one is drawn.
    return UnderFirstFreeName(
        8, [&](int) { return NewTempName(path); },
        [&](const std::string& temp) { return WriteExclusive(temp, bytes, mode, sys); });
}

}  // namespace

Created MoveToNewName(const std::string& from, const std::string& to, SysCalls& sys) {
    if (sys.Rename(from.c_str(), to.c_str(), RENAME_NOREPLACE) == 0) return Created::Done;
    if (errno == EEXIST) return Created::Exists;
    if (errno != EINVAL) return Created::Failed;
    struct stat st {};
    if (sys.Lstat(to.c_str(), &st) == 0) return Created::Exists;
    if (errno != ENOENT) return Created::Failed;
    return sys.Rename(from.c_str(), to.c_str(), 0) == 0 ? Created::Done : Created::Failed;
}

Created CreateWholeFile(const std::string& to, std::string_view bytes, std::optional<mode_t> mode,
                        const std::string& temp_of, SysCalls& sys) {
    const Fd folder = OpenFolder(sys, FolderOf(to));
    if (!folder.Ok()) return Created::Failed;
    const auto temp = WriteTemp(temp_of, bytes, mode, sys);
    if (!temp) return Created::Failed;
    const Created moved = MoveToNewName(*temp, to, sys);
    if (moved != Created::Done) {
        sys.Unlink(temp->c_str());
        return moved;
    }
    if (!SyncFolder(sys, folder)) {
        sys.Unlink(to.c_str());
        return Created::Failed;
    }
    return Created::Done;
}

namespace {

// ReplaceFile, with the temporary file named after temp_of.
bool Replace(const std::string& path, std::string_view bytes, std::optional<mode_t> mode,
             const std::string& temp_of, SysCalls& sys, const KeepOld* keep) {
    const Fd folder = OpenFolder(sys, FolderOf(path));
    if (!folder.Ok()) return false;
    const auto written = WriteTemp(temp_of, bytes, mode, sys);
    if (!written) return false;
    const std::string& temp = *written;

    // Exchanging the two names keeps the old contents under the temporary name until the
    // folder is synced, so that a failed sync can still put them back, and then hands them
    // over as the kept copy without writing them again.
    enum class How { Exchanged, Created, Replaced } how = How::Exchanged;
    int rc = sys.Rename(temp.c_str(), path.c_str(), RENAME_EXCHANGE);
    if (rc != 0 && errno == ENOENT) {  // no old file
        how = How::Created;
        rc = sys.Rename(temp.c_str(), path.c_str(), RENAME_NOREPLACE);
    }
    if (rc != 0 && errno == EINVAL) {  // a file system that cannot exchange
        how = How::Replaced;
        // The old file is gone with the plain rename: its copy is written first, whole.
        if (keep && !keep->OldBytes.empty() &&
            !Replace(keep->Path, keep->OldBytes, mode, temp_of, sys, nullptr)) {
            sys.Unlink(temp.c_str());
            return false;
        }
        rc = sys.Rename(temp.c_str(), path.c_str(), 0);
    }
    if (rc != 0) {
        sys.Unlink(temp.c_str());
        return false;
    }
    if (SyncFolder(sys, folder)) {
        if (how == How::Exchanged) {
            // The save has taken effect; keeping the old file is a courtesy that cannot undo
            // it, so a failure here only loses the copy.
            if (!keep || sys.Rename(temp.c_str(), keep->Path.c_str(), 0) != 0 ||
                !SyncFolder(sys, folder)) {
                sys.Unlink(temp.c_str());
            }
        }
        return true;
    }
    switch (how) {
        case How::Exchanged:
            // When even the way back fails, the old contents stay under the temporary name.
            if (sys.Rename(temp.c_str(), path.c_str(), RENAME_EXCHANGE) == 0) {
                sys.Unlink(temp.c_str());
            }
            break;
        case How::Created:
            sys.Unlink(path.c_str());
            break;
        case How::Replaced:
            break;  // a plain rename cannot be undone; the failure is still reported
    }
    return false;
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view bytes, std::optional<mode_t> mode,
                 SysCalls& sys, const KeepOld* keep) {
    return Replace(path, bytes, mode, path, sys, keep);
}

void RemoveStaleTemps(const std::string& path, SysCalls& sys) {
    // Far more names than a folder of the calculator holds; the rest wait for the next save.
    constexpr std::size_t kMaxNames = 100000;
    const std::string folder = FolderOf(path);
    const std::string prefix = TempPrefix(NameOf(path));
    std::vector<std::string> names;
    if (sys.ListFolder(folder.c_str(), kMaxNames, names) != 0) return;
    for (const std::string& name : names) {
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.size() > prefix.size() && name[prefix.size()] != '-') continue;
        const std::string stale = PathIn(folder, name);
        struct stat st {};
        // A folder under that name is not ours to empty.
        if (sys.Lstat(stale.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) sys.Unlink(stale.c_str());
    }
}

SaveLock::SaveLock(const std::string& lock_path, SysCalls& sys, std::chrono::milliseconds patience)
    : sys_(sys), path_(lock_path) {
    constexpr auto kLookEvery = std::chrono::milliseconds(10);
    const auto give_up = sys.Now() + patience;
    for (;;) {
        if (fd_ < 0) {
            // Something else under the name is never opened: a device may act on an open.
            struct stat named {};
            if (sys.Lstat(path_.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
                result_ = Result::Failed;
                break;
            }
            fd_ = sys.Open(path_.c_str(),
                           O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
            struct stat st {};
            if (fd_ < 0 || sys.Fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
                result_ = Result::Failed;
                break;
            }
        }
        if (sys.Flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            // The save that held it may have removed the file meanwhile: a lock on a removed
            // file serialises nothing, so the name is opened again.
            struct stat held {
            }, named{};
            if (sys.Fstat(fd_, &held) == 0 && sys.Lstat(path_.c_str(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                result_ = Result::Held;
                return;
            }
            sys.Close(fd_);
            fd_ = -1;
            continue;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            // ENOLCK, EOPNOTSUPP and the like: a file system without locks, where the file
            // serves nothing and is not left behind.
            result_ = Result::Unsupported;
            sys.Unlink(path_.c_str());
            break;
        }
        if (sys.Now() >= give_up) {
            result_ = Result::Busy;
            break;
        }
        sys.Sleep(kLookEvery);
    }
    if (fd_ >= 0) sys.Close(fd_);
    fd_ = -1;
}

SaveLock::~SaveLock() {
    if (fd_ < 0) return;
    // Removed while still held, so that no other save can take a lock on it that this one
    // does not see; the next save makes it afresh.
    sys_.Unlink(path_.c_str());
    sys_.Close(fd_);
}

}  // namespace tallimo

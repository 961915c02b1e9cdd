// Files that must be plain files: reading one within a bound, writing one whole under its name,
// and the lock of saves, all through a seam of system calls that a test can make fail. Every
// failure comes back with the errno of the call that failed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/outcome.h"

namespace tallimo {

// The system calls used on the data file. Each member makes the real call; a test overrides
// one to make it fail at a chosen moment. Results and errno as the real calls give them.
class SysCalls {
  public:
    virtual ~SysCalls() = default;
    virtual int Open(const char* path, int flags, mode_t mode);
    virtual ssize_t Read(int fd, void* buf, std::size_t size);
    virtual ssize_t Write(int fd, const void* buf, std::size_t size);
    virtual int Fstat(int fd, struct stat* st);
    virtual int Lstat(const char* path, struct stat* st);
    virtual int Stat(const char* path, struct stat* st);  // follows links
    virtual int Access(const char* path, int how);
    virtual int Fchmod(int fd, mode_t mode);
    virtual int Fsync(int fd);
    virtual int Close(int fd);
    // renameat2 in the current folder: flags 0 or RENAME_NOREPLACE.
    virtual int Rename(const char* from, const char* to, unsigned flags);
    virtual int Unlink(const char* path);
    virtual int Mkdir(const char* path, mode_t mode);
    // flock on an open descriptor: LOCK_EX, LOCK_NB, LOCK_UN.
    virtual int Flock(int fd, int operation);
    // The canonical path that path leads to, links followed; no value when it leads nowhere.
    virtual std::optional<std::string> Realpath(const char* path);
    // What the link at path holds, as it holds it (a relative target is not resolved); no
    // value with errno when path is no link or the target is longer than a path may be.
    virtual std::optional<std::string> Readlink(const char* path);
    // The names in the folder (without "." and ".."), at most cap of them; -1 with errno when
    // it cannot be read.
    virtual int ListFolder(const char* path, std::size_t cap, std::vector<std::string>& names);
    // The user the files are made as, whose links and files count as the save's own.
    virtual uid_t Euid();
    // The clock that bounds waiting for another window's save, and the pause between looks.
    virtual std::chrono::steady_clock::time_point Now();
    virtual void Sleep(std::chrono::milliseconds how_long);
};

// The real calls, for everything but tests.
SysCalls& RealSysCalls();

// Writes all of bytes to fd, going on after short and interrupted writes: 0, or the errno of
// the write that failed (EIO for a write that takes nothing, so no device keeps it spinning).
int WriteAll(SysCalls& sys, int fd, std::string_view bytes);

// Whether a file or folder of the mode (from stat) at path may be written. Root may write
// anything, but a file or folder without a single write bit was made read-only on purpose, so
// it counts as read-only for everyone.
bool MayWrite(const std::string& path, mode_t mode, SysCalls& sys);

// Whether users other than this one may put names into the folder: its group or others may
// write it (a shared or sticky folder), or it belongs to another user than this one or root.
// There a link or a second name of a file may have been planted by somebody else. True too
// when the folder cannot be looked at.
bool OthersMayWrite(const std::string& folder, SysCalls& sys);

// Whose files a look into a folder that others may write takes (anywhere else, anyone's).
enum class Whose { Anyone, Mine };

// Whether the file that st describes (from lstat or fstat) may be read or replaced: a plain
// file; in a folder that others may write (shared) also one with no second name, since a hard
// link planted there leads to a file elsewhere, and for Mine one of this user.
bool MayUse(const struct stat& st, bool shared, Whose whose, SysCalls& sys);

enum class FileStatus {
    Read,        // a plain file, read
    Missing,     // nothing at the path, not even a link
    NotPlain,    // a folder, FIFO, device, socket or a link to one, a link leading nowhere, or
                 // in a folder that others may write a link or file that is not to be trusted
    Unreadable,  // a plain file that could not be opened or read
};

struct FileRead {
    FileStatus Status = FileStatus::Missing;
    // Where the path leads after following links: the file to read and to replace. The path
    // itself when nothing is there.
    std::string Path;
    std::string Bytes;  // at most the cap asked for
    mode_t Mode = 0;    // type and permissions of the file read
    int Error = 0;      // the errno when Unreadable
};

// Where path leads, also when nothing is there yet: path itself when it is not a link; through
// links (each relative target taken in the folder of its link, at most as many links as the
// kernel follows), the canonical path of what the last one leads to, or, when nothing is
// there, the name it leads to in the canonical path of its folder. No value, with errno, for a
// loop of links, a link into a folder that is not there or cannot be looked into, and a link
// of another user in a folder that others may write (EACCES, as the kernel's protected links
// refuse such a link in a sticky folder): anybody may have put that one there.
std::optional<std::string> LeadsTo(const std::string& path, SysCalls& sys);

// Reads at most cap bytes of the plain file that path leads to, when MayUse takes it in its
// folder for whose. Anything else is never opened for reading: a FIFO can neither block the
// caller nor a device flood it, and no link or second name planted in a shared folder hands
// over a file from elsewhere.
FileRead ReadPlainFile(const std::string& path, std::size_t cap, SysCalls& sys,
                       Whose whose = Whose::Anyone);

// Makes something under the first name that is free: make(name_of(1)), make(name_of(2)), ...
// for at most tries names, going on while make says EEXIST (the name is taken). 0 with the
// name in *made, or the error of the make that failed (EEXIST when every name is taken).
template <typename NameOf, typename Make>
int UnderFirstFreeName(int tries, NameOf name_of, Make make, std::string* made = nullptr) {
    for (int number = 1; number <= tries; ++number) {
        std::string name = name_of(number);
        const int error = make(name);
        if (error == EEXIST) continue;
        if (error == 0 && made != nullptr) *made = std::move(name);
        return error;
    }
    return EEXIST;
}

// Moves the file at from to the name to, which must not exist yet (EEXIST when it does): 0 or
// the errno. On a file system that refuses a rename that will not replace (FAT32 and exFAT say
// EINVAL), looks at the name first and then renames plainly: that never replaces a file of
// another save only because saves of one folder hold their SaveLock.
int MoveToNewName(const std::string& from, const std::string& to, SysCalls& sys);

// How a file written whole is put under its name.
enum class Put {
    New,   // only where nothing is: EEXIST, and nothing put, when the name is taken
    Over,  // replacing what is there in one rename, so that the name always holds one of them
};

// Writes the bytes to a temporary file of its own (TempPrefix(temp_of) and a random tail,
// created exclusively, with at most the permissions mode when given, else the default), syncs
// it and puts it under name, then syncs the folder. A failure is {Write, errno} while writing
// and {Replace, errno} while putting; then the temporary file is gone, and a file put whose
// folder could not be synced is taken away again, since it may never reach the disk.
std::optional<SaveFailure> WriteWhole(const std::string& name, std::string_view bytes,
                                      std::optional<mode_t> mode, Put how,
                                      const std::string& temp_of, SysCalls& sys);

// WriteWhole in its two halves, for a save that writes two files before it puts either in
// place: the bytes written and synced into a fresh temporary file of temp_of's (its name, or
// {Write, errno} with nothing left behind), and that file put under name ({Replace, errno},
// the temporary file gone and a file put whose folder could not be synced taken away again).
struct TempFile {
    std::string Name;
    std::optional<SaveFailure> Failed;
};
TempFile WriteTemp(std::string_view bytes, std::optional<mode_t> mode, const std::string& temp_of,
                   SysCalls& sys);
std::optional<SaveFailure> PutTemp(const std::string& temp, const std::string& name, Put how,
                                   SysCalls& sys);

// WriteWhole(path, ..., Put::Over), its temporary file named after path: for files that hold
// nothing that needs keeping, such as an exported tape.
std::optional<SaveFailure> ReplaceFile(const std::string& path, std::string_view bytes,
                                       std::optional<mode_t> mode, SysCalls& sys);

// What every temporary file of a save of path begins with: path + ".saving".
std::string TempPrefix(const std::string& path);

// Removes the temporary files that saves of path left behind when they were cut short (and
// nothing else: only names that begin with TempPrefix(path) followed by nothing or "-", never
// a folder, and in a folder that others may write only what MayUse takes as this user's). Only
// while holding the SaveLock of path, when no other save can be using them.
void RemoveStaleTemps(const std::string& path, SysCalls& sys);

// The advisory lock that one save of a folder holds while it works, so that the saves of two
// windows on one folder take turns: flock on the lock file beside the data file, created when
// needed and removed when the save is done. Waits at most patience for another save to end. In
// a folder that others may write, only a lock file of this user's (MayUse) is taken.
class SaveLock {
  public:
    enum class Result {
        Held,         // this save may go on
        Unsupported,  // the file system keeps no locks: the save goes on unserialised
        Busy,         // another save held it for longer than the patience
        Failed,       // no lock file could be made, or something not the save's own stands there
    };
    SaveLock(const std::string& lock_path, SysCalls& sys, std::chrono::milliseconds patience);
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;
    Result Got() const { return result_; }
    // Why the save may not go on ({Busy} or {Lock, errno}); no value when it may.
    std::optional<SaveFailure> Failure() const;

  private:
    int OpenLockFile();  // -1 with errno

    SysCalls& sys_;
    std::string path_;
    int fd_ = -1;
    Result result_ = Result::Failed;
    int error_ = 0;
};

// Makes the folder at path, and the folders above it that are missing, each readable by its
// owner alone (0700). True when the folder is there afterwards; otherwise errno says why.
bool MakeFolders(const std::string& path, SysCalls& sys);

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path);

// The last part of a path, after its last "/".
std::string NameOf(const std::string& path);

}  // namespace tallimo

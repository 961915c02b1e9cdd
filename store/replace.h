// Files that must be plain files: reading one within a bound, creating one exclusively, and
// replacing one atomically, all through a seam of system calls that a test can make fail.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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
    // renameat2 in the current folder: flags 0, RENAME_NOREPLACE or RENAME_EXCHANGE.
    virtual int Rename(const char* from, const char* to, unsigned flags);
    virtual int Unlink(const char* path);
    virtual int Mkdir(const char* path, mode_t mode);
};

// The real calls, for everything but tests.
SysCalls& RealSysCalls();

enum class FileStatus {
    Read,        // a plain file, read
    Missing,     // nothing at the path, not even a link
    NotPlain,    // a folder, FIFO, device, socket or a link to one, or a link leading nowhere
    Unreadable,  // a plain file that could not be opened or read
};

struct FileRead {
    FileStatus Status = FileStatus::Missing;
    // Where the path leads after following links: the file to read and to replace. The path
    // itself when nothing is there.
    std::string Path;
    std::string Bytes;  // at most the cap asked for
    mode_t Mode = 0;    // type and permissions of the file read
};

// Reads at most cap bytes of the plain file that path leads to. Anything else is never opened
// for reading: a FIFO can neither block the caller nor a device flood it.
FileRead ReadPlainFile(const std::string& path, std::size_t cap, SysCalls& sys);

enum class Created { Done, Exists, Failed };

// Creates path, which must not exist yet, with the bytes, synced to the disk with its folder
// entry. Exists when something is already there, which is then left alone. On a failure
// nothing is left at path.
Created CreateNewFile(const std::string& path, std::string_view bytes, SysCalls& sys);

// Moves the file at from to the name to, which must not exist yet (Exists when it does).
Created MoveToNewName(const std::string& from, const std::string& to, SysCalls& sys);

// Replaces the file at path (a plain file or nothing, links already followed) with the bytes,
// so that at every moment path holds the old contents or the new ones, whole. The new file
// gets the permissions mode when given. Works through path + ".saving" in the same folder,
// removing whatever a save cut short left there and creating it afresh. False when any step
// fails; then path holds the old contents and the temporary file is gone.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::optional<mode_t> mode,
                 SysCalls& sys);

// Makes the folder at path, and the folders above it that are missing, each readable by its
// owner alone (0700). True when the folder is there afterwards.
bool MakeFolders(const std::string& path, SysCalls& sys);

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path);

}  // namespace tallimo

// Reading and writing file descriptors with the system's reason for a failure kept.
#include "app/fd_io.h"

#include <unistd.h>

#include <cerrno>

#include "store/replace.h"

namespace tallimo {

ReadInput ReadFd(int fd) {
    return [fd](char* buf, std::size_t size) -> std::ptrdiff_t {
        for (;;) {
            const ssize_t got = ::read(fd, buf, size);
            if (got >= 0 || errno != EINTR) return got;
        }
    };
}

WriteOutput WriteFd(int fd) {
    return [fd](std::string_view text) { return WriteAll(RealSysCalls(), fd, text); };
}

}  // namespace tallimo

// Reading and writing file descriptors with the system's reason for a failure kept.
#include "app/fd_io.h"

#include <unistd.h>

#include <cerrno>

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
    return [fd](std::string_view text) -> int {
        while (!text.empty()) {
            const ssize_t put = ::write(fd, text.data(), text.size());
            if (put < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            text.remove_prefix(static_cast<std::size_t>(put));
        }
        return 0;
    };
}

}  // namespace tallimo

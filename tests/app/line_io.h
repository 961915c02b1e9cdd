// Standard input and output of the command line's line modes, played by strings: input handed
// out in pieces or failing, and output collected or taken as a full disk takes it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/fd_io.h"

namespace tallimo {

// The input text handed out in pieces of at most `piece` bytes, then the end of the input or,
// with fail_errno, a failed read.
inline ReadInput FromText(std::string text, std::size_t piece = 1 << 16, int fail_errno = 0) {
    auto at = std::make_shared<std::size_t>(0);
    return [text = std::move(text), piece, fail_errno, at](char* buf,
                                                           std::size_t size) -> std::ptrdiff_t {
        const std::size_t n = std::min({size, piece, text.size() - *at});
        if (n == 0 && fail_errno != 0) {
            errno = fail_errno;
            return -1;
        }
        text.copy(buf, n, *at);
        *at += n;
        return static_cast<std::ptrdiff_t>(n);
    };
}

// Somebody typing, or a script that waits for the output of each line before it writes the
// next: the lines handed out one per read, then the end of the input. Before every read what
// out has taken so far is noted in seen.
inline ReadInput LinePerRead(std::vector<std::string> lines, const std::string& out,
                             std::vector<std::string>& seen) {
    auto next = std::make_shared<std::size_t>(0);
    return [lines = std::move(lines), &out, &seen, next](char* buf,
                                                         std::size_t size) -> std::ptrdiff_t {
        seen.push_back(out);
        if (*next == lines.size()) return 0;
        const std::string& line = lines[(*next)++];
        EXPECT_LE(line.size(), size);
        line.copy(buf, line.size());
        return static_cast<std::ptrdiff_t>(line.size());
    };
}

// Printed text collected in a string, or, with a room, as a full disk takes it: `room` bytes,
// then every write fails with ENOSPC.
struct Sink {
    std::string Taken;
    std::size_t Room = std::string::npos;
    WriteOutput Output() {
        return [this](std::string_view text) {
            const std::size_t take = std::min(text.size(), Room - Taken.size());
            Taken.append(text.substr(0, take));
            return take < text.size() ? ENOSPC : 0;
        };
    }
};

}  // namespace tallimo

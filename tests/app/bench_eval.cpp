// Prints how many lines per second the command-line evaluation and the sum of a column get
// through, for a million generated lines read from memory (not a test: the figure depends on
// the machine).
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/eval_lines.h"

int main() {
    constexpr int kLines = 1000000;
    static const char* const kShapes[] = {"%d+%d",     "%d.%02d*3", "(%d-%d)/7", "-%d(%d)",
                                          "%d/%d-1.5", "%d+(%d*2)", "%d*/%d",    "%d.%d.5"};
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> num(0, 99999);
    std::string input;
    input.reserve(kLines * 16);
    char line[64];
    for (int n = 0; n < kLines; ++n) {
        std::snprintf(line, sizeof line, kShapes[n % 8], num(rng), num(rng));
        input += line;
        input += '\n';
    }
    // The same lines answered one by one, and summed as one column with a note on each refused
    // line.
    struct {
        const char* Mode;
        int (*Command)(const std::vector<std::string>&, const tallimo::ReadInput&,
                       const tallimo::WriteOutput&, std::ostream&);
    } modes[] = {{"--eval", tallimo::EvalCommand}, {"--sum", tallimo::SumCommand}};
    for (const auto& mode : modes) {
        std::size_t at = 0;
        auto in = [&](char* buf, std::size_t size) -> std::ptrdiff_t {
            const std::size_t n = std::min(size, input.size() - at);
            input.copy(buf, n, at);
            at += n;
            return static_cast<std::ptrdiff_t>(n);
        };
        std::size_t printed = 0;
        auto out = [&](std::string_view text) {
            printed += text.size();
            return 0;
        };
        std::ostringstream err;
        auto start = std::chrono::steady_clock::now();
        mode.Command({}, in, out, err);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%-6s %d lines in %.3f s: %.0f lines per second (%zu bytes printed)\n",
                    mode.Mode, kLines, took.count(), kLines / took.count(), printed);
    }
    return 0;
}

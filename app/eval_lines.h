// Evaluation of lines from the command line, for scripts and for checking the calculator from
// outside: each line typed key by key into the new row of an empty tape and committed.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/state.h"
#include "platform/counting_ports.h"

namespace tallimo {

// Types lines through the window's own character dispatch and commits them, all on one
// calculator: each line resets only what typing into a fresh tape would leave different.
class LineTyper {
  public:
    LineTyper();
    LineTyper(const LineTyper&) = delete;
    LineTyper& operator=(const LineTyper&) = delete;

    // The answer that committing line stores, or no value when the line is refused: a
    // character that the window would not have taken as typed (a letter, "=", a "*" at the
    // start, anything past the 20th cell) or a commit that fails. "," enters "." and "%"
    // appends "/100", as on the keyboard. An empty line commits nothing and answers 0.
    std::optional<Amount> Type(std::string_view line);

  private:
    // Types one character; false when the editor did not take it exactly as typed.
    bool TypeChar(char ch);

    CountingPorts Sounds;
    Calc Typing;
};

// The answer of one line as its answer label would show it, without trailing blanks
// ("28.50", "6", "-0.67"), or no value when the line is refused.
std::optional<std::string> EvalTypedLine(std::string_view line);

// Where the lines come from: fills buf with up to size bytes and returns how many, 0 at the
// end of the input, or -1 when reading failed (errno says why).
using ReadInput = std::function<std::ptrdiff_t(char* buf, std::size_t size)>;

// Reads from an open file descriptor, retrying reads that a signal interrupted.
ReadInput ReadFd(int fd);

// Exit statuses of `tallimo --eval`.
inline constexpr int kAllAnswered = 0;
inline constexpr int kLineRefused = 1;
inline constexpr int kInOutFailed = 2;

// `tallimo --eval [LINE...]`: evaluates each argument, or with none each line of the input (a
// CR before the newline is dropped), and prints one line per input: the answer or "error".
// Returns kAllAnswered, kLineRefused when some line printed "error", or kInOutFailed with a
// message on err when the input could not be read or an answer could not be written; the
// answers of the lines read before a failed read are still printed.
int EvalCommand(const std::vector<std::string>& args, const ReadInput& in, std::ostream& out,
                std::ostream& err);

}  // namespace tallimo

// Evaluation of lines from the command line, for scripts and for checking the calculator from
// outside: each line typed key by key into the new row of an empty tape and committed.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/fd_io.h"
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
    // character that the editor did not take as typed (a letter, "=", a "*" at the start,
    // anything past the 20th cell) or a commit that fails. "," enters "." and "%" appends
    // "/100", as on the keyboard. An empty line commits nothing and answers 0.
    std::optional<Amount> Type(std::string_view line);

  private:
    CountingPorts Sounds;
    Calc Typing;
};

// Exit statuses of `tallimo --eval`.
inline constexpr int kAllAnswered = 0;
inline constexpr int kLineRefused = 1;
inline constexpr int kInOutFailed = 2;

// `tallimo --eval [LINE...]`: evaluates each argument, or with none each line of the input (a
// CR before the newline is dropped), and prints one line per input: the answer as the answer
// label shows it without its trailing blanks ("28.50", "6", "-0.67"), or "error". Whatever has
// been read is answered before the next read waits for more. Returns kAllAnswered,
// kLineRefused when some line printed "error", or kInOutFailed with a message on err when the
// input could not be read or an answer could not be written; the lines read before a failed
// read are still answered.
int EvalCommand(const std::vector<std::string>& args, const ReadInput& in, const WriteOutput& out,
                std::ostream& err);

}  // namespace tallimo

// Evaluation of lines from the command line, for scripts and for checking the calculator
// from outside: each line as if typed into an empty line of an empty tape and committed.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallimo {

// The answer of one line as its answer label would show it, without trailing blanks
// ("28.50", "6", "-0.67"), or no value when the line is refused (also when it is longer than
// 20 characters or holds a character the keyboard cannot enter; "," enters ".").
std::optional<std::string> EvalTypedLine(std::string_view line);

// `tallimo --eval [LINE...]`: evaluates each argument, or with none each line of `in` (a CR
// before the newline is dropped), and prints one line per input: the answer or "error"; an
// empty line commits nothing and answers 0. Returns 0 when every line was accepted.
int EvalCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out);

}  // namespace tallimo

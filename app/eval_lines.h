// Evaluation of lines from the command line, for scripts and for checking the calculator from
// outside: each line typed key by key into the new row of an empty tape and committed, its
// answer printed alone or the lines summed as a column.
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

// What typing one line and committing it did.
struct TypedLine {
    // Why the line was not entered: the editor's or the commit's own reason, LineFull for a
    // character past the 20th cell and NotAnAmount for a character the line never takes (a
    // letter, "=", a tab). None when it was entered, or when it was empty.
    Refusal Refused = Refusal::None;
    bool Entered = false;  // a row was stored; an empty line stores none
    Amount Answer;         // the stored answer; 0 when nothing was stored
};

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
    // "/100", as on the keyboard. An empty line commits nothing and answers 0. Each line
    // stands alone: no total is carried from the lines before, and Total afterwards is its own.
    std::optional<Amount> Type(std::string_view line);

    // The same typing onto the total of the lines added so far (0 at first), so that a line
    // whose answer would take the total to 10^12 is refused as the window refuses it; an
    // entered line adds its answer. Each line still goes into the first row of an empty tape,
    // and only the total stays, so a column may be of any length.
    TypedLine Add(std::string_view line);

    // The total of the lines added.
    Amount Total() const { return Typing.TotalAmt; }
    // The equation of the line entered last, as the row stores it (",", "%" written out).
    const std::string& Equation() const { return Typing.RowEqa[0]; }

  private:
    CountingPorts Sounds;
    Calc Typing;
};

// Exit statuses of `tallimo --eval` and `tallimo --sum`.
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

// `tallimo --sum [LINE...]`: the same lines typed as --eval types them, as one column, printed
// in the layout of --print without its heading about the data file: the column heading, each
// entered line as a numbered row with its answer and running total, and the total ruled off.
// A refused line is left out and named on err with its reason, as the window's words give it:
// "tallimo: line 3 (12+): not entered: the equation is incomplete"; so is a line that would
// take the total to 10^12. An empty line enters nothing. Rows go out as they are read, so a
// column of any length takes the memory of one block. Returns kAllAnswered, kLineRefused when
// some line was refused, or kInOutFailed with a message on err when the input could not be
// read (the rows read are printed, the total is not) or the listing could not be written.
int SumCommand(const std::vector<std::string>& args, const ReadInput& in, const WriteOutput& out,
               std::ostream& err);

}  // namespace tallimo

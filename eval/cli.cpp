// Evaluation of lines from the command line: each line placed in an empty line of an empty
// tape as the keyboard would enter it, checked, evaluated and put to the commit's range test.
#include "eval/cli.h"

#include <array>
#include <istream>
#include <ostream>

#include "core/alphabet.h"
#include "core/state.h"
#include "eval/eval.h"

namespace tallimo {

namespace {

// No window, no sound device: refusals are reported by the printed "error" instead.
class SilentPorts final : public Ports {
  public:
    void PlaySample(const std::string&) override {}
    void Beep() override {}
    void PumpEvents() override {}
    void SetClipboard(const std::string&) override {}
};

// The characters the keyboard puts into a line; "," enters "." and everything else is
// refused. Returns 0 for a character that cannot be typed.
char TypedCell(char ch) {
    if (ch == ',') return '.';
    return IsLineChar(ch) ? ch : 0;
}

// One calculator for every line, so that a million lines cost no allocations beyond the
// first: each run resets exactly the fields that typing into a fresh tape would leave.
//
// "*" or "/" typed at the start of the line or right after an operator is refused by the
// line editor; the evaluator refuses every line holding one there too (an operand must
// begin after an operator), so placing the characters straight into the cells answers as
// typing them would.
class LineRunner {
  public:
    std::optional<Amount> Run(std::string_view line) {
        if (line.size() > static_cast<std::size_t>(kLineCells)) return std::nullopt;
        const int n = static_cast<int>(line.size());
        for (int i = 0; i < n; ++i) {
            char cell = TypedCell(line[i]);
            if (cell == 0) return std::nullopt;
            calc_.EqaChr[i] = cell;
        }
        calc_.EqaLen = static_cast<std::int16_t>(n);
        // Typing leaves the cursor after the end, or on the 20th cell of a full line.
        calc_.CurPos = static_cast<std::int16_t>(n < kLineCells ? n : kLineCells - 1);
        calc_.CurEqa.assign(calc_.EqaChr.data(), n);
        calc_.CurAns = Amount{};
        calc_.ErrFlag = kOff;
        // The new row of an empty tape commits nothing when its line is empty.
        if (calc_.LineIsEmpty()) return Amount{};
        CheckEqa(calc_);
        if (calc_.ErrFlag == kOn) return std::nullopt;
        // The total of an empty tape becomes the answer itself, so one test covers both.
        if (!InRange(calc_.CurAns)) return std::nullopt;
        return calc_.CurAns;
    }

  private:
    SilentPorts ports_;
    Calc calc_{ports_};
};

// The answer label's text without the blanks that align whole amounts.
void AppendAnswer(std::string& out, Amount x) {
    std::string text = FormatAmount(x);
    std::size_t end = text.find_last_not_of(' ');
    out.append(text, 0, end == std::string::npos ? 0 : end + 1);
}

// Collects the printed lines and hands them to the stream in large pieces.
class Printer {
  public:
    explicit Printer(std::ostream& out) : out_(out) { buf_.reserve(kChunk + 64); }
    ~Printer() { Flush(); }

    // Prints the answer, or "error" for a refused line; returns whether it was accepted.
    bool Answer(std::optional<Amount> ans) {
        if (ans) {
            AppendAnswer(buf_, *ans);
        } else {
            buf_ += "error";
        }
        buf_ += '\n';
        if (buf_.size() >= kChunk) Flush();
        return ans.has_value();
    }

    void Flush() {
        out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
        buf_.clear();
        out_.flush();
    }

  private:
    static constexpr std::size_t kChunk = 1 << 16;
    std::ostream& out_;
    std::string buf_;
};

}  // namespace

std::optional<std::string> EvalTypedLine(std::string_view line) {
    LineRunner runner;
    std::optional<Amount> ans = runner.Run(line);
    if (!ans) return std::nullopt;
    std::string text;
    AppendAnswer(text, *ans);
    return text;
}

int EvalCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out) {
    LineRunner runner;
    Printer printer(out);
    bool all_accepted = true;
    if (!args.empty()) {
        for (const std::string& arg : args) all_accepted &= printer.Answer(runner.Run(arg));
        return all_accepted ? 0 : 1;
    }

    // Lines of the input, split by hand over large reads. A line ending in CR LF loses the
    // CR (on the keyboard it would be the Enter that commits). A line far too long to be
    // typed is kept only as far as needed to refuse it, however long it runs.
    constexpr std::size_t kKeep = kLineCells + 2;
    std::string carry;
    bool carry_long = false;
    auto finish = [&](std::string_view line, bool too_long) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        all_accepted &= printer.Answer(too_long ? std::nullopt : runner.Run(line));
    };
    auto keep = [&](std::string_view piece) {
        std::size_t room = kKeep - carry.size();
        if (piece.size() > room) carry_long = true;
        carry.append(piece.substr(0, room));
    };

    std::array<char, 1 << 16> block;
    std::streambuf* source = in.rdbuf();
    for (;;) {
        std::streamsize got = source ? source->sgetn(block.data(), block.size()) : 0;
        if (got <= 0) break;
        std::string_view rest(block.data(), static_cast<std::size_t>(got));
        for (std::size_t nl; (nl = rest.find('\n')) != std::string_view::npos;
             rest.remove_prefix(nl + 1)) {
            std::string_view line = rest.substr(0, nl);
            if (carry.empty() && !carry_long) {
                finish(line, false);
            } else {
                keep(line);
                finish(carry, carry_long);
                carry.clear();
                carry_long = false;
            }
        }
        keep(rest);
    }
    if (!carry.empty() || carry_long) finish(carry, carry_long);
    return all_accepted ? 0 : 1;
}

}  // namespace tallimo

// Evaluation of lines from the command line: each character typed through the window's own
// character dispatch, the line committed through the tape, and the answers printed in order.
#include "app/eval_lines.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>

#include "core/text.h"
#include "dispatch/dispatch.h"
#include "tape/commit.h"

namespace tallimo {

namespace {

// A line longer than this is kept only this far: typed, it is refused at its 21st character
// anyway, also when a CR is dropped from its end.
constexpr std::size_t kKeep = kLineCells + 2;

// One read asks for this much: a few thousand lines, so that reading and writing cost little
// next to typing them, while a single line touches one page of the buffer.
constexpr std::size_t kRead = 1 << 17;

int Fail(std::ostream& err, const char* what, int error) {
    err << "tallimo: " << what;
    if (error != 0) err << ": " << std::strerror(error);
    err << '\n';
    err.flush();
    return kInOutFailed;
}

// The printed lines of the lines typed so far, and whether every one of them was answered.
struct Answers {
    std::string Text;
    bool AllAccepted = true;

    // Types the line and appends its printed line: the answer label's text without the blanks
    // that align whole amounts, or "error".
    void Line(LineTyper& typer, std::string_view line) {
        const std::optional<Amount> ans = typer.Type(line);
        if (ans) {
            Text += TrimTrailingBlanks(FormatAmount(*ans));
        } else {
            Text += "error";
            AllAccepted = false;
        }
        Text += '\n';
    }

    // Every line of text. A line ending in CR LF loses the CR: on the keyboard it would be the
    // Enter that commits.
    void Lines(LineTyper& typer, std::string_view text) {
        LineReader reader(text);
        while (const std::optional<std::string_view> line = reader.Next()) Line(typer, *line);
    }

    // Writes what was printed and starts afresh; returns 0 or the write's error number.
    int Flush(const WriteOutput& out) {
        if (Text.empty()) return 0;
        const int error = out(Text);
        Text.clear();
        return error;
    }
};

}  // namespace

LineTyper::LineTyper() : Typing(Sounds) {
    // An empty tape with the editor on its new row 0, as a fresh window without a data file.
    Typing.LastRow = -1;
    // No window shows the line: only the answers are read.
    Typing.LineShown = false;
}

std::optional<Amount> LineTyper::Type(std::string_view line) {
    // Only the line, the first row and the total differ from a fresh tape after a line: the
    // editor never leaves row 0, and no character that enters the line touches the flags.
    Typing.EqaLen = 0;
    Typing.CurPos = 0;
    Typing.CurEqa.clear();
    Typing.LastRow = -1;
    Typing.TotalAmt = Amount{};

    for (char ch : line) {
        if (!TypeIntoLine(Typing, static_cast<unsigned char>(ch))) return std::nullopt;
    }
    CommitRow(Typing);
    if (Typing.ErrFlag == kOn) return std::nullopt;
    // An empty line commits nothing; the window then shows no answer, printed as 0.
    return Typing.LastRow == 0 ? Typing.RowAns[0] : Amount{};
}

int EvalCommand(const std::vector<std::string>& args, const ReadInput& in, const WriteOutput& out,
                std::ostream& err) {
    LineTyper typer;
    Answers answers;
    const auto write_failed = [&](int error) {
        return Fail(err, "cannot write the answers", error);
    };

    if (!args.empty()) {
        // Each argument is a line as it stands, CR and newline included.
        for (const std::string& arg : args) answers.Line(typer, arg);
        if (const int error = answers.Flush(out)) return write_failed(error);
        return answers.AllAccepted ? kAllAnswered : kLineRefused;
    }

    // Each read lands behind the unfinished line the read before left over; the whole lines
    // are typed and their answers written before the next read, which may wait for somebody
    // typing, or for a script that waits for the answers.
    const auto bytes = std::make_unique_for_overwrite<char[]>(kKeep + kRead);
    std::size_t held = 0;  // bytes of the unfinished line at the front
    for (;;) {
        const std::ptrdiff_t got = in(bytes.get() + held, kRead);
        // The lines before a failed read have their answers; a line cut off by it has none.
        if (got < 0) return Fail(err, "cannot read the lines", errno);
        if (got == 0) break;
        const std::string_view all(bytes.get(), held + static_cast<std::size_t>(got));
        const std::size_t newline = all.rfind('\n');
        const std::size_t whole = newline == std::string_view::npos ? 0 : newline + 1;
        answers.Lines(typer, all.substr(0, whole));
        if (const int error = answers.Flush(out)) return write_failed(error);
        const std::string_view rest = all.substr(whole, kKeep);
        std::memmove(bytes.get(), rest.data(), rest.size());
        held = rest.size();
    }
    // A last line without its newline still counts.
    answers.Lines(typer, std::string_view(bytes.get(), held));
    if (const int error = answers.Flush(out)) return write_failed(error);
    return answers.AllAccepted ? kAllAnswered : kLineRefused;
}

}  // namespace tallimo

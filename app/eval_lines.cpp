// Evaluation of lines from the command line: each character typed through the window's own
// character dispatch, the line committed through the tape, and the answers printed in order,
// or the lines' rows and total in the printed layout.
#include "app/eval_lines.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>

#include "announce/words.h"
#include "core/text.h"
#include "dispatch/dispatch.h"
#include "listing/listing.h"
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

// Writes text when it holds anything and empties it; returns 0 or the write's error number.
int FlushText(const WriteOutput& out, std::string& text) {
    if (text.empty()) return 0;
    const int error = out(text);
    text.clear();
    return error;
}

// Hands each line to sink.Line: each argument as it stands (CR and newline included), or with
// none each line of in, a CR before its newline dropped: on the keyboard it would be the Enter
// that commits. Each read lands behind the unfinished line the read before left over; the
// whole lines are handed over and sink.Flush writes what they made before the next read, which
// may wait for somebody typing, or for a script that waits for the output. Both return 0 or
// the error number of a write that failed. Returns kAllAnswered when every line was handed
// over, or kInOutFailed with a message on err; the lines before a failed read are handed over,
// a line cut off by it is not.
template <class Sink>
int EachLine(const std::vector<std::string>& args, const ReadInput& in, Sink& sink,
             const char* written, std::ostream& err) {
    const auto write_failed = [&](int error) { return Fail(err, written, error); };
    if (!args.empty()) {
        for (const std::string& arg : args) {
            if (const int error = sink.Line(arg)) return write_failed(error);
        }
        if (const int error = sink.Flush()) return write_failed(error);
        return kAllAnswered;
    }
    // Every line of text.
    const auto lines = [&](std::string_view text) {
        LineReader reader(text);
        while (const std::optional<std::string_view> line = reader.Next()) {
            if (const int error = sink.Line(*line)) return error;
        }
        return sink.Flush();
    };
    const auto bytes = std::make_unique_for_overwrite<char[]>(kKeep + kRead);
    std::size_t held = 0;  // bytes of the unfinished line at the front
    for (;;) {
        const std::ptrdiff_t got = in(bytes.get() + held, kRead);
        if (got < 0) return Fail(err, "cannot read the lines", errno);
        if (got == 0) break;
        const std::string_view all(bytes.get(), held + static_cast<std::size_t>(got));
        const std::size_t newline = all.rfind('\n');
        const std::size_t whole = newline == std::string_view::npos ? 0 : newline + 1;
        if (const int error = lines(all.substr(0, whole))) return write_failed(error);
        const std::string_view rest = all.substr(whole, kKeep);
        std::memmove(bytes.get(), rest.data(), rest.size());
        held = rest.size();
    }
    // A last line without its newline still counts.
    if (const int error = lines(std::string_view(bytes.get(), held))) return write_failed(error);
    return kAllAnswered;
}

// The printed lines of the lines typed so far, and whether every one of them was answered.
struct Answers {
    Answers(LineTyper& typer, const WriteOutput& out) : Typer(typer), Out(out) {}

    LineTyper& Typer;
    const WriteOutput& Out;
    std::string Text;
    bool AllAccepted = true;

    // Types the line and appends its printed line: the answer label's text without the blanks
    // that align whole amounts, or "error".
    int Line(std::string_view line) {
        const std::optional<Amount> ans = Typer.Type(line);
        if (ans) {
            Text += TrimTrailingBlanks(FormatAmount(*ans));
        } else {
            Text += "error";
            AllAccepted = false;
        }
        Text += '\n';
        return 0;
    }

    // Writes what was printed and starts afresh; returns 0 or the write's error number.
    int Flush() { return FlushText(Out, Text); }
};

// A refused line as its note shows it: at most one character more than the line holds, then
// "..." when there is more; control characters written as escapes, so that the note stays
// one line on the terminal.
std::string Shown(std::string_view line) {
    std::size_t keep = std::min(line.size(), static_cast<std::size_t>(kLineCells) + 1);
    // Never half of a character of several bytes.
    if (keep < line.size()) {
        while (keep > 0 && (static_cast<unsigned char>(line[keep]) & 0xc0) == 0x80) --keep;
    }
    std::string shown;
    for (const char ch : line.substr(0, keep)) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '\t') {
            shown += "\\t";
        } else if (ch == '\r') {
            shown += "\\r";
        } else if (byte < 0x20 || byte == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xf];
        } else {
            shown += ch;
        }
    }
    if (keep < line.size()) shown += "...";
    return shown;
}

// The rows of the column typed so far, in the printed layout, and whether every line went in.
struct Column {
    // The column heading goes out with the first rows.
    Column(LineTyper& typer, const WriteOutput& out, std::ostream& err)
        : Typer(typer), Out(out), Err(err), Text(ListingColumnHeading() + '\n') {}

    LineTyper& Typer;
    const WriteOutput& Out;
    std::ostream& Err;
    std::string Text;
    long long Lines = 0;  // lines typed, counted from 1 in the notes
    long long Rows = 0;   // rows entered
    bool AllTaken = true;

    int Line(std::string_view line) {
        ++Lines;
        const TypedLine typed = Typer.Add(line);
        if (typed.Refused != Refusal::None) {
            AllTaken = false;
            // The rows above go out first, so that on a terminal the note stands below them.
            if (const int error = Flush()) return error;
            Err << "tallimo: line " << Lines << " (" << Shown(line)
                << "): " << RefusalWords(typed.Refused) << '\n';
            Err.flush();
            return 0;
        }
        if (typed.Entered) {
            Text += ListingRow(++Rows, Typer.Equation(), typed.Answer, Typer.Total());
            Text += '\n';
        }
        return 0;
    }

    int Flush() { return FlushText(Out, Text); }
};

}  // namespace

LineTyper::LineTyper() : Typing(Sounds) {
    // An empty tape with the editor on its new row 0, as a fresh window without a data file.
    Typing.LastRow = -1;
    // No window shows the line: only the answers are read.
    Typing.LineShown = false;
}

std::optional<Amount> LineTyper::Type(std::string_view line) {
    Typing.TotalAmt = Amount{};
    const TypedLine typed = Add(line);
    if (typed.Refused != Refusal::None) return std::nullopt;
    // An empty line commits nothing; the window then shows no answer, printed as 0.
    return typed.Answer;
}

TypedLine LineTyper::Add(std::string_view line) {
    // Only the line and the first row differ from a fresh tape after a line: the editor never
    // leaves row 0, and no character that enters the line touches the flags. The total stays:
    // the commit holds it to the limit as the window's does.
    Typing.Did = {};
    Typing.EqaLen = 0;
    Typing.CurPos = 0;
    Typing.CurEqa.clear();
    Typing.LastRow = -1;

    TypedLine typed;
    for (char ch : line) {
        const bool full = Typing.EqaLen == kLineCells;
        if (!TypeIntoLine(Typing, static_cast<unsigned char>(ch))) {
            // The editor names its refusals; a character written over the 20th cell, or one
            // that no key puts into the line, went nowhere without a sound.
            typed.Refused = Typing.Did.Refused != Refusal::None ? Typing.Did.Refused
                            : full                              ? Refusal::LineFull
                                                                : Refusal::NotAnAmount;
            return typed;
        }
    }
    CommitRow(Typing);
    if (Typing.ErrFlag == kOn) {
        typed.Refused = Typing.Did.Refused;
        return typed;
    }
    if (Typing.LastRow == 0) {
        typed.Entered = true;
        typed.Answer = Typing.RowAns[0];
    }
    return typed;
}

int EvalCommand(const std::vector<std::string>& args, const ReadInput& in, const WriteOutput& out,
                std::ostream& err) {
    LineTyper typer;
    Answers answers(typer, out);
    const int status = EachLine(args, in, answers, "cannot write the answers", err);
    if (status != kAllAnswered) return status;
    return answers.AllAccepted ? kAllAnswered : kLineRefused;
}

int SumCommand(const std::vector<std::string>& args, const ReadInput& in, const WriteOutput& out,
               std::ostream& err) {
    const char* written = "cannot write the listing";
    LineTyper typer;
    Column column(typer, out, err);
    const int status = EachLine(args, in, column, written, err);
    if (status != kAllAnswered) return status;
    for (const std::string& line : ListingTotal(typer.Total())) column.Text += line + '\n';
    if (const int error = column.Flush()) return Fail(err, written, error);
    return column.AllTaken ? kAllAnswered : kLineRefused;
}

}  // namespace tallimo

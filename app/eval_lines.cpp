// Evaluation of lines from the command line: each character typed through the window's own
// character dispatch, the line committed through the tape, and the answers printed.
#include "app/eval_lines.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <ostream>
#include <thread>

#include "core/alphabet.h"
#include "dispatch/dispatch.h"
#include "tape/commit.h"

namespace tallimo {

namespace {

constexpr std::string_view kPercentText = "/100";

// The answer label's text without the blanks that align whole amounts.
void AppendAnswer(std::string& out, Amount x) {
    std::string text = FormatAmount(x);
    std::size_t end = text.find_last_not_of(' ');
    out.append(text, 0, end == std::string::npos ? 0 : end + 1);
}

// One printed line: the answer, or "error" for a refused line.
void AppendLine(std::string& out, std::optional<Amount> ans) {
    if (ans) {
        AppendAnswer(out, *ans);
    } else {
        out += "error";
    }
    out += '\n';
}

// Collects the printed lines and hands them to the stream in large pieces, noticing the first
// piece that the stream could not take.
class Printer {
  public:
    explicit Printer(std::ostream& out) : Out(out) { Queued.reserve(kChunk + 64); }

    // Queues printed text. False once writing has failed.
    bool Write(std::string_view text) {
        Queued += text;
        return Queued.size() < kChunk || Flush();
    }

    // Queues the line printed for one answer. False once writing has failed.
    bool Answer(std::optional<Amount> ans) {
        AppendLine(Queued, ans);
        return Queued.size() < kChunk || Flush();
    }

    // Writes and flushes everything queued. False once writing has failed.
    bool Flush() {
        if (!Out.good()) return false;
        errno = 0;
        Out.write(Queued.data(), static_cast<std::streamsize>(Queued.size()));
        Queued.clear();
        Out.flush();
        if (!Out.good()) LastError = errno;
        return Out.good();
    }

    // Why the last write failed, as the system said it (0 when it did not say).
    int Error() const { return LastError; }

  private:
    static constexpr std::size_t kChunk = 1 << 16;
    std::ostream& Out;
    std::string Queued;
    int LastError = 0;
};

int Fail(std::ostream& err, const char* what, int error) {
    err << "tallimo: " << what;
    if (error != 0) err << ": " << std::strerror(error);
    err << '\n';
    err.flush();
    return kInOutFailed;
}

int WriteFailed(std::ostream& err, const Printer& printer) {
    return Fail(err, "cannot write the answers", printer.Error());
}

// A line longer than this is kept only this far: typed, it is refused at its 21st character
// anyway, also when a CR is dropped from its end.
constexpr std::size_t kKeep = kLineCells + 2;

// Input lines go to the workers in runs of about this many bytes: enough that starting a
// worker costs nothing next to typing them, and few enough that the answers start soon.
constexpr std::size_t kRunBytes = 1 << 16;

// The printed lines for a run of input lines.
struct Answers {
    std::string Text;
    bool AllAccepted = true;
};

// Answers a run of whole input lines, each ending in a newline, on a calculator of its own.
// A line ending in CR LF loses the CR (on the keyboard it would be the Enter that commits).
Answers AnswerRun(const std::string& lines) {
    LineTyper typer;
    Answers a;
    a.Text.reserve(lines.size());
    std::string_view rest(lines);
    for (std::size_t nl; (nl = rest.find('\n')) != std::string_view::npos;
         rest.remove_prefix(nl + 1)) {
        std::string_view line = rest.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::optional<Amount> ans = typer.Type(line);
        a.AllAccepted &= ans.has_value();
        AppendLine(a.Text, ans);
    }
    return a;
}

}  // namespace

LineTyper::LineTyper() : Typing(Sounds) {
    // An empty tape with the editor on its new row 0, as a fresh window without a data file.
    Typing.LastRow = -1;
}

bool LineTyper::TypeChar(char ch) {
    // Only characters that enter the line reach the dispatch: there a letter or "=" would save,
    // read aloud, toggle the subtotal or commit, and here the line is refused instead.
    const bool percent = ch == '%';
    if (!percent && ch != ',' && !IsLineChar(ch)) return false;
    const int before = Typing.EqaLen;
    // A full line has no room: in the window the character would overtype the 20th cell.
    if (before == kLineCells) return false;
    const int samples = Sounds.Samples;
    const int beeps = Sounds.Beeps;

    KeyPress(Typing, static_cast<unsigned char>(ch));

    // Taken as typed: the line grew by exactly the character's text at its end, the cursor
    // went after it (or onto the 20th cell), no error sample, and a beep only when a single
    // character went into the 20th cell ("%" filling the line is no overflow).
    const int grown = percent ? static_cast<int>(kPercentText.size()) : 1;
    const int after = before + grown;
    if (Typing.EqaLen != after || Sounds.Samples != samples) return false;
    if (Typing.CurPos != std::min(after, kLineCells - 1)) return false;
    const int want_beeps = !percent && after == kLineCells ? 1 : 0;
    if (Sounds.Beeps != beeps + want_beeps) return false;
    if (percent) {
        return std::string_view(Typing.EqaChr.data() + before, grown) == kPercentText;
    }
    return Typing.EqaChr[before] == (ch == ',' ? '.' : ch);
}

std::optional<Amount> LineTyper::Type(std::string_view line) {
    // Only the line, the first row and the total differ from a fresh tape after a line: the
    // editor never leaves row 0, and nothing that reaches the dispatch touches the flags.
    Typing.EqaLen = 0;
    Typing.CurPos = 0;
    Typing.CurEqa.clear();
    Typing.LastRow = -1;
    Typing.TotalAmt = Amount{};
    Sounds.Samples = 0;
    Sounds.Beeps = 0;

    for (char ch : line) {
        if (!TypeChar(ch)) return std::nullopt;
    }
    CommitRow(Typing);
    if (Typing.ErrFlag == kOn || Sounds.Samples != 0) return std::nullopt;
    // An empty line commits nothing; the window then shows no answer, printed as 0.
    return Typing.LastRow == 0 ? Typing.RowAns[0] : Amount{};
}

std::optional<std::string> EvalTypedLine(std::string_view line) {
    LineTyper typer;
    std::optional<Amount> ans = typer.Type(line);
    if (!ans) return std::nullopt;
    std::string text;
    AppendAnswer(text, *ans);
    return text;
}

ReadInput ReadFd(int fd) {
    return [fd](char* buf, std::size_t size) -> std::ptrdiff_t {
        for (;;) {
            const ssize_t got = ::read(fd, buf, size);
            if (got >= 0 || errno != EINTR) return got;
        }
    };
}

int EvalCommand(const std::vector<std::string>& args, const ReadInput& in, std::ostream& out,
                std::ostream& err) {
    Printer printer(out);
    bool all_accepted = true;

    if (!args.empty()) {
        LineTyper typer;
        for (const std::string& arg : args) {
            const std::optional<Amount> ans = typer.Type(arg);
            all_accepted &= ans.has_value();
            if (!printer.Answer(ans)) return WriteFailed(err, printer);
        }
        if (!printer.Flush()) return WriteFailed(err, printer);
        return all_accepted ? kAllAnswered : kLineRefused;
    }

    // Typing through the editor costs far more than reading and printing, so runs of lines are
    // typed on several workers at once, each on a calculator of its own, and their answers
    // printed in the order of the input. A few runs in flight bound the memory.
    const std::size_t workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::deque<std::future<Answers>> pending;
    auto print_oldest = [&] {
        Answers a = pending.front().get();
        pending.pop_front();
        all_accepted &= a.AllAccepted;
        return printer.Write(a.Text);
    };
    std::string run;
    auto start_run = [&] {
        if (run.empty()) return true;
        pending.push_back(
            std::async(std::launch::async | std::launch::deferred, AnswerRun, std::move(run)));
        run = std::string();
        while (pending.size() > workers) {
            if (!print_oldest()) return false;
        }
        return true;
    };
    auto print_all = [&] {
        if (!start_run()) return false;
        while (!pending.empty()) {
            if (!print_oldest()) return false;
        }
        return printer.Flush();
    };
    // Lines are split by hand over large reads; a line that runs on past a read is carried
    // over, only as far as kKeep.
    std::string carry;
    auto add_line = [&](std::string_view line) {
        run.append(line.substr(0, kKeep));
        run += '\n';
        return run.size() < kRunBytes || start_run();
    };
    auto keep = [&](std::string_view piece) {
        carry.append(piece.substr(0, kKeep - carry.size()));
    };

    std::array<char, 1 << 16> block;
    for (;;) {
        const std::ptrdiff_t got = in(block.data(), block.size());
        if (got < 0) {
            // The lines read so far keep their answers; a line cut off by the failure has none.
            const int error = errno;
            if (!print_all()) return WriteFailed(err, printer);
            return Fail(err, "cannot read the lines", error);
        }
        if (got == 0) break;
        std::string_view rest(block.data(), static_cast<std::size_t>(got));
        for (std::size_t nl; (nl = rest.find('\n')) != std::string_view::npos;
             rest.remove_prefix(nl + 1)) {
            std::string_view line = rest.substr(0, nl);
            bool going;
            if (carry.empty()) {
                going = add_line(line);
            } else {
                keep(line);
                going = add_line(carry);
                carry.clear();
            }
            if (!going) return WriteFailed(err, printer);
        }
        keep(rest);
        // A read that did not fill the block found the input drained for now: somebody may be
        // typing, or a script waiting for the answers so far, so they go out at once.
        if (static_cast<std::size_t>(got) < block.size() && !print_all()) {
            return WriteFailed(err, printer);
        }
    }
    // A last line without its newline still counts.
    if (!carry.empty() && !add_line(carry)) return WriteFailed(err, printer);
    if (!print_all()) return WriteFailed(err, printer);
    return all_accepted ? kAllAnswered : kLineRefused;
}

}  // namespace tallimo

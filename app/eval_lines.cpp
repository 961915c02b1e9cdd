// Evaluation of lines from the command line: each character typed through the window's own
// character dispatch, the line committed through the tape, and the answers printed in order.
#include "app/eval_lines.h"

#include <sched.h>

#include <algorithm>
#include <barrier>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <thread>

#include "core/text.h"
#include "dispatch/dispatch.h"
#include "tape/commit.h"

namespace tallimo {

namespace {

// A line longer than this is kept only this far: typed, it is refused at its 21st character
// anyway, also when a CR is dropped from its end.
constexpr std::size_t kKeep = kLineCells + 2;

// One read asks for this much per worker: enough that sharing the lines out costs nothing
// next to typing them.
constexpr std::size_t kReadPerWorker = 1 << 16;

// Fewer lines than this are typed on the calling thread alone: a single call, or a person
// typing, never waits for threads to start or wake.
constexpr std::size_t kLinesToShare = 2048;

// More workers than this gain nothing: reading and printing the lines take over.
constexpr int kMaxWorkers = 8;

int Fail(std::ostream& err, const char* what, int error) {
    err << "tallimo: " << what;
    if (error != 0) err << ": " << std::strerror(error);
    err << '\n';
    err.flush();
    return kInOutFailed;
}

// What a part of the lines printed, and whether every line of it was answered.
struct Answers {
    std::string Text;
    bool AllAccepted = true;
};

// Types each line and appends its printed line: the answer label's text without the blanks
// that align whole amounts, or "error".
void AnswerLines(LineTyper& typer, std::span<const std::string_view> lines, Answers& a) {
    a.Text.clear();
    a.AllAccepted = true;
    for (std::string_view line : lines) {
        const std::optional<Amount> ans = typer.Type(line);
        if (ans) {
            a.Text += TrimTrailingBlanks(FormatAmount(*ans));
        } else {
            a.Text += "error";
            a.AllAccepted = false;
        }
        a.Text += '\n';
    }
}

// Runs job(0) .. job(n - 1) at once: job(0) on the calling thread, the others on n - 1 threads
// started with the team and kept for its whole life. Run returns when every job has ended.
class Team {
  public:
    explicit Team(int n) : Start(n), Finish(n) {
        for (int i = 1; i < n; ++i) {
            Threads.emplace_back([this, i] {
                for (;;) {
                    Start.arrive_and_wait();
                    if (Done) return;
                    Job(i);
                    Finish.arrive_and_wait();
                }
            });
        }
    }
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;
    ~Team() {
        Done = true;
        Start.arrive_and_wait();
        for (std::thread& t : Threads) t.join();
    }

    void Run(std::function<void(int)> job) {
        Job = std::move(job);
        Start.arrive_and_wait();
        Job(0);
        Finish.arrive_and_wait();
    }

  private:
    std::barrier<> Start;
    std::barrier<> Finish;
    std::function<void(int)> Job;  // written only while every worker waits at Start
    bool Done = false;
    std::vector<std::thread> Threads;
};

// Answers runs of lines in their order, each worker on a calculator of its own. The team of
// threads starts with the first run big enough to share, once.
class Answerer {
  public:
    explicit Answerer(int workers) : Workers(std::clamp(workers, 1, kMaxWorkers)) {
        for (int i = 0; i < Workers; ++i) Typers.push_back(std::make_unique<LineTyper>());
        Parts.resize(static_cast<std::size_t>(Workers));
    }

    int Workers;

    // Answers the lines and writes the answers to out; returns 0 or the write's error number.
    // all_accepted turns false when a line printed "error".
    int Answer(std::span<const std::string_view> lines, const WriteOutput& out,
               bool& all_accepted) {
        const int parts = lines.size() < kLinesToShare ? 1 : Workers;
        const auto part = [&](int i) {
            const std::size_t from = lines.size() * i / parts;
            const std::size_t to = lines.size() * (i + 1) / parts;
            AnswerLines(*Typers[i], lines.subspan(from, to - from), Parts[i]);
        };
        if (parts == 1) {
            part(0);
        } else {
            if (!Shared) Shared = std::make_unique<Team>(Workers);
            Shared->Run(part);
        }
        for (int i = 0; i < parts; ++i) {
            all_accepted &= Parts[i].AllAccepted;
            if (Parts[i].Text.empty()) continue;
            if (const int error = out(Parts[i].Text); error != 0) return error;
        }
        return 0;
    }

  private:
    std::vector<std::unique_ptr<LineTyper>> Typers;
    std::vector<Answers> Parts;
    std::unique_ptr<Team> Shared;
};

}  // namespace

LineTyper::LineTyper() : Typing(Sounds) {
    // An empty tape with the editor on its new row 0, as a fresh window without a data file.
    Typing.LastRow = -1;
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

int UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

int EvalCommand(const std::vector<std::string>& args, const ReadInput& in, const WriteOutput& out,
                std::ostream& err, int workers) {
    Answerer answerer(workers);
    bool all_accepted = true;
    std::vector<std::string_view> lines;
    const auto answer = [&] {
        const int error = answerer.Answer(lines, out, all_accepted);
        if (error != 0) Fail(err, "cannot write the answers", error);
        return error == 0;
    };

    if (!args.empty()) {
        lines.assign(args.begin(), args.end());
        if (!answer()) return kInOutFailed;
        return all_accepted ? kAllAnswered : kLineRefused;
    }

    // Each read is answered before the next one waits: somebody may be typing, or a script
    // waiting for the answers so far. A line still being read stays at the front of the
    // buffer, kept only as far as kKeep.
    std::string buf(kReadPerWorker * static_cast<std::size_t>(answerer.Workers) + kKeep, '\0');
    std::size_t kept = 0;
    for (;;) {
        const std::ptrdiff_t got = in(buf.data() + kept, buf.size() - kept);
        if (got < 0) {
            // The lines read so far have their answers; a line cut off by the failure has none.
            return Fail(err, "cannot read the lines", errno);
        }
        if (got == 0) break;
        const std::string_view read(buf.data(), kept + static_cast<std::size_t>(got));
        const std::size_t last_newline = read.rfind('\n');
        const std::size_t whole = last_newline == std::string_view::npos ? 0 : last_newline + 1;
        // A line ending in CR LF loses the CR: on the keyboard it would be the Enter that
        // commits.
        lines.clear();
        LineReader reader(read.substr(0, whole));
        while (const std::optional<std::string_view> line = reader.Next()) lines.push_back(*line);
        if (!answer()) return kInOutFailed;
        kept = std::min(read.size() - whole, kKeep);
        std::memmove(buf.data(), buf.data() + whole, kept);
    }
    // A last line without its newline still counts.
    if (kept > 0) {
        lines.assign(1, WithoutCr(std::string_view(buf.data(), kept)));
        if (!answer()) return kInOutFailed;
    }
    return all_accepted ? kAllAnswered : kLineRefused;
}

}  // namespace tallimo

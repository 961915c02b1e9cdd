// Evaluation of lines from the command line: each character typed through the window's own
// character dispatch, the line committed through the tape, and the answers printed in order.
#include "app/eval_lines.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <ostream>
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
constexpr std::size_t kReadPerWorker = 1 << 18;

// Less input than this at a time is typed on the calling thread alone: a single call, or a
// person typing, never waits for threads to start or wake.
constexpr std::size_t kBytesToShare = 1 << 15;

// More workers than this gain nothing: reading and printing the lines take over.
constexpr int kMaxWorkers = 8;

// Shared out, each worker's share of a block comes in this many parts, so that a worker the
// system holds back delays no more than its part.
constexpr int kPartsPerWorker = 4;

int Fail(std::ostream& err, const char* what, int error) {
    err << "tallimo: " << what;
    if (error != 0) err << ": " << std::strerror(error);
    err << '\n';
    err.flush();
    return kInOutFailed;
}

// What a part of the lines printed, and whether every line of it was answered. Each on a cache
// line of its own: workers append to neighbouring parts at the same time.
struct alignas(64) Answers {
    std::string Text;
    bool AllAccepted = true;
};

// Types the line and appends its printed line: the answer label's text without the blanks
// that align whole amounts, or "error".
void AnswerLine(LineTyper& typer, std::string_view line, Answers& a) {
    const std::optional<Amount> ans = typer.Type(line);
    if (ans) {
        a.Text += TrimTrailingBlanks(FormatAmount(*ans));
    } else {
        a.Text += "error";
        a.AllAccepted = false;
    }
    a.Text += '\n';
}

// The answers to every line of text. A line ending in CR LF loses the CR: on the keyboard it
// would be the Enter that commits.
void AnswerText(LineTyper& typer, std::string_view text, Answers& a) {
    a.Text.clear();
    a.AllAccepted = true;
    LineReader reader(text);
    while (const std::optional<std::string_view> line = reader.Next()) AnswerLine(typer, *line, a);
}

// Where the first line that starts at or after pos starts, in a text of whole lines.
std::size_t LineStart(std::string_view text, std::size_t pos) {
    if (pos == 0) return 0;
    const std::size_t newline = text.find('\n', pos - 1);
    return newline == std::string_view::npos ? text.size() : newline + 1;
}

// The answers to one block of input, in parts; Left counts the parts still being typed.
struct AnswerSet {
    std::vector<Answers> Parts;
    int Left = 0;
};

// Workers that type parts of the input, each on a calculator of its own: they take the parts
// off one queue in order, so that the parts of the next block are typed while the caller
// writes the answers of the one before, and no worker waits for the caller between blocks.
// The threads are started with the team and kept for its whole life; an idle one sleeps.
class Team {
  public:
    explicit Team(int n) {
        for (int i = 0; i < n; ++i) Threads.emplace_back([this] { Work(); });
    }
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;
    ~Team() {
        {
            std::lock_guard lock(Lock);
            Stop = true;
        }
        Ready.notify_all();
        for (std::thread& t : Threads) t.join();
    }

    // Queues the parts of text, cut at line ends, to be answered into set; the text must stay
    // in place until Wait(set) has returned.
    void Add(std::string_view text, AnswerSet& set) {
        {
            std::lock_guard lock(Lock);
            const int parts = static_cast<int>(set.Parts.size());
            set.Left = parts;
            for (int k = 0; k < parts; ++k) {
                const std::size_t from = LineStart(text, text.size() * k / parts);
                const std::size_t to = LineStart(text, text.size() * (k + 1) / parts);
                Queue.push_back({text.substr(from, to - from), &set.Parts[k], &set});
            }
        }
        Ready.notify_all();
    }

    // Returns when every part of set has been answered.
    void Wait(const AnswerSet& set) {
        std::unique_lock lock(Lock);
        Done.wait(lock, [&] { return set.Left == 0; });
    }

  private:
    struct Part {
        std::string_view Text;
        Answers* Into;
        AnswerSet* Of;
    };

    void Work() {
        LineTyper typer;
        std::unique_lock lock(Lock);
        for (;;) {
            Ready.wait(lock, [&] { return Stop || !Queue.empty(); });
            if (Stop) return;
            const Part part = Queue.front();
            Queue.pop_front();
            lock.unlock();
            AnswerText(typer, part.Text, *part.Into);
            lock.lock();
            if (--part.Of->Left == 0) Done.notify_all();
        }
    }

    std::mutex Lock;
    std::condition_variable Ready;  // a part was queued, or the team stops
    std::condition_variable Done;   // the last part of a set was answered
    std::deque<Part> Queue;
    bool Stop = false;
    std::vector<std::thread> Threads;
};

// Answers blocks of input into two sets of answers that take turns: on the calling thread for
// a little input or a single worker, else on a team started with the first block big enough
// to share, once.
class Answerer {
  public:
    explicit Answerer(int workers) : Workers(std::clamp(workers, 1, kMaxWorkers)) {}
    Answerer(const Answerer&) = delete;
    Answerer& operator=(const Answerer&) = delete;
    // No worker may still be typing into a set when it goes.
    ~Answerer() {
        for (const AnswerSet& set : Sets) Wait(set);
    }

    const int Workers;

    // Starts answering the lines of text into set 0 or 1; the text must stay in place until
    // Wait(set).
    void Begin(int set, std::string_view text) {
        AnswerSet& answers = Sets[set];
        if (Workers == 1 || text.size() < kBytesToShare) {
            answers.Parts.resize(1);
            AnswerText(Typer, text, answers.Parts[0]);
            return;
        }
        answers.Parts.resize(static_cast<std::size_t>(Workers * kPartsPerWorker));
        if (!Shared) Shared = std::make_unique<Team>(Workers);
        Shared->Add(text, answers);
    }

    // Returns when the lines begun into set are answered.
    void Wait(const AnswerSet& set) {
        if (Shared) Shared->Wait(set);
    }

    // Waits for set 0 or 1 and writes its answers to out; returns 0 or the write's error
    // number. all_accepted turns false when a line printed "error".
    int Write(int set, const WriteOutput& out, bool& all_accepted) {
        Wait(Sets[set]);
        for (const Answers& part : Sets[set].Parts) {
            all_accepted &= part.AllAccepted;
            if (part.Text.empty()) continue;
            if (const int error = out(part.Text); error != 0) return error;
        }
        return 0;
    }

  private:
    LineTyper Typer;
    AnswerSet Sets[2];
    std::unique_ptr<Team> Shared;
};

// What one read brought, behind the unfinished line that the read before it left over.
struct Block {
    // Left uninitialised: a single line touches one page of it, not megabytes.
    std::unique_ptr<char[]> Bytes;
    std::size_t Capacity = 0;
    std::size_t Size = 0;    // bytes in use
    std::size_t Whole = 0;   // bytes of the whole lines among them
    bool Filled = false;     // the read took all it was offered: more is at hand
    std::ptrdiff_t Got = 0;  // what the read returned
    int Error = 0;           // why it failed, when it did

    std::string_view All() const { return std::string_view(Bytes.get(), Size); }
    std::string_view Lines() const { return All().substr(0, Whole); }
    // The unfinished line at the end, only as far as kKeep.
    std::string_view Rest() const { return All().substr(Whole, std::min(Size - Whole, kKeep)); }
};

// Puts rest at the front of block and reads once after it.
void ReadBlock(const ReadInput& in, std::string_view rest, Block& block) {
    std::copy(rest.begin(), rest.end(), block.Bytes.get());
    const std::size_t offered = block.Capacity - rest.size();
    block.Got = in(block.Bytes.get() + rest.size(), offered);
    block.Error = block.Got < 0 ? errno : 0;
    block.Size = rest.size() + static_cast<std::size_t>(std::max<std::ptrdiff_t>(block.Got, 0));
    block.Filled = block.Got == static_cast<std::ptrdiff_t>(offered);
    const std::size_t last_newline = block.All().rfind('\n');
    block.Whole = last_newline == std::string_view::npos ? 0 : last_newline + 1;
}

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
    const auto write_failed = [&](int error) {
        return Fail(err, "cannot write the answers", error);
    };

    if (!args.empty()) {
        // Each argument is a line as it stands, CR and newline included.
        LineTyper typer;
        Answers answers;
        for (const std::string& arg : args) AnswerLine(typer, arg, answers);
        if (const int error = out(answers.Text)) return write_failed(error);
        return answers.AllAccepted ? kAllAnswered : kLineRefused;
    }

    // Two blocks of input take turns, each with its set of answers. While the input streams
    // in, the next read fills one block as the workers type the other, and the answers of one
    // are written as the workers type the next. After a read that took less than it was
    // offered, the answers so far go out before the next read waits: somebody may be typing,
    // or a script waiting for them.
    Block blocks[2];
    for (Block& b : blocks) {
        b.Capacity = kReadPerWorker * static_cast<std::size_t>(answerer.Workers) + kKeep;
        b.Bytes = std::make_unique_for_overwrite<char[]>(b.Capacity);
    }
    int now = 0;
    const auto read_next = [&] {
        Block& next = blocks[1 - now];
        ReadBlock(in, blocks[now].Rest(), next);
        if (next.Got > 0) answerer.Begin(1 - now, next.Lines());
    };
    ReadBlock(in, {}, blocks[now]);
    if (blocks[now].Got > 0) answerer.Begin(now, blocks[now].Lines());
    for (; blocks[now].Got > 0; now = 1 - now) {
        const bool streaming = blocks[now].Filled;
        if (streaming) read_next();
        if (const int error = answerer.Write(now, out, all_accepted)) return write_failed(error);
        if (!streaming) read_next();
    }
    const Block& last = blocks[now];
    // The lines read before a failed read have their answers; a line cut off by it has none.
    if (last.Got < 0) return Fail(err, "cannot read the lines", last.Error);
    // A last line without its newline still counts.
    if (last.Size > 0) {
        answerer.Begin(0, last.All());
        if (const int error = answerer.Write(0, out, all_accepted)) return write_failed(error);
    }
    return all_accepted ? kAllAnswered : kLineRefused;
}

}  // namespace tallimo

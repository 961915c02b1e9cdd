// The data file beside the program: reading it at start, writing it atomically on F, and
// keeping a file that cannot be read completely so that no save destroys it.
#include "store/datafile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/alphabet.h"
#include "core/amount.h"
#include "tape/commit.h"

namespace tallimo {

namespace {

constexpr char kSep = static_cast<char>(std::filesystem::path::preferred_separator);
constexpr const char* kDataName = "tallimo10.txt";
constexpr const char* kWaveName = "tallimowave";
constexpr const char* kLineEnd = "\r\n";
// A whole tape takes a few kilobytes; a file that needs more than this before its total line
// reads as one that ends early, and nothing huge is ever held in memory.
constexpr std::size_t kReadCap = std::size_t{1} << 20;
// The rate when there is no file or its rate line cannot be read.
constexpr float kDefaultPercent = 5.0f;
// Rates are held to the calculator's amount limit; it also keeps every conversion finite.
constexpr float kPercentLimit = 1e12f;
// Copies of unreadable files are numbered; beyond this many the save gives up.
constexpr int kMaxKeptCopies = 1000;

// ---- Reading lines and numbers -------------------------------------------------------------

// Hands out the lines one by one. LF ends a line; a CR right before it, or at the very end,
// belongs to the line end. A last line without its line end counts as a line.
class LineReader {
  public:
    explicit LineReader(std::string_view bytes) : rest_(bytes) {}
    std::optional<std::string_view> Next() {
        if (rest_.empty()) return std::nullopt;
        const std::size_t lf = rest_.find('\n');
        std::string_view line = rest_.substr(0, lf);
        rest_ = lf == std::string_view::npos ? std::string_view{} : rest_.substr(lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

  private:
    std::string_view rest_;
};

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A plain decimal number: an optional "-", digits with at most one point anywhere among them,
// at least one digit. No plus sign, no exponent, no grouping.
struct Decimal {
    bool Negative = false;
    std::string_view Whole;     // digits before the point
    std::string_view Fraction;  // digits after it
};

bool AllDigits(std::string_view text) {
    for (char ch : text) {
        if (!IsDigit(ch)) return false;
    }
    return true;
}

std::optional<Decimal> ParseDecimal(std::string_view text) {
    Decimal d;
    if (!text.empty() && text.front() == '-') {
        d.Negative = true;
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    d.Whole = text.substr(0, point);
    if (point != std::string_view::npos) d.Fraction = text.substr(point + 1);
    if (!AllDigits(d.Whole) || !AllDigits(d.Fraction)) return std::nullopt;
    if (d.Whole.empty() && d.Fraction.empty()) return std::nullopt;
    return d;
}

std::string_view StripLeadingZeros(std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : digits.substr(first);
}

// The row count line: a whole number with blanks around it. Counts of more than four digits
// come back as 10000 or -10000, which are out of range all the same.
std::optional<int> ParseCount(std::string_view line) {
    const std::string_view text = TrimBlanks(line);
    if (text.find('.') != std::string_view::npos) return std::nullopt;  // not a whole number
    const auto d = ParseDecimal(text);
    if (!d) return std::nullopt;
    const std::string_view digits = StripLeadingZeros(d->Whole);
    int value = 10000;
    if (digits.size() <= 4) {
        value = 0;
        for (char ch : digits) value = value * 10 + (ch - '0');
    }
    return d->Negative ? -value : value;
}

// An amount line, read exactly in ten-thousandths with integer arithmetic. A fifth or later
// decimal that is not zero would be lost in the tape, and an amount of 10^12 or more breaks
// the tape's range: either makes the line unreadable rather than silently changed.
std::optional<Amount> ParseAmount(std::string_view line) {
    const auto d = ParseDecimal(TrimBlanks(line));
    if (!d) return std::nullopt;
    const std::string_view whole = StripLeadingZeros(d->Whole);
    if (whole.size() > 12) return std::nullopt;
    std::string_view fraction = d->Fraction;
    if (fraction.size() > 4) {
        if (fraction.find_first_not_of('0', 4) != std::string_view::npos) return std::nullopt;
        fraction = fraction.substr(0, 4);
    }
    std::int64_t count = 0;
    for (char ch : whole) count = count * 10 + (ch - '0');
    for (std::size_t i = 0; i < 4; ++i) {
        count = count * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    }
    const Amount amount{d->Negative ? -count : count};
    if (!InRange(amount)) return std::nullopt;
    return amount;
}

// A number text rounded to single precision; no value when it is not a plain decimal number
// or lies beyond what a float holds.
std::optional<float> ParseSingle(std::string_view text) {
    text = TrimBlanks(text);
    if (!ParseDecimal(text)) return std::nullopt;
    float value = 0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// ---- The rate -------------------------------------------------------------------------------

// The shortest decimal text that gives back the float, cut to seven significant digits when
// it needs more: trailing zeros dropped, "0" before the point below 1, never an exponent
// (a tiny rate is written out with all its zeros, which every reader of number texts takes).
std::string SingleText(float value) {
    if (value == 0) return "0";  // also -0
    std::array<char, 64> buf{};
    auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    std::string sci(buf.data(), res.ptr);
    const auto significant = [](const std::string& s) {
        const std::size_t e = s.find('e');
        std::size_t n = 0;
        for (std::size_t i = 0; i < e; ++i) n += IsDigit(s[i]);
        return n;
    };
    if (significant(sci) > 7) {
        res = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                            std::chars_format::scientific, 6);
        sci.assign(buf.data(), res.ptr);
    }
    // sci is "[-]d[.ddd]e[+-]xx"
    const bool negative = sci.front() == '-';
    const std::size_t e = sci.find('e');
    std::string digits;
    for (std::size_t i = negative; i < e; ++i) {
        if (sci[i] != '.') digits += sci[i];
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exponent = std::stoi(sci.substr(e + 1));  // of the first digit

    std::string text = negative ? "-" : "";
    if (exponent < 0) {
        text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const auto units = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= units) {
            text += digits + std::string(units - digits.size(), '0');
        } else {
            text += digits.substr(0, units) + "." + digits.substr(units);
        }
    }
    return text;
}

// Line 1 (percent) to the fraction text the tax row appends: 5 -> ".05", -5 -> "-0.05".
std::string RateFromPercent(float percent) {
    const float rate = percent / 100.0f;
    std::string text = SingleText(rate);
    if (rate > 0 && rate < 1) text.erase(0, 1);
    return text;
}

// The fraction text back to line 1: ".125" -> "12.5".
std::optional<std::string> PercentFromRate(const std::string& rate_text) {
    const auto rate = ParseSingle(rate_text);
    if (!rate) return std::nullopt;
    const float percent = *rate * 100.0f;
    return SingleText(percent);
}

std::optional<float> ParsePercent(std::string_view line) {
    const auto percent = ParseSingle(line);
    if (!percent || !(*percent<kPercentLimit&& * percent> - kPercentLimit)) return std::nullopt;
    return percent;
}

// ---- The file's contents ----------------------------------------------------------------------

bool IsEquationLine(std::string_view line) {
    if (line.empty() || line.size() > static_cast<std::size_t>(kLineCells)) return false;
    for (char ch : line) {
        if (!IsLineChar(ch)) return false;
    }
    return true;
}

// What a data file holds, as far as it can be trusted.
struct TapeFile {
    std::string TaxRate = RateFromPercent(kDefaultPercent);
    int Rows = 0;  // the rows that can be trusted
    std::array<std::string, kTapeRows> Eqa;
    std::array<Amount, kTapeRows> Ans{};
    Amount Total;
    // False when the file holds anything that the tape above lacks: a line that cannot be
    // read, lines missing, or a row count the calculator never writes.
    bool Whole = true;
};

// Reads the lines in order. Rows are trusted up to the first one that cannot be read; after
// any damage the total is their answers' sum, taken only while it stays in range.
TapeFile ParseTapeFile(std::string_view bytes) {
    TapeFile f;
    LineReader lines(bytes);
    const auto take = [&] { return lines.Next(); };

    const auto rate_line = take();
    const auto percent = rate_line ? ParsePercent(*rate_line) : std::nullopt;
    if (percent) {
        f.TaxRate = RateFromPercent(*percent);
    } else {
        f.Whole = false;
    }

    const auto count_line = take();
    const auto count = count_line ? ParseCount(*count_line) : std::nullopt;
    if (!count || *count < -1 || *count >= kTapeRows) {
        f.Whole = false;  // no rows; a count of -1 is the ordinary empty tape
        return f;
    }
    if (*count == -1) return f;

    bool rows_whole = true;
    for (int i = 0; i <= *count; ++i) {
        const auto eqa = take();
        const auto ans_line = take();
        const auto ans = ans_line ? ParseAmount(*ans_line) : std::nullopt;
        if (!eqa || !IsEquationLine(*eqa) || !ans) {
            rows_whole = false;
            break;
        }
        f.Eqa[i] = std::string(*eqa);
        f.Ans[i] = *ans;
        f.Rows = i + 1;
    }
    if (rows_whole) {
        const auto total_line = take();
        const auto total = total_line ? ParseAmount(*total_line) : std::nullopt;
        if (total) {
            f.Total = *total;
        } else {
            rows_whole = false;
        }
    }
    f.Whole = f.Whole && rows_whole;
    if (!f.Whole) {
        Amount sum;
        int trusted = 0;
        while (trusted < f.Rows && InRange(sum + f.Ans[trusted])) sum = sum + f.Ans[trusted++];
        f.Rows = trusted;
        f.Total = sum;
    }
    return f;
}

std::string NumberForm(std::string_view text) {
    std::string line = text.front() == '-' ? "" : " ";
    line += text;
    line += ' ';
    return line;
}

// The whole file for the tape in memory; no value when the rate text is not a number, which
// no loaded state has.
std::optional<std::string> TapeText(const Calc& c) {
    assert(c.LastRow >= -1 && c.LastRow < kTapeRows);
    const auto percent = PercentFromRate(c.TaxRate);
    assert(percent && "the rate text comes from loading the tape");
    if (!percent) return std::nullopt;
    std::string text = *percent + kLineEnd;
    text += NumberForm(std::to_string(c.LastRow)) + kLineEnd;
    if (c.LastRow < 0) return text;
    for (int i = 0; i <= c.LastRow; ++i) {
        assert(IsEquationLine(c.RowEqa[i]));
        text += c.RowEqa[i] + kLineEnd;
        text += NumberForm(AmountText(c.RowAns[i])) + kLineEnd;
    }
    text += NumberForm(AmountText(c.TotalAmt)) + kLineEnd;
    return text;
}

// ---- Files --------------------------------------------------------------------------------

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }
    // Closes now, reporting whether the last buffered writes reached the file.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

enum class ReadResult { Read, Missing, Failed };

// Reads at most `cap` bytes of the file.
ReadResult ReadFile(const std::string& path, std::size_t cap, std::string& bytes) {
    bytes.clear();
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    std::array<char, 16384> buf;
    while (bytes.size() < cap) {
        const ssize_t n = ::read(fd.Get(), buf.data(), std::min(buf.size(), cap - bytes.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            return ReadResult::Failed;
        }
        if (n == 0) break;
        bytes.append(buf.data(), static_cast<std::size_t>(n));
    }
    return ReadResult::Read;
}

std::string FolderOf(const std::string& path) {
    const std::size_t sep = path.find_last_of(kSep);
    if (sep == std::string::npos) return ".";
    if (sep == 0) return std::string(1, kSep);
    return path.substr(0, sep);
}

// Makes a rename in the folder durable. File systems that cannot sync a folder say EINVAL.
bool SyncFolder(const std::string& folder) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0) return false;
    return ::fsync(fd.Get()) == 0 || errno == EINVAL;
}

// Streams the whole file at `from` into a new file `to` that must not exist yet.
bool CopyToNewFile(const std::string& from, const std::string& to, bool& exists) {
    exists = false;
    Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) return false;
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (out.Get() < 0) {
        exists = errno == EEXIST;
        return false;
    }
    std::array<char, 16384> buf;
    for (;;) {
        const ssize_t n = ::read(in.Get(), buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (n > 0 && !WriteAll(out.Get(), {buf.data(), static_cast<std::size_t>(n)}))) {
            ::unlink(to.c_str());
            return false;
        }
        if (n == 0) break;
    }
    if (::fsync(out.Get()) != 0 || !out.Close()) {
        ::unlink(to.c_str());
        return false;
    }
    return true;
}

// "tallimo10.unreadable.txt", then "tallimo10.unreadable-2.txt", ...
std::string KeptName(const std::string& data_path, int number) {
    std::filesystem::path p(data_path);
    std::string name = p.stem().string() + ".unreadable";
    if (number > 1) name += "-" + std::to_string(number);
    name += p.extension().string();
    return (p.parent_path() / name).string();
}

// The file about to be replaced is kept under its own name when it does not read as a whole
// tape, so that a damaged or hand-edited file survives the first save. False when that is
// not possible (or the file cannot even be read): then nothing may replace it.
bool KeepUnreadable(const std::string& data_path) {
    std::string bytes;
    switch (ReadFile(data_path, kReadCap, bytes)) {
        case ReadResult::Missing:
            return true;
        case ReadResult::Failed:
            return false;
        case ReadResult::Read:
            break;
    }
    if (ParseTapeFile(bytes).Whole) return true;
    for (int number = 1; number <= kMaxKeptCopies; ++number) {
        bool exists = false;
        if (CopyToNewFile(data_path, KeptName(data_path, number), exists)) {
            return SyncFolder(FolderOf(data_path));
        }
        if (!exists) return false;
    }
    return false;
}

// Writes a temporary file beside the data file, syncs it and renames it over the old one, so
// that at every moment the data file is either the old tape or the new one, whole.
bool WriteAtomically(const std::string& path, std::string_view bytes) {
    const std::string temp = path + ".saving";
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (fd.Get() < 0) return false;
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(fd.Get(), old.st_mode & 07777);  // a save keeps the file's permissions
    }
    if (!WriteAll(fd.Get(), bytes) || ::fsync(fd.Get()) != 0 || !fd.Close() ||
        ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return SyncFolder(FolderOf(path));
}

}  // namespace

void LoadTape(Calc& c, const std::string& program_dir) {
    // The window is drawn from the start state: row 0 in slot 0.
    assert(c.CurRow == 0 && c.TopRow == 0 && c.TotalAmt == Amount{});
    c.WavDir = program_dir + kSep + kWaveName + kSep;
    c.DataPath = program_dir + kSep + kDataName;

    TapeFile f;  // no file, or one that cannot be opened: an empty tape at the usual rate
    std::string bytes;
    if (ReadFile(c.DataPath, kReadCap, bytes) == ReadResult::Read) f = ParseTapeFile(bytes);

    c.TaxRate = f.TaxRate;
    c.LastRow = static_cast<std::int16_t>(f.Rows - 1);
    for (int i = 0; i < f.Rows; ++i) {
        c.RowEqa[i] = std::move(f.Eqa[i]);
        c.RowAns[i] = f.Ans[i];
    }
    if (f.Rows == 0) {
        // An empty tape: only slot 0 is drawn, and the total label keeps its empty caption.
        ShowCurRow(c);
        return;
    }
    c.TotalAmt = f.Total;
    ShowAll(c);
    c.TotalWin = FormatAmount(c.TotalAmt);
}

bool SaveTape(const Calc& c) {
    const auto text = TapeText(c);
    if (!text) return false;
    if (!KeepUnreadable(c.DataPath)) return false;
    return WriteAtomically(c.DataPath, *text);
}

void RowDownSave(Calc& c) {
    // The bindings refuse F during a read-back and in subtotal mode.
    assert(c.Reading == kOff && c.SubMode == kOff);
    if (c.CurRow > c.LastRow && c.LineIsEmpty()) {
        if (!SaveTape(c)) ErrSound(c);
        return;
    }
    // Enter's commit and move; it refuses row 99 and a failed commit with the error sample.
    // Saving after its redraw of the current row writes the same file, since drawing changes
    // no row.
    const std::int16_t row = c.CurRow;
    RowDown(c);
    if (c.CurRow == row) return;
    // A failed save keeps the tape in memory as it is; the user can press F again.
    if (!SaveTape(c)) ErrSound(c);
}

}  // namespace tallimo

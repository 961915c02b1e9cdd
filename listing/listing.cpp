// The printed layout of a tape, paged and unpaged, and the tape as CSV.
#include "listing/listing.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "core/alphabet.h"
#include "store/format.h"

namespace tallimo {

namespace {

// Columns: row number, equation (at most 20 characters), answer and running total (at most
// "-999999999999.99"), two blanks apart.
constexpr std::size_t kNumberColumns = 3;
constexpr std::size_t kEqaColumns = kLineCells;
constexpr std::size_t kAmountColumns = 16;
constexpr const char* kGap = "  ";
constexpr std::size_t kGapColumns = std::char_traits<char>::length(kGap);

// A text longer than width comes back whole, so a wide value pushes the later columns along
// instead of losing characters. The size test also keeps the unsigned subtraction from wrapping.
std::string Right(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Left(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// One line of the table; trailing blanks are dropped. A row number of four digits (a column
// summed from the command line) takes one blank of the gap, so the columns stay in place; a
// longer one pushes its line to the right.
std::string TableLine(const std::string& number, const std::string& eqa, const std::string& ans,
                      const std::string& running) {
    std::string line = Right(number, kNumberColumns);
    line.append(line.size() > kNumberColumns ? std::size_t{1} : kGapColumns, ' ');
    line += Left(eqa, kEqaColumns) + kGap + Right(ans, kAmountColumns) + kGap +
            Right(running, kAmountColumns);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

constexpr std::size_t kTableColumns =
    kNumberColumns + kEqaColumns + 2 * kAmountColumns + 3 * kGapColumns;

std::vector<std::string> Heading(const TapeView& tape) {
    const std::string title = "Tallimo tape";
    // The date is padded to what the title leaves of the table's width, so it ends in the same
    // column as the running totals.
    std::string top = title + Right(tape.Date, kTableColumns - title.size());
    top.erase(top.find_last_not_of(' ') + 1);
    return {top, "Data file: " + tape.DataFile, ""};
}

// A note stands on a line of its own under its row, two further in than the equation, so
// that no column of the table changes.
constexpr std::size_t kNoteIndent = kNumberColumns + 2 * kGapColumns;

// The lines of each row: the row itself, and its note under it when it has one.
std::vector<std::vector<std::string>> Rows(const TapeView& tape) {
    std::vector<std::vector<std::string>> rows;
    Amount running;
    int number = 0;
    for (const TapeView::Row& row : tape.Rows) {
        running = running + row.Ans;
        rows.push_back({ListingRow(++number, row.Eqa, row.Ans, running)});
        if (!row.Note.empty()) rows.back().push_back(std::string(kNoteIndent, ' ') + row.Note);
    }
    return rows;
}

// The total ruled off under the answers, and the rate the tax rows used.
std::vector<std::string> Foot(const TapeView& tape) {
    std::vector<std::string> lines = ListingTotal(tape.Total);
    if (HasTaxRow(tape))
        lines.push_back(TableLine("", "Tax rate " + tape.RatePercent + " %", "", ""));
    return lines;
}

// An optional minus, then digits with at most one point: "-.5" and "5." pass; "", "-", "." and
// anything holding a blank fail.
bool IsNumberText(const std::string& text) {
    std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    bool digit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i])) {
            digit = true;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

// Every equation and note is quoted, so that a spreadsheet told to keep quoted fields as text
// shows " 7" and "1/2" as written instead of a number and a date; a quote inside is doubled.
std::string CsvText(const std::string& text) {
    std::string quoted = "\"";
    for (char ch : text) {
        if (ch == '"') quoted += '"';
        quoted += ch;
    }
    return quoted + "\"";
}

// Territories whose paper is Letter, for a locale that is named but not installed.
bool LetterTerritory(const char* name) {
    if (name == nullptr) return false;
    const std::string locale = name;
    for (const char* t : {"_US", "_CA", "_MX", "_PH", "_CL", "_CO", "_VE", "_CR", "_GT", "_PA",
                          "_PR", "_SV", "_NI", "_DO", "_BZ"}) {
        // The territory must end the name or be followed by a codeset or modifier: in
        // "en_US.UTF-8" the match is at 2 and the character at 5 is ".", so it counts. The length
        // test comes first so that the index stays inside the text.
        const std::size_t at = locale.find(t);
        if (at != std::string::npos &&
            (at + 3 == locale.size() || locale[at + 3] == '.' || locale[at + 3] == '@'))
            return true;
    }
    return false;
}

// The one view of a tape, from the calculator's record or from its file: rows 0..last_row.
TapeView ViewOfRows(int last_row, const std::array<std::string, kTapeRows>& eqa,
                    const std::array<Amount, kTapeRows>& ans,
                    const std::array<std::string, kTapeRows>& notes, Amount total,
                    const std::string& tax_rate, const std::string& data_file,
                    const std::string& date) {
    TapeView v;
    const int rows = std::clamp(last_row + 1, 0, kTapeRows);
    for (int i = 0; i < rows; ++i) v.Rows.push_back({eqa[i], ans[i], notes[i]});
    v.Total = rows == 0 ? Amount{} : total;
    v.TaxRate = tax_rate;
    v.RatePercent = RatePercentText(tax_rate).value_or(tax_rate);
    v.DataFile = data_file;
    v.Date = date;
    return v;
}

}  // namespace

std::string ListingColumnHeading() {
    return TableLine("Row", "Equation", "Answer", "Running total");
}

std::string ListingRow(long long number, const std::string& eqa, Amount ans, Amount running) {
    return TableLine(std::to_string(number), eqa, TwoDecimals(ans), TwoDecimals(running));
}

std::vector<std::string> ListingTotal(Amount total) {
    return {TableLine("", "", std::string(kAmountColumns, '-'), ""),
            TableLine("", "Total", TwoDecimals(total), ""),
            TableLine("", "", std::string(kAmountColumns, '='), "")};
}

TapeView ViewOfTape(const State& s, const std::string& date) {
    return ViewOfRows(s.LastRow, s.RowEqa, s.RowAns, s.RowNote, s.TotalAmt, s.TaxRate, s.DataPath,
                      date);
}

TapeView ViewOfTape(const LoadedTape& t, const std::string& data_file, const std::string& date) {
    return ViewOfRows(t.LastRow, t.RowEqa, t.RowAns, t.RowNote, t.TotalAmt, t.TaxRate, data_file,
                      date);
}

std::string ListingDate() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    char* end = nullptr;
    const long long fixed = epoch ? std::strtoll(epoch, &end, 10) : 0;
    // Only a value that is a number to its very end is used; an empty one or "12x" falls back to
    // the local clock. UTC keeps the date independent of the machine's time zone: 86400 gives
    // 1970-01-02 everywhere.
    if (epoch && *epoch && end && *end == '\0') {
        now = static_cast<std::time_t>(fixed);
        gmtime_r(&now, &parts);
    } else {
        localtime_r(&now, &parts);
    }
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

bool HasTaxRow(const TapeView& tape) {
    // With the rate ".05" the tail is "*.05": "12.50*.05" is a tax row, but "3+4*.05" is not,
    // because "3+4" is no plain number. The row must be longer than the tail, which also keeps the
    // subtractions below from wrapping.
    const std::string tail = "*" + tape.TaxRate;
    for (const TapeView::Row& row : tape.Rows) {
        if (row.Eqa.size() > tail.size() &&
            row.Eqa.compare(row.Eqa.size() - tail.size(), tail.size(), tail) == 0 &&
            IsNumberText(row.Eqa.substr(0, row.Eqa.size() - tail.size())))
            return true;
    }
    return false;
}

std::vector<ListingPage> ListingPages(const TapeView& tape, int lines_per_page) {
    const std::size_t room = static_cast<std::size_t>(std::max(lines_per_page, kMinPageLines));
    const std::vector<std::vector<std::string>> rows = Rows(tape);
    const std::vector<std::string> foot = Foot(tape);
    std::vector<ListingPage> pages(1);
    pages[0].Lines = Heading(tape);
    pages[0].Lines.push_back(ListingColumnHeading());
    const auto new_page = [&] {
        pages.emplace_back();
        pages.back().Lines.push_back(ListingColumnHeading());
    };
    // A row and its note stay on one page.
    for (const std::vector<std::string>& row : rows) {
        if (pages.back().Lines.size() + row.size() > room) new_page();
        pages.back().Lines.insert(pages.back().Lines.end(), row.begin(), row.end());
    }
    if (pages.back().Lines.size() + foot.size() > room) new_page();
    pages.back().Lines.insert(pages.back().Lines.end(), foot.begin(), foot.end());
    for (std::size_t i = 0; i < pages.size(); ++i)
        pages[i].Foot = "page " + std::to_string(i + 1) + " of " + std::to_string(pages.size());
    return pages;
}

std::string TapeListing(const TapeView& tape) {
    std::string out;
    // One page that never fills: the whole listing, with its heading and total.
    const std::vector<ListingPage> pages = ListingPages(tape, std::numeric_limits<int>::max());
    for (const std::string& line : pages.front().Lines) out += line + "\n";
    return out;
}

std::string TapeCsv(const TapeView& tape) {
    std::string out = "row,equation,answer,running total,note\r\n";
    Amount running;
    int number = 0;
    for (const TapeView::Row& row : tape.Rows) {
        running = running + row.Ans;
        out += std::to_string(++number) + "," + CsvText(row.Eqa) + "," + TwoDecimals(row.Ans) +
               "," + TwoDecimals(running) + "," + CsvText(row.Note) + "\r\n";
    }
    return out;
}

Paper LocalePaper() {
    // glibc keeps the paper's width in millimetres in LC_PAPER: 216 for Letter, 210 for A4.
    if (locale_t loc = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(0))) {
        // For this item glibc returns the number itself in the pointer's bits, not the address of
        // a text, so the pointer must never be dereferenced; the union reads it back as an
        // integer.
        union {
            char* Text;
            std::uintptr_t Word;
        } width{};
        width.Text = nl_langinfo_l(_NL_PAPER_WIDTH, loc);
        const auto mm = static_cast<unsigned>(width.Word);
        freelocale(loc);
        return mm == 216 ? Paper::Letter : Paper::A4;
    }
    // Reached only when the locale could not be loaded. The order is the usual precedence of these
    // variables, and the first one that is not empty decides, even if a later one names a Letter
    // territory.
    for (const char* var : {"LC_ALL", "LC_PAPER", "LANG"}) {
        const char* name = std::getenv(var);
        if (name && *name) return LetterTerritory(name) ? Paper::Letter : Paper::A4;
    }
    return Paper::A4;
}

}  // namespace tallimo

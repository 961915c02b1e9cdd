// The tape as a person reads it: one printed layout for the terminal, the PDF file and the
// printer (heading, numbered rows with running totals, the total ruled off, page numbers), and
// CSV for a spreadsheet.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/amount.h"
#include "core/state.h"

namespace tallimo {

struct LoadedTape;

// A tape to print, and what its heading says about it.
struct TapeView {
    struct Row {
        Row(std::string eqa, Amount ans, std::string note = "")
            : Eqa(std::move(eqa)), Ans(ans), Note(std::move(note)) {}
        std::string Eqa;
        Amount Ans;
        std::string Note;  // the user's note on the row; empty for none

        friend bool operator==(const Row&, const Row&) = default;
    };
    std::vector<Row> Rows;
    Amount Total;
    std::string RatePercent;  // the rate line of the file: "5" for five percent
    std::string TaxRate;      // the fraction the tax row's equation ends in: ".05"
    std::string DataFile;     // where the tape is kept
    std::string Date;         // the day it is printed: "2026-12-24"

    friend bool operator==(const TapeView&, const TapeView&) = default;
};

// The tape in the record: its stored rows (not a line still being typed) with their notes,
// total and rate, the data file it is saved to, printed on date. An empty tape totals 0; a rate
// that is not a number (which neither the calculator nor its file reader makes) stands as it is
// written.
TapeView ViewOfTape(const State& s, const std::string& date);

// The same for a tape read from its data file at data_file, with the notes read beside it:
// both give one view of one tape.
TapeView ViewOfTape(const LoadedTape& t, const std::string& data_file, const std::string& date);

// Today as "YYYY-MM-DD" in local time; the moment SOURCE_DATE_EPOCH gives (seconds since 1970,
// in UTC) when that is set, so that a listing can be made again byte for byte.
std::string ListingDate();

// Some row is a tax row: a number times the tape's tax rate, as the tax key writes it.
bool HasTaxRow(const TapeView& tape);

// One printed page: its lines from the top, and the words at its foot.
struct ListingPage {
    std::vector<std::string> Lines;
    std::string Foot;  // "page 2 of 3"
};

// The fewest lines a page must hold: the heading, the column heading, a row and the total.
inline constexpr int kMinPageLines = 12;

// The layout on pages of lines_per_page lines (at least kMinPageLines) besides the foot: the
// title, date and data file on the first page, the column heading on every page, each row
// with its number, equation, answer and running total, and its note on the line under it,
// seven blanks in, on the same page; then the total ruled off, and the tax rate when the tape
// has a tax row, kept together on the last page.
std::vector<ListingPage> ListingPages(const TapeView& tape, int lines_per_page);

// The same layout as one page without a foot, for the terminal and the clipboard. Lines end
// in "\n".
std::string TapeListing(const TapeView& tape);

// The lines of that layout one by one, for a column printed while it is read (tallimo --sum),
// each without its "\n": the column heading; row number (from 1) with its equation, answer and
// the running total after it; the total ruled off, three lines.
std::string ListingColumnHeading();
std::string ListingRow(long long number, const std::string& eqa, Amount ans, Amount running);
std::vector<std::string> ListingTotal(Amount total);

// RFC 4180: a header, then row (from 1), equation, answer, running total and note; every
// equation and note quoted (an empty note as ""), the amounts plain numbers with two decimals
// and "." as the point, no grouping; lines end in CR LF.
std::string TapeCsv(const TapeView& tape);

// Paper sizes a tape is printed on.
enum class Paper { A4, Letter };

// The paper of the locale's LC_PAPER (Letter in the Americas that use it, else A4).
Paper LocalePaper();

}  // namespace tallimo

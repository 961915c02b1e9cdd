// The printed layout of a tape, paged and unpaged, and the tape as CSV.
#include "listing/listing.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <sstream>

#include "core/state.h"
#include "core/text.h"
#include "store/format.h"

namespace tallimo {
namespace {

// Amount counts ten-thousandths, hence the factor of 100: Cents(250) is Amount{25000}, printed as
// 2.50.
Amount Cents(std::int64_t cents) { return Amount{cents * 100}; }

// The rate comes in two texts that must fit each other: the percentage printed under the total and
// the factor looked for in the equations, "5" and ".05". The fixed path and date keep the expected
// text independent of the machine and the day.
TapeView Tape(std::vector<TapeView::Row> rows, std::string rate = "5", std::string tax = ".05") {
    TapeView t;
    t.Rows = std::move(rows);
    // Summed from t.Rows because rows has been moved from by now. The total therefore agrees with
    // the last running total in every tape built here.
    for (const auto& r : t.Rows) t.Total = t.Total + r.Ans;
    t.RatePercent = std::move(rate);
    t.TaxRate = std::move(tax);
    t.DataFile = "/home/ann/tallimo10.txt";
    t.Date = "2026-12-24";
    return t;
}

// The newline that ends the text does not produce an extra empty line, while an empty line in the
// middle is kept. kHead thus splits into exactly four lines.
std::vector<std::string> Lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The paging test counts on these four lines: the first page opens with all of them, later pages
// with the fourth alone.
const std::string kHead =
    "Tallimo tape                                       2026-12-24\n"
    "Data file: /home/ann/tallimo10.txt\n"
    "\n"
    "Row  Equation                        Answer     Running total\n";

// The whole text is compared, so a column moved by one blank fails. The second tape has the rate
// 12.5 but no row ending in *.125, so no rate line follows its total. In the last one the running
// total goes from -15.00 to 999999999984.99 and, after -46.00, to 999999999938.99; its third
// equation is 20 characters long.
TEST(TapeListing, NumbersTheRowsWithRunningTotalsAndRulesOffTheTotal) {
    struct {
        const char* Name;
        TapeView Tape;
        std::string Want;
    } cases[] = {
        {"empty tape", Tape({}),
         kHead + "                           ----------------\n"
                 "     Total                             0.00\n"
                 "                           ================\n"},
        {"no tax row: no rate", Tape({{"1+2", Cents(300)}, {"10/4", Cents(250)}}, "12.5", ".125"),
         kHead + "  1  1+2                               3.00              3.00\n"
                 "  2  10/4                              2.50              5.50\n"
                 "                           ----------------\n"
                 "     Total                             5.50\n"
                 "                           ================\n"},
        {"a tax row: the rate under the total",
         Tape({{"100", Cents(10000)}, {"100*.05", Cents(500)}}),
         kHead + "  1  100                             100.00            100.00\n"
                 "  2  100*.05                           5.00            105.00\n"
                 "                           ----------------\n"
                 "     Total                           105.00\n"
                 "                           ================\n"
                 "     Tax rate 5 %\n"},
        {"negative and large amounts, a full-length equation",
         Tape({{"-5*3", Cents(-1500)},
               {"999999999999.99", Cents(99999999999999)},
               {"-1-2-3-4-5-6-7-8-9-1", Cents(-4600)},
               {"0-0.004", Cents(0)}}),
         kHead + "  1  -5*3                            -15.00            -15.00\n"
                 "  2  999999999999.99        999999999999.99   999999999984.99\n"
                 "  3  -1-2-3-4-5-6-7-8-9-1            -46.00   999999999938.99\n"
                 "  4  0-0.004                           0.00   999999999938.99\n"
                 "                           ----------------\n"
                 "     Total                  999999999938.99\n"
                 "                           ================\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        EXPECT_EQ(TapeListing(k.Tape), k.Want);
    }
}

// A note stands on the line under its row, seven blanks in, and changes no row's line: the
// listing with notes is the listing without them with the note lines added.
TEST(TapeListing, PutsEachNoteOnTheLineUnderItsRow) {
    std::string sixty;
    for (int i = 0; i < kNoteChars; ++i) sixty += "\xe2\x82\xac";
    const std::vector<TapeView::Row> rows = {{"1+2", Cents(300), "milk"},
                                             {"10/4", Cents(250)},
                                             {"100*.05", Cents(500), "Total"},
                                             {"-7", Cents(-700), sixty}};
    const std::string want = kHead +
                             "  1  1+2                               3.00              3.00\n"
                             "       milk\n"
                             "  2  10/4                              2.50              5.50\n"
                             "  3  100*.05                           5.00             10.50\n"
                             "       Total\n"
                             "  4  -7                               -7.00              3.50\n"
                             "       " +
                             sixty +
                             "\n"
                             "                           ----------------\n"
                             "     Total                             3.50\n"
                             "                           ================\n"
                             "     Tax rate 5 %\n";
    EXPECT_EQ(TapeListing(Tape(rows)), want);
    // Without the notes, the same lines less the note lines.
    std::vector<TapeView::Row> bare = rows;
    for (auto& r : bare) r.Note.clear();
    std::vector<std::string> lines = Lines(want);
    std::erase_if(lines,
                  [](const std::string& l) { return l.rfind("       ", 0) == 0 && l[7] != ' '; });
    EXPECT_EQ(Lines(TapeListing(Tape(bare))), lines);
}

// The calculator's record and the tape read from its file, holding the same rows, print as one
// tape: only the stored rows, no total on an empty tape, the rate in percent.
TEST(ViewOfTape, TheRecordAndItsFileGiveTheSameView) {
    struct {
        const char* Name;
        std::vector<TapeView::Row> Rows;
        Amount Total;  // as the record or the file holds it
        std::string Rate;
        Amount WantTotal;
        std::string WantPercent;
    } cases[] = {
        {"two rows at 5 %, the first with a note",
         {{"1+2", Cents(300), "milk"}, {"10/4", Cents(250)}},
         Cents(550),
         ".05",
         Cents(550),
         "5"},
        {"an empty tape totals nothing", {}, Cents(700), ".125", Amount{}, "12.5"},
        {"a rate that is not a number stands as written",
         {{"100", Cents(10000)}},
         Cents(10000),
         "x",
         Cents(10000),
         "x"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        State s;
        LoadedTape t;
        s.LastRow = t.LastRow = static_cast<std::int16_t>(k.Rows.size()) - 1;
        for (std::size_t i = 0; i < k.Rows.size(); ++i) {
            s.RowEqa[i] = t.RowEqa[i] = k.Rows[i].Eqa;
            s.RowAns[i] = t.RowAns[i] = k.Rows[i].Ans;
        }
        // A row past the last stored one, as a typed line leaves it, is not printed.
        s.RowEqa[k.Rows.size()] = t.RowEqa[k.Rows.size()] = "7";
        s.RowAns[k.Rows.size()] = t.RowAns[k.Rows.size()] = Cents(700);
        // Notes on the stored rows come with them; one past the tape does not.
        for (std::size_t i = 0; i < k.Rows.size(); ++i) {
            s.RowNote[i] = t.RowNote[i] = k.Rows[i].Note;
        }
        s.RowNote[k.Rows.size()] = t.RowNote[k.Rows.size()] = "past the tape";
        s.TotalAmt = t.TotalAmt = k.Total;
        s.TaxRate = t.TaxRate = k.Rate;
        s.DataPath = "/home/ann/tallimo10.txt";
        const TapeView from_record = ViewOfTape(s, "2026-12-24");
        EXPECT_EQ(from_record.Rows, k.Rows);
        EXPECT_EQ(from_record.Total, k.WantTotal);
        EXPECT_EQ(from_record.RatePercent, k.WantPercent);
        EXPECT_EQ(from_record.TaxRate, k.Rate);
        EXPECT_EQ(from_record.DataFile, "/home/ann/tallimo10.txt");
        EXPECT_EQ(from_record.Date, "2026-12-24");
        EXPECT_EQ(ViewOfTape(t, "/home/ann/tallimo10.txt", "2026-12-24"), from_record);
    }
}

// Every amount printed (and spoken) with two decimals, rounded as the answer column rounds.
// The rate shows only for a row the tax key could have written: a number times the rate.
TEST(HasTaxRow, ANumberTimesTheRate) {
    struct {
        std::string Eqa;
        std::string Rate;
        bool Want;
    } cases[] = {
        {"12.5*.05", ".05", true},   {"-3*.05", ".05", true},   {"0*.08", ".08", true},
        {"12.5*.05", ".08", false},  {"2*3*.05", ".05", false}, {"*.05", ".05", false},
        {"(1)*.05", ".05", false},   {"100*1", "1", true},      {"5", ".05", false},
        {"1.2.3*.05", ".05", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Eqa + " at " + k.Rate);
        // The row in question comes second, after a row that is no tax row, so looking at the
        // first row alone would not do. The percentage "x" shows that only the factor matters.
        EXPECT_EQ(HasTaxRow(Tape({{"1", Cents(100)}, {k.Eqa, Cents(1)}}, "x", k.Rate)), k.Want);
    }
}

// Pages of a long tape: the title only on the first, the column heading on every one, the
// rows in order, the total with its rules never split from the last page, "page n of m".
TEST(ListingPages, RepeatsTheColumnHeadingAndNumbersThePages) {
    // Rows 1 to 100 add up to 1.01 * 5050 = 5100.50, and 5 % of that, 255.025, is entered as
    // 255.03. With the two rules, the total and the rate line, the 101 rows make 105 lines below
    // the headings.
    std::vector<TapeView::Row> rows;
    for (int i = 1; i <= 100; ++i) rows.push_back({std::to_string(i) + "*1.01", Cents(i * 101)});
    rows.push_back({"5100.5*.05", Cents(25503)});
    const TapeView tape = Tape(rows);
    const std::vector<std::string> head = Lines(kHead);
    struct {
        int PerPage;
        std::size_t Pages;
    } cases[] = {{60, 2}, {40, 3}, {kMinPageLines, 10}, {3, 10}, {200, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.PerPage);
        const std::vector<ListingPage> pages = ListingPages(tape, k.PerPage);
        ASSERT_EQ(pages.size(), k.Pages);
        std::vector<std::string> body;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            const std::vector<std::string>& lines = pages[p].Lines;
            EXPECT_LE(lines.size(), static_cast<std::size_t>(std::max(k.PerPage, kMinPageLines)));
            EXPECT_EQ(pages[p].Foot,
                      "page " + std::to_string(p + 1) + " of " + std::to_string(pages.size()));
            const std::size_t skip = p == 0 ? head.size() : 1;
            // A page never consists of headings alone. Stopping here also keeps the reads of the
            // heading lines below within the vector.
            ASSERT_GT(lines.size(), skip);
            if (p == 0) {
                EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), head);
            } else {
                EXPECT_EQ(lines[0], head[3]);
            }
            body.insert(body.end(), lines.begin() + static_cast<std::ptrdiff_t>(skip), lines.end());
        }
        // Unpaged, the same lines in the same order.
        std::vector<std::string> unpaged = Lines(TapeListing(tape));
        unpaged.erase(unpaged.begin(), unpaged.begin() + 4);
        // Joined without their headings, the pages must give back the unpaged lines, so a row
        // lost, repeated or moved at a page break fails here.
        EXPECT_EQ(body, unpaged);
        // The foot lines stay with the last row's page or open the last page together.
        const std::vector<std::string>& last = pages.back().Lines;
        // Five is the least a last page can have: the column heading, rule, total, rule and rate
        // line. The total is therefore third from the end, 5100.50 + 255.03 = 5355.53.
        ASSERT_GE(last.size(), 5u);
        EXPECT_EQ(last[last.size() - 1], "     Tax rate 5 %");
        EXPECT_EQ(last[last.size() - 3], "     Total                          5355.53");
    }
    // Four heading lines come first, so index 4 + 99 is row 100, whose running total does not yet
    // include the tax.
    EXPECT_EQ(Lines(TapeListing(tape))[4 + 99],
              "100  100*1.01                        101.00           5100.50");
}

// A row and its note stay on one page, so the pages break where the notes make them: on
// every page size the body is the unpaged listing's, no page starts with a note, and no page
// holds more lines than it may.
TEST(ListingPages, KeepsEachNoteOnItsRowsPage) {
    std::vector<TapeView::Row> rows;
    for (int i = 1; i <= 100; ++i) {
        rows.push_back(
            {std::to_string(i), Cents(i * 100), i % 3 ? "note " + std::to_string(i) : ""});
    }
    const TapeView tape = Tape(rows);
    std::vector<std::string> unpaged = Lines(TapeListing(tape));
    unpaged.erase(unpaged.begin(), unpaged.begin() + 4);
    for (int per_page : {kMinPageLines, 13, 14, 40, 58, 60}) {
        SCOPED_TRACE(per_page);
        const std::vector<ListingPage> pages = ListingPages(tape, per_page);
        std::vector<std::string> body;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            const std::vector<std::string>& lines = pages[p].Lines;
            ASSERT_LE(lines.size(), static_cast<std::size_t>(per_page));
            const std::size_t skip = p == 0 ? 4 : 1;
            ASSERT_GT(lines.size(), skip);
            EXPECT_NE(lines[skip].rfind("       note", 0), 0u) << "page " << p + 1;
            // A page that the next row opens ends short of its room only where that row
            // would not fit with its note: by one line.
            const bool row_next = p + 1 < pages.size() && pages[p + 1].Lines.size() > 2 &&
                                  pages[p + 1].Lines[1][2] != ' ';
            if (row_next && lines.size() < static_cast<std::size_t>(per_page)) {
                EXPECT_EQ(lines.size() + 1, static_cast<std::size_t>(per_page));
                EXPECT_EQ(pages[p + 1].Lines[2].rfind("       note", 0), 0u);
            }
            body.insert(body.end(), lines.begin() + static_cast<std::ptrdiff_t>(skip), lines.end());
        }
        EXPECT_EQ(body, unpaged);
    }
}

// Both instants are midnight UTC, so a date taken in a time zone west of it would come out a day
// early. Without the variable the clock decides, and only the form of the date can be checked.
TEST(ListingDate, FollowsSourceDateEpoch) {
    setenv("SOURCE_DATE_EPOCH", "1798156800", 1);  // 2026-12-25 00:00 UTC
    EXPECT_EQ(ListingDate(), "2026-12-25");
    setenv("SOURCE_DATE_EPOCH", "0", 1);
    EXPECT_EQ(ListingDate(), "1970-01-01");
    unsetenv("SOURCE_DATE_EPOCH");
    const std::string today = ListingDate();
    ASSERT_EQ(today.size(), 10u);
    EXPECT_EQ(today[4], '-');
    EXPECT_EQ(today.substr(0, 2), "20");
}

// The territory decides, not the language: en_US gives Letter and en_GB gives A4. The encoding
// after the dot may be absent, as in fr_CA.
TEST(LocalePaper, LetterWhereTheLocaleSaysSo) {
    struct {
        const char* Locale;
        Paper Want;
    } cases[] = {
        {"en_US.UTF-8", Paper::Letter}, {"es_MX.UTF-8", Paper::Letter}, {"fr_CA", Paper::Letter},
        {"de_DE.UTF-8", Paper::A4},     {"en_GB.UTF-8", Paper::A4},     {"C", Paper::A4},
    };
    const char* all = getenv("LC_ALL");
    // Copied before unsetenv, which may invalidate the pointer from getenv. Later the pointer
    // serves only to tell whether the variable was set.
    const std::string saved_all = all ? all : "";
    // LC_ALL takes precedence over LC_PAPER, so a value from the caller's environment would hide
    // each locale tried below.
    unsetenv("LC_ALL");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Locale);
        setenv("LC_PAPER", k.Locale, 1);
        EXPECT_EQ(LocalePaper(), k.Want);
    }
    unsetenv("LC_PAPER");
    if (all) setenv("LC_ALL", saved_all.c_str(), 1);
}

TEST(TapeCsv, WritesRowsWithRunningTotals) {
    struct {
        const char* Name;
        TapeView Tape;
        std::string Want;
    } cases[] = {
        {"empty tape", Tape({}), "row,equation,answer,running total,note\r\n"},
        {"running total follows the rows",
         Tape({{"1+2", Cents(300)}, {" 10/4 ", Cents(250)}, {"-7", Cents(-700)}}),
         "row,equation,answer,running total,note\r\n"
         "1,\"1+2\",3.00,3.00,\"\"\r\n"
         "2,\" 10/4 \",2.50,5.50,\"\"\r\n"
         "3,\"-7\",-7.00,-1.50,\"\"\r\n"},
        {"notes in the last column, quoted as the equation",
         Tape({{"1+2", Cents(300), "milk, \"organic\""},
               {"4", Cents(400)},
               {"1/2", Cents(50), "=1+1"},
               {"5", Cents(500), "\xe2\x82\xac 5"}}),
         "row,equation,answer,running total,note\r\n"
         "1,\"1+2\",3.00,3.00,\"milk, \"\"organic\"\"\"\r\n"
         "2,\"4\",4.00,7.00,\"\"\r\n"
         "3,\"1/2\",0.50,7.50,\"=1+1\"\r\n"
         "4,\"5\",5.00,12.50,\"\xe2\x82\xac 5\"\r\n"},
        {"large and small amounts, no grouping",
         Tape({{"999999999999.99", Cents(99999999999999)}, {"-0.05", Cents(-5)}}),
         "row,equation,answer,running total,note\r\n"
         "1,\"999999999999.99\",999999999999.99,999999999999.99,\"\"\r\n"
         "2,\"-0.05\",-0.05,999999999999.94,\"\"\r\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        EXPECT_EQ(TapeCsv(k.Tape), k.Want);
    }
}

TEST(TapeCsv, FullTapeEndsOnTheTotal) {
    std::vector<TapeView::Row> rows;
    for (int i = 1; i <= 100; ++i) rows.push_back({std::to_string(i), Cents(i * 100)});
    const std::string csv = TapeCsv(Tape(rows));
    EXPECT_NE(csv.find("\r\n1,\"1\",1.00,1.00,\"\"\r\n"), std::string::npos);
    const std::string last = "100,\"100\",100.00,5050.00,\"\"\r\n";
    ASSERT_GE(csv.size(), last.size());
    EXPECT_EQ(csv.substr(csv.size() - last.size()), last);
}

}  // namespace
}  // namespace tallimo

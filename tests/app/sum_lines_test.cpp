// A column of lines summed from the command line: the rows, their running total and the total
// in the printed layout, refused lines named with the window's words, and the rows written as
// they are read. Failed reads and writes are with those of --eval.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "announce/words.h"
#include "app/eval_lines.h"
#include "tests/app/line_io.h"

namespace tallimo {
namespace {

const std::string kHeading = "Row  Equation                        Answer     Running total\n";

// The total ruled off, as the paper tape ends.
std::string Foot(const std::string& total) {
    return "                           ----------------\n"
           "     Total                 " +
           std::string(16 - total.size(), ' ') + total +
           "\n"
           "                           ================\n";
}

struct Summed {
    int Status = -1;
    std::string Out;
    std::string Err;
};

Summed Sum(const std::vector<std::string>& args, const ReadInput& in) {
    Sink out;
    std::ostringstream err;
    Summed s;
    s.Status = SumCommand(args, in, out.Output(), err);
    s.Out = out.Taken;
    s.Err = err.str();
    return s;
}

TEST(SumCommand, PrintsTheRowsRunningTotalAndTotal) {
    const std::string rows_1_2 =
        "  1  1+2                               3.00              3.00\n"
        "  2  10/4                              2.50              5.50\n";
    struct {
        const char* Name;
        std::vector<std::string> Args;
        std::string In;
        std::string Out;  // after the column heading
        std::string Err;
        int Status;
    } cases[] = {
        {"arguments", {"1+2", "10/4"}, "", rows_1_2 + Foot("5.50"), "", kAllAnswered},
        {"input lines", {}, "1+2\n10/4\n", rows_1_2 + Foot("5.50"), "", kAllAnswered},
        {"input lines ending in CR LF, the last one without its line end",
         {},
         "1+2\r\n10/4",
         rows_1_2 + Foot("5.50"),
         "",
         kAllAnswered},
        {"arguments leave the input alone",
         {"1+2", "10/4"},
         "7\n",
         rows_1_2 + Foot("5.50"),
         "",
         kAllAnswered},
        {"the rows hold the equations as the line does: \",\" as \".\", \"%\" written out",
         {"1,5", "200*5%", "-2/3"},
         "",
         "  1  1.5                               1.50              1.50\n"
         "  2  200*5/100                        10.00             11.50\n"
         "  3  -2/3                             -0.67             10.83\n" +
             Foot("10.83"),
         "",
         kAllAnswered},
        {"empty input: the total of nothing", {}, "", Foot("0.00"), "", kAllAnswered},
        {"an empty line enters no row",
         {},
         "1+2\n\n10/4\n\n",
         rows_1_2 + Foot("5.50"),
         "",
         kAllAnswered},
        {"an empty argument enters no row", {""}, "", Foot("0.00"), "", kAllAnswered},
        {"a refused line is left out and the rows go on counting",
         {"1+2", "12+", "10/4"},
         "",
         rows_1_2 + Foot("5.50"),
         "tallimo: line 2 (12+): not entered: the equation is incomplete\n",
         kLineRefused},
        {"a refused input line",
         {},
         "1+2\n12+\n10/4\n",
         rows_1_2 + Foot("5.50"),
         "tallimo: line 2 (12+): not entered: the equation is incomplete\n",
         kLineRefused},
        {"a line that would take the total to 10^12 is refused; the total goes on",
         {"999999999999", "1", "-1", "1"},
         "",
         "  1  999999999999           999999999999.00   999999999999.00\n"
         "  2  -1                               -1.00   999999999998.00\n"
         "  3  1                                 1.00   999999999999.00\n" +
             Foot("999999999999.00"),
         "tallimo: line 2 (1): not entered: the amount is too large\n",
         kLineRefused},
        {"a negative total down to the limit",
         {"-999999999999", "-0.99", "-1"},
         "",
         "  1  -999999999999         -999999999999.00  -999999999999.00\n"
         "  2  -0.99                            -0.99  -999999999999.99\n" +
             Foot("-999999999999.99"),
         "tallimo: line 3 (-1): not entered: the amount is too large\n",
         kLineRefused},
        {"every line refused",
         {"x", "5/0"},
         "",
         Foot("0.00"),
         "tallimo: line 1 (x): not an amount or an equation\n"
         "tallimo: line 2 (5/0): not entered: division by zero\n",
         kLineRefused},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        for (std::size_t piece : {std::size_t{1} << 16, std::size_t{3}}) {
            SCOPED_TRACE(piece);
            const Summed s = Sum(k.Args, FromText(k.In, piece));
            EXPECT_EQ(s.Status, k.Status);
            EXPECT_EQ(s.Out, kHeading + k.Out);
            EXPECT_EQ(s.Err, k.Err);
        }
    }
}

// Every refusal reads as the window's words for it, after the line as it was given.
TEST(SumCommand, NamesARefusedLineWithTheWindowsReason) {
    struct {
        std::string Line;
        std::string Shown;  // the line in the note
        Refusal Why;
    } cases[] = {
        {"12+", "12+", Refusal::Incomplete},
        {"(1+2", "(1+2", Refusal::Unbalanced},
        {"((1))", "((1))", Refusal::Unbalanced},
        {"1.2.3", "1.2.3", Refusal::Malformed},
        {"5/0", "5/0", Refusal::DivideByZero},
        {"12345678901234567890", "12345678901234567890", Refusal::OutOfRange},
        {"*5", "*5", Refusal::OperatorHere},
        {"5+*3", "5+*3", Refusal::OperatorHere},
        {"%", "%", Refusal::OperatorHere},
        // The 21st character would overtype the 20th cell; "%" has no room for "/100".
        {"1+1+1+1+1+1+1+1+1+1+1", "1+1+1+1+1+1+1+1+1+1+1", Refusal::LineFull},
        {"1+1+1+1+1+1+1+100%", "1+1+1+1+1+1+1+100%", Refusal::LineFull},
        // A character that no key puts into the line.
        {"5x", "5x", Refusal::NotAnAmount},
        {"5=3", "5=3", Refusal::NotAnAmount},
        {"5F", "5F", Refusal::NotAnAmount},
        // Control characters are written out, so that the note stays one line.
        {"5\t+3", "5\\t+3", Refusal::NotAnAmount},
        {"5\r3", "5\\r3", Refusal::NotAnAmount},
        {std::string("5\0\x1b", 3), "5\\x00\\x1b", Refusal::NotAnAmount},
        {"5\xe2\x82\xac", "5\xe2\x82\xac", Refusal::NotAnAmount},
        // A long line is shown a character past the line's room, never half a character.
        {std::string(100000, '1'), "111111111111111111111...", Refusal::LineFull},
        {"x" + std::string(12, '\xc3') + "\xa9", "x" + std::string(12, '\xc3') + "\xa9",
         Refusal::NotAnAmount},
        {"x\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac",
         "x\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac...",
         Refusal::NotAnAmount},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Shown);
        for (const bool as_input : {false, true}) {
            SCOPED_TRACE(as_input ? "input line" : "argument");
            const Summed s = as_input ? Sum({}, FromText("1\n" + k.Line + "\n"))
                                      : Sum({"1", k.Line}, FromText(""));
            EXPECT_EQ(s.Status, kLineRefused);
            EXPECT_EQ(s.Err, "tallimo: line 2 (" + k.Shown + "): " + RefusalWords(k.Why) + "\n");
            EXPECT_EQ(s.Out, kHeading +
                                 "  1  1                                 1.00              1.00\n" +
                                 Foot("1.00"));
        }
    }
}

// A column far longer than the tape's hundred rows, with refused lines among them, read in
// blocks of every size: the same listing, written a block at a time.
TEST(SumCommand, AColumnOfAnyLengthComesOutWholeAndInBlocks) {
    std::string input;
    std::int64_t total = 0;
    int rows = 0;
    std::string notes;
    constexpr int kLines = 150000;
    for (int n = 1; n <= kLines; ++n) {
        const bool refused = n % 1000 == 7;
        input += std::to_string(n) + (refused ? "+x" : "") + (n % 3 == 0 ? "\r\n" : "\n");
        if (refused) {
            notes += "tallimo: line " + std::to_string(n) + " (" + std::to_string(n) +
                     "+x): not an amount or an equation\n";
        } else {
            total += n;
            ++rows;
        }
    }
    ASSERT_EQ(rows, kLines - 150);
    // Row r holds line n: line 7 is the first one left out, line 1007 the second.
    const std::vector<std::string> some_rows = {
        "  1  1                                 1.00              1.00\n",
        "  6  6                                 6.00             21.00\n",
        "  7  8                                 8.00             29.00\n",
        "100  101                             101.00           5144.00\n",
        "101  102                             102.00           5246.00\n",
        "999  1000                           1000.00         500493.00\n",
        // Four digits take one blank of the gap; more push the line to the right.
        "1000 1001                           1001.00         501494.00\n",
        "1005 1006                           1006.00         506514.00\n",
        "1006 1008                           1008.00         507522.00\n",
        "9999 10010                         10010.00       50049978.00\n",
        "10000 10011                         10011.00       50059989.00\n",
        "149850 150000                       150000.00    11238898950.00\n",
    };
    const std::string total_text = std::to_string(total) + ".00";
    std::string first;
    for (std::size_t piece : {std::size_t{4093}, std::size_t{1} << 16, std::size_t{1} << 24}) {
        SCOPED_TRACE(testing::Message() << "reads of " << piece);
        std::string out;
        std::size_t largest = 0;
        std::ostringstream err;
        const WriteOutput to_out = [&](std::string_view text) {
            largest = std::max(largest, text.size());
            out.append(text);
            return 0;
        };
        EXPECT_EQ(SumCommand({}, FromText(input, piece), to_out, err), kLineRefused);
        EXPECT_EQ(err.str(), notes);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1 + rows + 3);
        ASSERT_GT(out.size(), kHeading.size());
        EXPECT_EQ(out.substr(0, kHeading.size()), kHeading);
        for (const std::string& row : some_rows) {
            EXPECT_NE(out.find("\n" + row), std::string::npos) << row;
        }
        const std::string foot = Foot(total_text);
        ASSERT_GT(out.size(), foot.size());
        EXPECT_EQ(out.substr(out.size() - foot.size()), foot);
        // Each read's rows went out before the next read: no write held much of the column.
        EXPECT_LT(largest, out.size() / 4);
        if (first.empty()) first = out;
        EXPECT_EQ(out, first);
    }
    EXPECT_EQ(total_text, "11238898950.00");
}

// Somebody typing the column, or a script that waits for each row: the rows of what has been
// read go out before the program waits for more, the total once the input ends.
TEST(SumCommand, PrintsTheRowsReadBeforeWaitingForMore) {
    Sink out;
    std::vector<std::string> seen_before_read;
    const ReadInput in =
        LinePerRead({"1+2\n", "2*3\n", "x\n", "7/2\n"}, out.Taken, seen_before_read);
    std::ostringstream err;
    EXPECT_EQ(SumCommand({}, in, out.Output(), err), kLineRefused);
    const std::string row1 = "  1  1+2                               3.00              3.00\n";
    const std::string row2 = "  2  2*3                               6.00              9.00\n";
    const std::string row3 = "  3  7/2                               3.50             12.50\n";
    EXPECT_EQ(seen_before_read,
              (std::vector<std::string>{"", kHeading + row1, kHeading + row1 + row2,
                                        kHeading + row1 + row2, kHeading + row1 + row2 + row3}));
    EXPECT_EQ(out.Taken, kHeading + row1 + row2 + row3 + Foot("12.50"));
}

// On a terminal both streams show in one window: the rows above a refused line are written
// before its note, and its note before the rows below it.
TEST(SumCommand, ANoteStandsBetweenTheRowsAroundIt) {
    std::ostringstream err;
    std::vector<std::string> seen;  // for each write, the notes before it
    const WriteOutput out = [&](std::string_view) {
        seen.push_back(err.str());
        return 0;
    };
    EXPECT_EQ(SumCommand({}, FromText("1\n2\nx\n3\ny\n"), out, err), kLineRefused);
    const std::string x = "tallimo: line 3 (x): not an amount or an equation\n";
    const std::string y = "tallimo: line 5 (y): not an amount or an equation\n";
    EXPECT_EQ(seen, (std::vector<std::string>{"", x, x + y}));
}

// One calculator adds every line: only the total is carried from one line to the next.
TEST(LineTyper, AddKeepsTheTotalOfTheLinesAdded) {
    LineTyper typer;
    struct {
        std::string Line;
        bool Entered;
        Refusal Why;
        std::int64_t Answer;  // counts of ten-thousandths
        std::int64_t Total;
        std::string Eqa;  // the row's equation, when entered
    } steps[] = {
        {"7", true, Refusal::None, 70000, 70000, "7"},
        {"+1", true, Refusal::None, 10000, 80000, "+1"},  // no continuation from the 7 above
        {"", false, Refusal::None, 0, 80000, ""},
        {"999999999999", false, Refusal::OutOfRange, 0, 80000, ""},
        {"-8", true, Refusal::None, -80000, 0, "-8"},
        {"999999999999", true, Refusal::None, 9999999999990000, 9999999999990000, "999999999999"},
        {"0,009", true, Refusal::None, 100, 9999999999990100, "0.009"},  // rounds to 0.01
        {"5t", false, Refusal::NotAnAmount, 0, 9999999999990100, ""},
        {"5+*", false, Refusal::OperatorHere, 0, 9999999999990100, ""},
        {"*2", false, Refusal::OperatorHere, 0, 9999999999990100, ""},
        {"-999999999999,01", true, Refusal::None, -9999999999990100, 0, "-999999999999.01"},
        {"2%", true, Refusal::None, 200, 200, "2/100"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Line);
        const TypedLine typed = typer.Add(step.Line);
        EXPECT_EQ(typed.Entered, step.Entered);
        EXPECT_EQ(typed.Refused, step.Why);
        EXPECT_EQ(typed.Answer.Count, step.Answer);
        EXPECT_EQ(typer.Total().Count, step.Total);
        if (step.Entered) {
            EXPECT_EQ(typer.Equation(), step.Eqa);
        }
    }
}

}  // namespace
}  // namespace tallimo

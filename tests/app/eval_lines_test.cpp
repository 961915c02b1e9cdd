// Evaluation of typed lines from the command line and from standard input, and what the
// command, and the sum of a column, report when the input cannot be read or the output cannot
// be written.
#include "app/eval_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/line_io.h"

namespace tallimo {
namespace {

// What the command prints for one argument.
std::string Answered(const std::string& line) {
    Sink out;
    std::ostringstream err;
    EvalCommand({line}, FromText(""), out.Output(), err);
    return out.Taken;
}

TEST(EvalCommand, AnswersAsTheAnswerLabelWithoutTrailingBlanks) {
    struct {
        std::string Line;
        std::optional<std::string> Want;  // no value: "error"
    } cases[] = {
        {"12-(1+2*3)/2+4(5)", "28.50"},
        {"2(3)", "6"},
        {"-2/3", "-0.67"},
        {"1,5+1", "2.50"},
        {",5", "0.50"},
        {"1,2,3", std::nullopt},
        {"", "0"},
        {"0", "0"},
        {"   ", "0"},
        {"()", "0"},
        {"999999999999.99", "999999999999.99"},
        {"-999999999999.99", "-999999999999.99"},
        {"12345678901234567890", std::nullopt},   // 20 digits: out of range
        {"1+1+1+1+1+1+1+1+1+11", "20"},           // 20 characters, the last one beeps
        {"1+1+1+1+1+1+1+1+1+1+1", std::nullopt},  // the 21st would overtype the 20th cell
        // The commit refuses an answer that rounds up to 10^12.
        {"999999999999.996", std::nullopt},
        {"5/0", std::nullopt},
        {"((1))", std::nullopt},
        // "%" writes out "/100", as the key does in the window.
        {"5%", "0.05"},
        {"200*5%", "10"},
        {"50%+1", "1.50"},
        {"5%%", "0"},                          // 5/100/100
        {"1+1+1+1+1+1+1+10%", "7.10"},         // 16 characters and "%": exactly 20 cells
        {"1+1+1+1+1+1+1+100%", std::nullopt},  // no room for "/100"
        {"1+1+1+1+1+1+1+10%1", std::nullopt},  // would overtype the 20th cell
        {"%", std::nullopt},                   // nothing to take the percent of
        {"%5", std::nullopt},
        // Characters the keyboard does not put into a line, letters of either case included:
        // in the window some of them would save, read aloud or commit instead.
        {"5x", std::nullopt},
        {"5F", std::nullopt},
        {"5s", std::nullopt},
        {"5t", std::nullopt},
        {"5\t+3", std::nullopt},
        {"5=", std::nullopt},
        {"5=3", std::nullopt},
        {"5\b", std::nullopt},
        {"5\r", std::nullopt},
        {"5\n", std::nullopt},
        {std::string("5\0", 2), std::nullopt},
        {"5\xc3\xa9", std::nullopt},
        // Refused as keys by the line editor.
        {"*5", std::nullopt},
        {"/5", std::nullopt},
        {"5+*3", std::nullopt},
        {"5-/3", std::nullopt},
        {"5**3", std::nullopt},
        // Accepted by the line editor: a blank, "(" or ")" stands before the operator.
        {"5 *3", "15"},
        {"(2)*3", "6"},
        {"5*-3", "-15"},
        // On row 0 "+" on an empty line is a plain plus, not a continuation.
        {"+5", "5"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Line);
        EXPECT_EQ(Answered(tc.Line), tc.Want.value_or("error") + "\n");
    }
}

// One calculator serves every line: nothing of one line may reach the next.
TEST(LineTyper, EachLineStartsOnAFreshTape) {
    LineTyper typer;
    struct {
        std::string Line;
        std::optional<std::int64_t> Want;  // count of ten-thousandths
    } steps[] = {
        {"7", 70000},
        {"+1", 10000},  // no continuation from the 7 above
        {"999999999999", 9999999999990000},
        {"1", 10000},  // no total carried over to reach 10^12
        {"5+*", std::nullopt},
        {"*2", std::nullopt},  // the refused "*" above leaves nothing behind
        {"", 0},
        {"1+1+1+1+1+1+1+1+1+11", 200000},
        {"1", 10000},  // the full line above left no cells in use
        {"5t", std::nullopt},
        {"3", 30000},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Line);
        std::optional<Amount> got = typer.Type(step.Line);
        ASSERT_EQ(got.has_value(), step.Want.has_value());
        if (got) {
            EXPECT_EQ(got->Count, *step.Want);
        }
    }
}

TEST(EvalCommand, EvaluatesEachArgumentAndIgnoresInput) {
    struct {
        std::vector<std::string> Args;
        std::string Out;
        int Status;
    } cases[] = {
        {{"1+1"}, "2\n", kAllAnswered},
        {{"1/3", "2*(3+4)*5", "0"}, "0.33\n70\n0\n", kAllAnswered},
        {{"5%", "200*5%"}, "0.05\n10\n", kAllAnswered},
        {{"1/3", "5+", "2"}, "0.33\nerror\n2\n", kLineRefused},
        {{"5/0"}, "error\n", kLineRefused},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Out);
        Sink out;
        std::ostringstream err;
        EXPECT_EQ(EvalCommand(tc.Args, FromText("7\n"), out.Output(), err), tc.Status);
        EXPECT_EQ(out.Taken, tc.Out);
        EXPECT_EQ(err.str(), "");
    }
}

TEST(EvalCommand, WithoutArgumentsReadsEachInputLine) {
    struct {
        std::string In;
        std::string Out;
        int Status;
    } cases[] = {
        {"", "", kAllAnswered},
        {"1+1\n", "2\n", kAllAnswered},
        {"1+1", "2\n", kAllAnswered},  // a last line without its newline still counts
        {"1+1\n2,5\n\n", "2\n2.50\n0\n", kAllAnswered},
        {"1+1\r\n3\r\n", "2\n3\n", kAllAnswered},
        {"1+\n2\n", "error\n2\n", kLineRefused},
        {"1+1+1+1+1+1+1+1+1+1+1\n4\n", "error\n4\n", kLineRefused},
        {std::string(100000, '1') + "\n4", "error\n4\n", kLineRefused},
        {"abc\n", "error\n", kLineRefused},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.In.substr(0, 40));
        for (std::size_t piece : {std::size_t{1} << 16, std::size_t{3}}) {
            SCOPED_TRACE(piece);
            Sink out;
            std::ostringstream err;
            EXPECT_EQ(EvalCommand({}, FromText(tc.In, piece), out.Output(), err), tc.Status);
            EXPECT_EQ(out.Taken, tc.Out);
        }
    }
}

// Lines cross the boundaries of the reads; every one must come out whole and in order.
TEST(EvalCommand, ManyInputLinesComeOutInOrder) {
    std::string input;
    std::string want;
    // Enough lines for several reads, so that lines are cut by every size of read.
    for (int n = 0; n < 150000; ++n) {
        std::string line = std::to_string(n) + "+" + std::string(n % 9, ' ') + "1";
        if (n % 1000 == 7) line += "x";  // refused lines among them
        input += line + (n % 3 == 0 ? "\r\n" : "\n");
        want += (n % 1000 == 7 ? std::string("error") : std::to_string(n + 1)) + "\n";
    }
    for (std::size_t piece : {std::size_t{4093}, std::size_t{1} << 16, std::size_t{1} << 24}) {
        SCOPED_TRACE(testing::Message() << "reads of " << piece);
        Sink out;
        std::ostringstream err;
        EXPECT_EQ(EvalCommand({}, FromText(input, piece), out.Output(), err), kLineRefused);
        EXPECT_EQ(out.Taken, want);
    }
}

// Somebody typing, or a script that waits for each answer before it writes the next line: the
// answers to what has been read go out before the program waits for more.
TEST(EvalCommand, AnswersWhatWasReadBeforeWaitingForMore) {
    Sink out;
    std::vector<std::string> seen_before_read;
    const ReadInput in = LinePerRead({"1+2\n", "2*3\n", "7/2\n"}, out.Taken, seen_before_read);
    std::ostringstream err;
    EXPECT_EQ(EvalCommand({}, in, out.Output(), err), kAllAnswered);
    EXPECT_EQ(seen_before_read, (std::vector<std::string>{"", "3\n", "3\n6\n", "3\n6\n3.50\n"}));
}

// Both modes that read lines, for what they share.
using LineCommand = int (*)(const std::vector<std::string>&, const ReadInput&, const WriteOutput&,
                            std::ostream&);

// A failed read is no end of the input: the lines before it are answered, the line it cut off
// is not, and the status tells the failure apart from a refused line. --sum prints the rows
// read, but no total, which would pass for the column's; with nothing read, nothing.
TEST(LineModes, AFailedReadEndsWithAMessageAndItsOwnStatus) {
    const std::string sum_row =
        "Row  Equation                        Answer     Running total\n"
        "  1  1+2                               3.00              3.00\n";
    struct {
        LineCommand Command;
        std::string In;
        std::string Out;
    } cases[] = {
        {EvalCommand, "", ""},
        {EvalCommand, "1+1\n", "2\n"},
        {EvalCommand, "1+1\n5*", "2\n"},
        {EvalCommand, "1+\n2", "error\n"},
        {SumCommand, "", ""},
        {SumCommand, "1+2\n", sum_row},
        {SumCommand, "1+2\n5*", sum_row},
        {SumCommand, "1+\n1+2\n", sum_row},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.In);
        Sink out;
        std::ostringstream err;
        EXPECT_EQ(tc.Command({}, FromText(tc.In, 1 << 16, EISDIR), out.Output(), err),
                  kInOutFailed);
        EXPECT_EQ(out.Taken, tc.Out);
        EXPECT_NE(
            err.str().find("tallimo: cannot read the lines: " + std::string(std::strerror(EISDIR))),
            std::string::npos)
            << err.str();
    }
}

// Answers, or a listing, that do not reach their stream are a failure, however many lines
// were accepted.
TEST(LineModes, AFailedWriteEndsWithAMessageAndItsOwnStatus) {
    std::string many;
    std::size_t answers = 0;  // bytes of all the answers to `many`
    for (int n = 0; n < 20000; ++n) {
        many += "1+" + std::to_string(n) + "\n";
        answers += std::to_string(n + 1).size() + 1;
    }
    constexpr std::size_t kColumnHeading = 61;  // and so is every row of the listing
    struct {
        const char* Name;
        LineCommand Command;
        std::vector<std::string> Args;
        std::string In;
        std::size_t Room;
    } cases[] = {
        {"one argument, no room", EvalCommand, {"1+2"}, "", 0},
        {"arguments, some room", EvalCommand, {"1+2", "3", "4"}, "", 4},
        {"a refused argument", EvalCommand, {"x"}, "", 0},
        {"one input line", EvalCommand, {}, "1+2\n", 0},
        {"many input lines, room for one block", EvalCommand, {}, many, 70000},
        {"many input lines, room for all but the last", EvalCommand, {}, many, answers - 1},
        {"--sum of an argument, no room", SumCommand, {"1+2"}, "", 0},
        {"--sum, room for the column heading", SumCommand, {"1+2", "3"}, "", kColumnHeading},
        {"--sum of a refused argument, no room", SumCommand, {"x"}, "", 0},
        {"--sum, room for all but the total", SumCommand, {}, "1+2\n3\n", 3 * kColumnHeading},
        {"--sum of many input lines, room for some blocks", SumCommand, {}, many, 500000},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Name);
        Sink full;
        full.Room = tc.Room;
        std::ostringstream err;
        EXPECT_EQ(tc.Command(tc.Args, FromText(tc.In), full.Output(), err), kInOutFailed);
        EXPECT_EQ(full.Taken.size(), tc.Room);
        EXPECT_NE(err.str().find("cannot write"), std::string::npos) << err.str();
        EXPECT_NE(err.str().find(std::strerror(ENOSPC)), std::string::npos) << err.str();
    }
}

}  // namespace
}  // namespace tallimo

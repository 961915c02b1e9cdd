// Evaluation of typed lines from the command line and from standard input.
#include "eval/cli.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tallimo {
namespace {

TEST(EvalTypedLine, AnswersAsTheAnswerLabelWithoutTrailingBlanks) {
    struct {
        std::string line;
        std::optional<std::string> want;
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
        {"1+1+1+1+1+1+1+1+1+11", "20"},           // 20 characters
        {"1+1+1+1+1+1+1+1+1+1+1", std::nullopt},  // 21 characters
        // The commit refuses an answer that rounds up to 10^12.
        {"999999999999.996", std::nullopt},
        {"5/0", std::nullopt},
        {"((1))", std::nullopt},
        // Characters the keyboard does not put into a line.
        {"5%", std::nullopt},
        {"5x", std::nullopt},
        {"5\t+3", std::nullopt},
        {"5=", std::nullopt},
        {"5\n", std::nullopt},
        {std::string("5\0", 2), std::nullopt},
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
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.line);
        EXPECT_EQ(EvalTypedLine(tc.line), tc.want);
    }
}

TEST(EvalCommand, EvaluatesEachArgumentAndIgnoresInput) {
    struct {
        std::vector<std::string> args;
        std::string out;
        int rc;
    } cases[] = {
        {{"1+1"}, "2\n", 0},
        {{"1/3", "2*(3+4)*5", "0"}, "0.33\n70\n0\n", 0},
        {{"1/3", "5+", "2"}, "0.33\nerror\n2\n", 1},
        {{"5/0"}, "error\n", 1},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.out);
        std::istringstream in("7\n");
        std::ostringstream out;
        EXPECT_EQ(EvalCommand(tc.args, in, out), tc.rc);
        EXPECT_EQ(out.str(), tc.out);
    }
}

TEST(EvalCommand, WithoutArgumentsReadsEachInputLine) {
    struct {
        std::string in;
        std::string out;
        int rc;
    } cases[] = {
        {"", "", 0},
        {"1+1\n", "2\n", 0},
        {"1+1", "2\n", 0},  // a last line without its newline still counts
        {"1+1\n2,5\n\n", "2\n2.50\n0\n", 0},
        {"1+1\r\n3\r\n", "2\n3\n", 0},
        {"1+\n2\n", "error\n2\n", 1},
        {"1+1+1+1+1+1+1+1+1+1+1\n4\n", "error\n4\n", 1},
        {std::string(100000, '1') + "\n4", "error\n4\n", 1},
        {"abc\n", "error\n", 1},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.in.substr(0, 40));
        std::istringstream in(tc.in);
        std::ostringstream out;
        EXPECT_EQ(EvalCommand({}, in, out), tc.rc);
        EXPECT_EQ(out.str(), tc.out);
    }
}

// Lines cross the boundaries of the blocks the input is read in; every one must come out
// whole and in order.
TEST(EvalCommand, ManyInputLinesComeOutInOrder) {
    std::string input;
    std::string want;
    for (int n = 0; n < 30000; ++n) {
        std::string line = std::to_string(n) + "+" + std::string(n % 9, ' ') + "1";
        input += line + (n % 3 == 0 ? "\r\n" : "\n");
        want += std::to_string(n + 1) + "\n";
    }
    std::istringstream in(input);
    std::ostringstream out;
    EXPECT_EQ(EvalCommand({}, in, out), 0);
    EXPECT_EQ(out.str(), want);
}

}  // namespace
}  // namespace tallimo

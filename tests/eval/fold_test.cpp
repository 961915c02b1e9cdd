// Evaluation of checked lines: answers, the folded token table and the rounding.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "eval/steps.h"
#include "tests/eval/line.h"

namespace tallimo {
namespace {

TEST(EvalEqa, AnswersRoundedToHundredths) {
    struct {
        const char* line;
        const char* want;  // AmountText of CurAns
    } cases[] = {
        {"(1+2)*3", "9"},
        {"2*(3+4)*5", "70"},
        {"2(3)", "6"},
        {"(1)(2)", "2"},
        {"(1)(2) ", "2"},
        {"2*-(3+4)", "-14"},
        {"5--(2)", "7"},
        {"-(2+3)", "-5"},
        {"5--3", "8"},
        {"1-(2*3-4/2)", "-3"},
        {"2+3*4", "14"},
        {"10/4*2", "5"},
        {"12-(1+2*3)/2+4(5)", "28.5"},
        {"1/3", "0.33"},
        {"2/3", "0.67"},
        {"-2/3", "-0.67"},
        {"0.125", "0.13"},
        {"-0.125", "-0.13"},
        {"1.005", "1"},
        {"-1.005", "-1.01"},
        {"0.285", "0.28"},
        {"-0.285", "-0.29"},
        {"0.005", "0.01"},
        {"-0.005", "-0.01"},
        {"-0.004", "0"},
        {"0/5", "0"},
        {"-0", "0"},
        {"9999999999*100", "999999999900"},
        {"999999999999.99", "999999999999.99"},
        {"-999999999999.99", "-999999999999.99"},
        // Below 10^12 before rounding, so the evaluator passes it; the commit refuses it.
        {"999999999999.996", "1000000000000"},
        {"5 5", "55"},
        {"1 . 5", "1.5"},
        {"2 (3)", "6"},
        {"5+-+-3", "8"},
        {"--5", "5"},
        {"-(-3)", "3"},
        {"( 5 )", "5"},
        {"(2)+3", "5"},
        {"5.", "5"},
        {".5", "0.5"},
        {"-(2+3)*4", "-20"},
        {"2/-(1+1)", "-1"},
        {"2*(6/3/2)", "2"},
        {"(2*3)(4/2)", "12"},
        {"-2(3)(4)", "-24"},
        {"2-(3)(4)", "-10"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.line);
        LineCalc f(tc.line);
        CheckEqa(f.C);
        EXPECT_EQ(f.C.ErrFlag, kOff);
        EXPECT_TRUE(f.Io.Samples.empty());
        EXPECT_EQ(AmountText(f.C.CurAns), tc.want);
    }
}

TEST(EvalEqa, FoldsTheTableInPlace) {
    // After the last fold: every group collapsed onto its last entry and every product onto
    // the entry that ends it.
    LineCalc f("12-(1+2*3)/2+4(5)");
    ASSERT_EQ(RunEval(f.C), EvalStep::Done);
    ExpectTable(f.C, {{"+", 12},
                      {"", 1},
                      {"", 2},
                      {"", 7},
                      {")", kPlaceholder},
                      {"-", 3.5},
                      {"", 4},
                      {"+", 20}});
    EXPECT_EQ(AmountText(f.C.CurAns), "28.5");
}

TEST(EvalEqa, NegatedGroupHeadsAfterEachOperator) {
    struct {
        const char* line;
        const char* want;
    } cases[] = {
        {"-(2)", "-2"},   {"1+-(2)", "-1"},   {"1--(2)", "3"},
        {"3*-(2)", "-6"}, {"3/-(2)", "-1.5"}, {"3*(-2)", "-6"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.line);
        LineCalc f(tc.line);
        CheckEqa(f.C);
        EXPECT_EQ(f.C.ErrFlag, kOff);
        EXPECT_EQ(AmountText(f.C.CurAns), tc.want);
    }
}

// Characters the keyboard cannot enter come only from an edited data file. They count as
// no part of a number: a number of them alone fails, beside digits they are passed over.
TEST(EvalEqa, ForeignCharactersEndInAnAmountOrTheRefusal) {
    struct {
        const char* line;
        std::optional<const char*> want;
    } cases[] = {
        {"5x", "5"},         {"x5", "5"},           {"5+x3", "8"},          {"5\t+3", "8"},
        {"x", std::nullopt}, {"(x)", std::nullopt}, {"5+x", std::nullopt},  {"5x(2)", "10"},
        {"5=", "5"},         {"%", std::nullopt},   {"\xff", std::nullopt},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.line);
        LineCalc f(tc.line);
        f.C.CurAns = Amount{777};
        CheckEqa(f.C);
        if (tc.want) {
            EXPECT_EQ(f.C.ErrFlag, kOff);
            EXPECT_EQ(AmountText(f.C.CurAns), *tc.want);
        } else {
            EXPECT_EQ(f.C.ErrFlag, kOn);
            EXPECT_EQ(f.Io.ErrSounds(), 1);
            EXPECT_EQ(f.C.CurAns, Amount{777});
        }
    }
}

}  // namespace
}  // namespace tallimo

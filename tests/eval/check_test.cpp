// The whole-line check and the tokenizer: which lines are refused where, and the token
// table the tokenizer writes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "eval/steps.h"
#include "tests/eval/line.h"

namespace tallimo {
namespace {

// Amount counts ten-thousandths, so this is 123.45. No line below gives this answer, nor is the
// operator text under it one the tokenizer writes, so finding either unchanged shows that nothing
// was stored there.
constexpr Amount kBefore{1234500};  // a CurAns left by an earlier evaluation
const char* const kUntouched = "untouched";

// Where a refusal comes from: the whole-line check runs no evaluation at all, the later
// steps are told apart by the silent evaluation of the same line.
enum class Found { Check, Tokens, InnerProducts, OuterProducts, Range };

// CheckEqa must raise ErrFlag, sound once and keep the old CurAns whichever step refuses. Groups
// are folded before the products outside them: (5/0) fails in the inner products, while 1/(1-1)
// has no division inside its group and fails only outside, once the group has become 0. The range
// ends below 10^12, so 500000000000*2 is just out.
TEST(CheckEqa, RefusesEachFaultAtItsStep) {
    struct {
        const char* line;
        Found by;
    } cases[] = {
        {"((1))", Found::Check},
        {")1(", Found::Check},
        {"..", Found::Check},
        {"1..", Found::Check},
        {"(1+2", Found::Check},
        {"5+", Found::Check},
        {"(5+ )", Found::Check},
        {"5- ", Found::Check},
        {"2*", Found::Check},
        {"(1)(", Found::Check},
        {"5*/3", Found::Tokens},
        {"()5", Found::Tokens},
        {"5()", Found::Tokens},
        {"(2)3", Found::Tokens},
        {"(2) 3", Found::Tokens},
        {"(2).5", Found::Tokens},
        {"1.2.3", Found::Tokens},
        {"1+.", Found::Tokens},
        {".+1", Found::Tokens},
        {".(5)", Found::Tokens},
        {"*5", Found::Tokens},
        {"5+*3", Found::Tokens},
        {"(*5)", Found::Tokens},
        {"(5/0)", Found::InnerProducts},
        {"2*(1/0)", Found::InnerProducts},
        {"5/0", Found::OuterProducts},
        {"5/-0", Found::OuterProducts},
        {"1/(1-1)", Found::OuterProducts},
        {"5/-(2-2)", Found::OuterProducts},
        {"1000000000000", Found::Range},
        {"99999999*99999", Found::Range},
        {"-1000000000000", Found::Range},
        {"500000000000*2", Found::Range},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.line);
        LineCalc f(tc.line);
        f.C.CurAns = kBefore;
        f.C.TokOp[0] = kUntouched;
        CheckEqa(f.C);
        EXPECT_EQ(f.C.ErrFlag, kOn);
        EXPECT_EQ(f.Io.ErrSounds(), 1);
        EXPECT_EQ(f.Io.Samples.size(), 1u);
        EXPECT_EQ(f.C.CurAns, kBefore);
        // Tokenizing would overwrite TokOp[0], so the old text still there proves the line was
        // turned down earlier. There is then no evaluation step to ask for.
        if (tc.by == Found::Check) {
            EXPECT_EQ(f.C.TokOp[0], kUntouched);
            continue;
        }
        // A fresh calculator, because the first run may have left its own table and flags behind.
        LineCalc quiet(tc.line);
        EvalStep want = tc.by == Found::Tokens          ? EvalStep::Tokens
                        : tc.by == Found::InnerProducts ? EvalStep::InnerProducts
                        : tc.by == Found::OuterProducts ? EvalStep::OuterProducts
                                                        : EvalStep::Range;
        EXPECT_EQ(RunEval(quiet.C), want);
        // RunEval tells its failure by the return value alone; the sound counted above belongs to
        // CheckEqa.
        EXPECT_TRUE(quiet.Io.Samples.empty());
    }
}

// Unlike a refusal, these lines must replace the old CurAns, here with 0, and still leave the
// token table alone.
TEST(CheckEqa, SettlesEmptyAndParenthesisOnlyLinesAsZeroWithoutEvaluating) {
    const char* lines[] = {"", " ", "   ", "()", "( )", "()()", " ( ) ( ) "};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        LineCalc f(line);
        f.C.CurAns = kBefore;
        f.C.TokOp[0] = kUntouched;
        f.C.ErrFlag = kOn;  // set by an earlier failure: the check never clears it
        CheckEqa(f.C);
        EXPECT_EQ(f.C.CurAns, Amount{});
        EXPECT_EQ(f.C.TokOp[0], kUntouched);
        EXPECT_TRUE(f.Io.Samples.empty());
        EXPECT_EQ(f.C.ErrFlag, kOn);
    }
}

// An answer of 49 would mean that CurEqa was read, and reading on past cell 2 would turn the 2
// into 29 or more.
TEST(CheckEqa, ReadsTheCellsNotTheLineText) {
    LineCalc f("1+2");  // CurEqa holds 7*7, cells from 3 on hold 9
    CheckEqa(f.C);
    EXPECT_EQ(f.C.ErrFlag, kOff);
    EXPECT_EQ(AmountText(f.C.CurAns), "3");
}

// The first operand gets "+" as its operator. Further signs go into a number's value, so 5--3
// gives "-" with -3, or into a group's bracket, "(" plain and "[" negated, so 2*-(3+4) gives "*["
// with 3. A closing parenthesis adds an entry unless it is the last character: (2) gives one
// entry, (1)(2) with a blank after it four. The last case fills 20 characters and takes 13
// entries.
TEST(Tokenize, WritesOneEntryPerOperand) {
    struct {
        const char* line;
        std::vector<Entry> want;
    } cases[] = {
        {"5--3", {{"+", 5}, {"-", -3}}},
        {"2*-(3+4)-5", {{"+", 2}, {"*[", 3}, {"+", 4}, {")", kPlaceholder}, {"-", 5}}},
        {"-(1.5+2)*4", {{"+[", 1.5}, {"+", 2}, {")", kPlaceholder}, {"*", 4}}},
        {"12-(1+2*3)/2+4(5)",
         {{"+", 12},
          {"-(", 1},
          {"+", 2},
          {"*", 3},
          {")", kPlaceholder},
          {"/", 2},
          {"+", 4},
          {"*(", 5}}},
        {"(1)(2) ", {{"+(", 1}, {")", kPlaceholder}, {"*(", 2}, {")", kPlaceholder}}},
        {"(2)", {{"+(", 2}}},
        {"(2)+3", {{"+(", 2}, {")", kPlaceholder}, {"+", 3}}},
        {"5 5", {{"+", 55}}},
        {"1 . 5", {{"+", 1.5}}},
        {"2 (3)", {{"+", 2}, {"*(", 3}}},
        {"5+-+-3", {{"+", 5}, {"+", 3}}},
        {"--5", {{"+", 5}}},
        {"-(-3)", {{"+[", -3}}},
        {"- - (3)", {{"+(", 3}}},
        {"( 5 )", {{"+(", 5}}},
        {"5.", {{"+", 5}}},
        {".5", {{"+", 0.5}}},
        {"-5/-.25", {{"+", -5}, {"/", -0.25}}},
        {"1(1)(1)(1)(1)(1)(1) ",
         {{"+", 1},
          {"*(", 1},
          {")", kPlaceholder},
          {"*(", 1},
          {")", kPlaceholder},
          {"*(", 1},
          {")", kPlaceholder},
          {"*(", 1},
          {")", kPlaceholder},
          {"*(", 1},
          {")", kPlaceholder},
          {"*(", 1},
          {")", kPlaceholder}}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.line);
        LineCalc f(tc.line);
        int kmax = Tokenize(f.C);
        // Tokenize returns the last index, not the count. ExpectTable looks only at the wanted
        // entries, so surplus ones would show up only here.
        ASSERT_EQ(kmax + 1, static_cast<int>(tc.want.size()));
        ExpectTable(f.C, tc.want);
        EXPECT_TRUE(f.Io.Samples.empty());
    }
}

}  // namespace
}  // namespace tallimo

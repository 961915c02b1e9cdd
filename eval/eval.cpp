// The whole-line check, the tokenizer and the folding passes that turn the edited line into
// an answer rounded to hundredths.
//
// A worked example, the line 12-(1+2*3)/2+4(5). The tokenizer writes one entry per operand,
// the operator text in front of it and its value; a group's first operand carries the group
// head ("-(" here, "[" instead of "(" for a negated group), the entry after a group's ")"
// is a close placeholder whose value nothing reads, and a number directly before "(" means
// "*(". Entries as operator:value, with "" for an entry folded into a later one:
//   tokens       +:12  -(:1  +:2   *:3   ):_  /:2    +:4   *(:5
//   inner * /    +:12  -(:1  "":2  +:6   ):_  /:2    +:4   *(:5
//   inner + -    +:12  "":1  "":2  -(:7  ):_  /:2    +:4   *(:5
//   heads        +:12  "":1  "":2  -:7   ):_  /:2    +:4   *:5
//   outer * /    +:12  "":1  "":2  "":7  ):_  -:3.5  "":4  +:20
// and the sum 12 - 3.5 + 20 rounds to 28.50. Folding a chain leaves its value and the
// operator in front of its first entry on its last entry.
#include "eval/eval.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>

#include "core/alphabet.h"
#include "eval/steps.h"

namespace tallimo {

namespace {

bool IsHead(std::string_view op) { return op.size() == 2 && (op[1] == '(' || op[1] == '['); }

// A refused line: ErrFlag on and one error sample.
void Refuse(Calc& c) {
    c.ErrFlag = kOn;
    ErrSound(c);
}

// The running value of one folding pass and the entry it belongs to.
struct Fold {
    Calc& C;
    double Run = 0;
    int Anchor = 0;

    void Start(int k) {
        Anchor = k;
        Run = C.TokVal[k];
    }
    // Entry k takes the running value and the anchor's operator; the anchor empties.
    void Into(int k) {
        assert(k != Anchor);
        C.TokVal[k] = Run;
        std::swap(C.TokOp[k], C.TokOp[Anchor]);
        C.TokOp[Anchor].clear();
        Anchor = k;
    }
};

// Multiplications and divisions, inside groups only or everywhere. Heads and "+"/"-" start
// a chain; outside groups a head has already become a plain operator.
bool FoldProducts(Calc& c, int kmax, bool inside_only) {
    Fold f{c};
    bool in_group = !inside_only;
    for (int k = 0; k <= kmax; ++k) {
        const std::string& op = c.TokOp[k];
        if (IsHead(op)) {
            f.Start(k);
            in_group = true;
        } else if (op == "+" || op == "-") {
            if (in_group) f.Start(k);
        } else if (op == "*" || op == "/") {
            if (!in_group) continue;
            double v = c.TokVal[k];
            if (op == "/") {
                if (v == 0) return false;  // also -0
                f.Run /= v;
            } else {
                f.Run *= v;
            }
            f.Into(k);
        } else if (op == ")") {
            if (inside_only) in_group = false;
        }
    }
    return true;
}

// Additions and subtractions inside groups: each group collapses onto its last entry.
void FoldGroupSums(Calc& c, int kmax) {
    Fold f{c};
    bool in_group = false;
    for (int k = 0; k <= kmax; ++k) {
        const std::string& op = c.TokOp[k];
        if (IsHead(op)) {
            f.Start(k);
            in_group = true;
        } else if (in_group && (op == "+" || op == "-")) {
            f.Run = op == "+" ? f.Run + c.TokVal[k] : f.Run - c.TokVal[k];
            f.Into(k);
        } else if (op == ")") {
            in_group = false;
        }
    }
}

// A group head becomes the plain operator; "[" negates the group, which for "+" and "-"
// flips the operator and for "*" and "/" the value.
void ResolveHeads(Calc& c, int kmax) {
    for (int k = 0; k <= kmax; ++k) {
        std::string& op = c.TokOp[k];
        if (!IsHead(op)) continue;
        char plain = op[0];
        if (op[1] == '[') {
            if (plain == '+' || plain == '-') {
                plain = plain == '+' ? '-' : '+';
            } else {
                c.TokVal[k] = -c.TokVal[k];
            }
        }
        op.assign(1, plain);
    }
}

}  // namespace

int Tokenize(Calc& c) {
    const int last = c.EqaLen - 1;
    assert(last >= 0 && last < kLineCells);
    const auto& cell = c.EqaChr;

    // The number text survives from token to token: a close placeholder still holds the
    // group's last number (its value is never read).
    std::array<char, kLineCells> num{};
    int num_len = 0;
    auto value = [&](bool negate, double& out) {
        std::optional<double> v = OperandValue(std::string_view(num.data(), num_len));
        if (!v) return false;
        out = negate ? -*v : *v;
        return true;
    };

    std::string_view pending;
    bool close_seen = false;
    int k = 0;
    int i = 0;
    c.TokOp[0] = "+";
    for (;;) {
        assert(k < kTokens);
        const int s = i;  // the previous token's delimiter, or cell 0
        bool negate = false;
        if (k > 0) {
            c.TokOp[k] = pending;
            ++i;
        }
        bool finished = false;
        // Signs, blanks and group openings before the operand; skipped after ")", where
        // only blanks may stand before the next operator or "(".
        if (!close_seen) {
            for (;;) {
                const char ch = cell[i];
                if (ch == ' ' || ch == '+' || ch == '-') {
                    if (ch == '-') negate = !negate;
                    if (i == last) break;
                    ++i;
                } else if (ch == '(') {
                    c.TokOp[k] += negate ? '[' : '(';
                    negate = false;
                    ++i;
                    if (i > last) return -1;  // only an unchecked line ends in "("
                } else if (ch == '*' || ch == '/' || ch == ')') {
                    return -1;
                } else if (IsDigit(ch) || ch == '.') {
                    num[0] = ch;
                    num_len = 1;
                    break;
                } else {
                    // No key and no data file puts another character into a line; should
                    // one come all the same, no number begins here, and a token made of
                    // such characters alone has no value.
                    num_len = 0;
                    break;
                }
            }
            if (i == last) {
                finished = true;
            } else {
                ++i;
            }
        }
        if (!finished) {
            int cpos = i;
            bool delimited = false;
            for (int j = i; j <= last && !delimited; ++j) {
                cpos = j;
                const char ch = cell[j];
                if (IsDigit(ch) || ch == '.') {
                    if (close_seen) return -1;
                    if (ch == '.') {
                        for (int m = s; m < j; ++m) {
                            if (cell[m] == '.') return -1;
                        }
                    }
                    assert(num_len < kLineCells);
                    num[num_len++] = ch;
                } else if (IsOperator(ch)) {
                    close_seen = false;
                    pending = std::string_view(&cell[j], 1);
                    delimited = true;
                } else if (ch == ')') {
                    pending = ")";
                    close_seen = true;
                    delimited = true;
                } else if (ch == '(') {
                    close_seen = false;
                    pending = "*(";
                    delimited = true;
                }
                // Blanks are skipped (and so would be any character outside the line's).
            }
            if (delimited && !value(negate, c.TokVal[k])) return -1;
            i = cpos;
            if (cpos != last) {
                ++k;
                continue;
            }
        }
        if (!value(negate, c.TokVal[k])) return -1;
        return k;
    }
}

EvalStep RunEval(Calc& c) {
    const int kmax = Tokenize(c);
    if (kmax < 0) return EvalStep::Tokens;
    if (!FoldProducts(c, kmax, true)) return EvalStep::InnerProducts;
    FoldGroupSums(c, kmax);
    ResolveHeads(c, kmax);
    if (!FoldProducts(c, kmax, false)) return EvalStep::OuterProducts;

    double sum = 0;
    for (int k = 0; k <= kmax; ++k) {
        if (c.TokOp[k] == "+") sum += c.TokVal[k];
        if (c.TokOp[k] == "-") sum -= c.TokVal[k];
    }
    if (sum >= 1e12 || sum <= -1e12) return EvalStep::Range;  // tested before rounding

    // Nearest hundredth of the double: halves up when positive; the constant just below
    // one half still carries a negative half that the double holds short of its decimal
    // value away from zero (1.005 gives 1.00, -1.005 gives -1.01).
    double g = sum * 100;
    if (g > 0) {
        g = g + 0.5;
    } else if (g < 0) {
        g = g + 0.49999999999;
    }
    g = std::floor(g);
    // g now counts hundredths exactly (|g| < 10^14). Dividing by 100 first would lose
    // them: above about 5.5 * 10^11 a double no longer resolves ten-thousandths, and the
    // nearest ten-thousandth of 793021411577.32 as a double is 793021411577.3199.
    c.CurAns = Amount{static_cast<std::int64_t>(g) * (kAmountScale / 100)};
    return EvalStep::Done;
}

void CheckEqa(Calc& c) {
    if (c.EqaLen == 0) {
        c.CurAns = Amount{};
        return;
    }
    int digits = 0;
    int points = 0;
    int depth = 0;
    for (int i = 0; i < c.EqaLen; ++i) {
        const char ch = c.EqaChr[i];
        if (IsDigit(ch)) {
            ++digits;
        } else if (ch == '.') {
            ++points;
        } else if (ch == '(') {
            if (++depth > 1) return Refuse(c);  // a group inside a group
        } else if (ch == ')') {
            if (--depth < 0) return Refuse(c);  // a close without an open
        }
    }
    if (points > digits || depth != 0) return Refuse(c);
    for (int i = c.EqaLen - 1; i >= 0; --i) {
        const char ch = c.EqaChr[i];
        if (ch == ' ' || ch == '(' || ch == ')') continue;
        if (IsOperator(ch)) return Refuse(c);
        return EvalEqa(c);
    }
    c.CurAns = Amount{};  // blanks and empty groups only
}

void EvalEqa(Calc& c) {
    if (RunEval(c) != EvalStep::Done) Refuse(c);
}

}  // namespace tallimo

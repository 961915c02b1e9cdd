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
#include <optional>
#include <string_view>
#include <utility>

#include "core/alphabet.h"
#include "eval/steps.h"

namespace tallimo {

namespace {

bool IsHead(std::string_view op) { return op.size() == 2 && (op[1] == '(' || op[1] == '['); }

// A refused line: ErrFlag on, the reason noted and one error sample.
void RefuseLine(Calc& c, Refusal why) {
    c.ErrFlag = kOn;
    Refuse(c, why);
}

Refusal ReasonOf(EvalStep step) {
    switch (step) {
        case EvalStep::Tokens:
            return Refusal::Malformed;
        case EvalStep::InnerProducts:
        case EvalStep::OuterProducts:
            return Refusal::DivideByZero;
        case EvalStep::Range:
        case EvalStep::Done:
            break;
    }
    return Refusal::OutOfRange;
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

// The number text of the operand being read: its digits and points, blanks between them
// skipped. It holds cells of one line, so it never outgrows the line.
class NumberText {
  public:
    void Restart() {
        len_ = 0;
        has_point_ = false;
    }
    void Append(char ch) {
        assert(len_ < kLineCells);
        has_point_ = has_point_ || ch == '.';
        chars_[len_++] = ch;
    }
    bool HasPoint() const { return has_point_; }
    // Sets out to the operand's value, negated when asked; false when the text holds no digit.
    bool Value(bool negate, double& out) const {
        const std::optional<double> v = OperandValue(std::string_view(chars_.data(), len_));
        if (!v) return false;
        out = negate ? -*v : *v;
        return true;
    }

  private:
    std::array<char, kLineCells> chars_{};
    int len_ = 0;
    bool has_point_ = false;
};

// Cuts the line into entries, one operand after another. An operand is read in two scans: its
// lead-in of signs, blanks and group openings, then its number up to the delimiter that ends
// it, an operator or a parenthesis. The delimiter decides the next entry's operator.
class Tokenizer {
  public:
    explicit Tokenizer(Calc& c) : c_(c), last_(c.EqaLen - 1) {
        assert(last_ >= 0 && last_ < kLineCells);
    }

    // kmax, or -1 when the line is refused.
    int Run() {
        // Each entry after the first begins past a delimiter that is not the last cell, so a
        // line of n cells gives at most n entries.
        static_assert(kTokens >= kLineCells);
        c_.TokOp[0] = "+";
        for (int k = 0; k < kTokens; ++k) {
            if (k > 0) {
                c_.TokOp[k] = next_op_;
                ++i_;  // past the delimiter
            }
            switch (ReadOperand(k)) {
                case Read::Refused:
                    return -1;
                case Read::LineEnds:
                    return k;
                case Read::MoreFollows:
                    break;
            }
        }
        return -1;
    }

  private:
    enum class Read { Refused, LineEnds, MoreFollows };

    // Entry k from cell i_: lead-in, number, value.
    Read ReadOperand(int k) {
        bool negate = false;
        // After ")" only blanks may stand before the next operator or "(": no lead-in, and
        // the entry is the close placeholder, whose value nothing reads.
        if (!after_close_ && !LeadIn(k, negate)) return Read::Refused;
        const Read scanned = ScanNumber();
        if (scanned == Read::Refused) return Read::Refused;
        return num_.Value(negate, c_.TokVal[k]) ? scanned : Read::Refused;
    }

    // Signs, blanks and "(" before an operand, up to the cell where its number begins. An odd
    // number of minus signs, counted from the entry's start or from the last "(", negates it.
    // False for a cell where no operand may begin.
    bool LeadIn(int k, bool& negate) {
        for (; i_ <= last_; ++i_) {
            const char ch = c_.EqaChr[i_];
            if (ch == ' ' || ch == '+' || ch == '-') {
                if (ch == '-') negate = !negate;
            } else if (ch == '(') {
                c_.TokOp[k] += negate ? '[' : '(';
                negate = false;
                if (i_ == last_) return false;  // only an unchecked line ends in "("
            } else if (ch == '*' || ch == '/' || ch == ')') {
                return false;
            } else {
                // A digit or a point begins the number. No key and no data file puts another
                // character into a line; should one come all the same, no number begins here,
                // and an operand made of such characters alone has no value.
                num_.Restart();
                return true;
            }
        }
        // Signs and blanks to the end of the line: the number text stays as it was.
        return true;
    }

    // The number from cell i_: digits and points join the number text, blanks (and any other
    // character) are skipped. Ends at the end of the line, or at a delimiter with i_ on it.
    Read ScanNumber() {
        for (; i_ <= last_; ++i_) {
            const char ch = c_.EqaChr[i_];
            if (IsDigit(ch) || ch == '.') {
                // No number after ")"; one point at most in a number.
                if (after_close_ || (ch == '.' && num_.HasPoint())) return Read::Refused;
                num_.Append(ch);
            } else if (IsOperator(ch) || ch == '(' || ch == ')') {
                // "(" right after a number or a ")" multiplies.
                next_op_ = ch == '(' ? std::string_view("*(") : std::string_view(&c_.EqaChr[i_], 1);
                after_close_ = ch == ')';
                return i_ == last_ ? Read::LineEnds : Read::MoreFollows;
            }
        }
        return Read::LineEnds;
    }

    Calc& c_;
    const int last_;
    int i_ = 0;
    // Survives from entry to entry: a close placeholder still holds the group's last number.
    NumberText num_;
    std::string_view next_op_;
    bool after_close_ = false;  // the previous entry ended at ")"
};

}  // namespace

int Tokenize(Calc& c) { return Tokenizer(c).Run(); }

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
            if (++depth > 1) return RefuseLine(c, Refusal::Unbalanced);  // a group in a group
        } else if (ch == ')') {
            if (--depth < 0) return RefuseLine(c, Refusal::Unbalanced);  // a close, no open
        }
    }
    if (depth != 0) return RefuseLine(c, Refusal::Unbalanced);
    if (points > digits) return RefuseLine(c, Refusal::Malformed);
    for (int i = c.EqaLen - 1; i >= 0; --i) {
        const char ch = c.EqaChr[i];
        if (ch == ' ' || ch == '(' || ch == ')') continue;
        if (IsOperator(ch)) return RefuseLine(c, Refusal::Incomplete);
        return EvalEqa(c);
    }
    c.CurAns = Amount{};  // blanks and empty groups only
}

void EvalEqa(Calc& c) {
    const EvalStep step = RunEval(c);
    if (step != EvalStep::Done) RefuseLine(c, ReasonOf(step));
}

}  // namespace tallimo

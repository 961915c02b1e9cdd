// The evaluator against a recursive-descent evaluator of the same language written here,
// over many random lines, and the refusals that typing would make.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "eval/eval.h"
#include "tests/eval/line.h"

namespace tallimo {
namespace {

constexpr char kAlphabet[] = "0123456789. ()+-*/";
constexpr int kAlphabetSize = sizeof kAlphabet - 1;

// The language read top-down over the line with its blanks removed (blanks are ignored
// everywhere, also inside numbers):
//   line   := sum | only "()" pairs (worth 0)
//   sum    := term (("+" | "-") term)*
//   term   := factor (("*" | "/") factor | group)*   a group right after an operand multiplies
//   factor := ("+" | "-")* (number | group)          groups outside groups only
//   group  := "(" sum ")"
// Answers are rounded as the calculator rounds. Negation is exact in binary floating point,
// so negating a group's value here where the calculator flips the operator in front of it
// gives the same double, and the two must agree exactly.
class Reference {
  public:
    explicit Reference(const std::string& line) {
        for (char ch : line) {
            if (ch != ' ') t_ += ch;
        }
    }

    // The answer in hundredths, or no value when the line is refused.
    std::optional<std::int64_t> Hundredths() {
        if (t_.find_first_not_of("()") == std::string::npos) {
            for (std::size_t i = 0; i < t_.size(); i += 2) {
                if (t_.compare(i, 2, "()") != 0) return std::nullopt;
            }
            return 0;
        }
        std::optional<double> sum = Sum(false);
        if (!sum || p_ != t_.size()) return std::nullopt;
        double s = *sum;
        if (!(std::fabs(s) < 1e12)) return std::nullopt;
        double g = s * 100;
        g = g > 0 ? g + 0.5 : g < 0 ? g + 0.49999999999 : g;
        return static_cast<std::int64_t>(std::floor(g));
    }

  private:
    char Peek() const { return p_ < t_.size() ? t_[p_] : '\0'; }

    std::optional<double> Sum(bool in_group) {
        // Outside groups the terms are added to 0, inside a group to its first term.
        std::optional<double> first = Term(in_group);
        if (!first) return std::nullopt;
        double acc = in_group ? *first : 0 + *first;
        while (Peek() == '+' || Peek() == '-') {
            char op = t_[p_++];
            std::optional<double> next = Term(in_group);
            if (!next) return std::nullopt;
            acc = op == '+' ? acc + *next : acc - *next;
        }
        return acc;
    }

    std::optional<double> Term(bool in_group) {
        std::optional<double> acc = Factor(in_group);
        if (!acc) return std::nullopt;
        for (;;) {
            char op = Peek();
            std::optional<double> next;
            if (op == '*' || op == '/') {
                ++p_;
                next = Factor(in_group);
            } else if (op == '(' && !in_group) {
                next = Group();
            } else {
                return acc;
            }
            if (!next) return std::nullopt;
            if (op == '/') {
                if (*next == 0) return std::nullopt;
                *acc /= *next;
            } else {
                *acc *= *next;
            }
        }
    }

    std::optional<double> Factor(bool in_group) {
        bool negative = false;
        while (Peek() == '+' || Peek() == '-') negative ^= t_[p_++] == '-';
        std::optional<double> v = Peek() == '(' && !in_group ? Group() : Number();
        if (v && negative) *v = -*v;
        return v;
    }

    std::optional<double> Group() {
        ++p_;  // "("
        std::optional<double> v = Sum(true);
        if (!v || Peek() != ')') return std::nullopt;
        ++p_;
        // After ")" comes an operator, a group or the end, never a number.
        if (Peek() == '.' || (Peek() >= '0' && Peek() <= '9')) return std::nullopt;
        return v;
    }

    std::optional<double> Number() {
        std::size_t start = p_;
        int digits = 0;
        int points = 0;
        for (; Peek() == '.' || (Peek() >= '0' && Peek() <= '9'); ++p_) {
            (Peek() == '.' ? points : digits) += 1;
        }
        if (digits == 0 || points > 1) return std::nullopt;
        return std::strtod(t_.substr(start, p_ - start).c_str(), nullptr);
    }

    std::string t_;
    std::size_t p_ = 0;
};

// Random lines that the calculator might really see: operands, signs, groups, implicit
// products and blanks, now and then with a character replaced, dropped or doubled.
class LineMaker {
  public:
    explicit LineMaker(std::uint32_t seed) : rng_(seed) {}

    std::string Next() {
        std::string s;
        if (Pick(4) == 0) {
            int n = Pick(21);
            for (int i = 0; i < n; ++i) s += kAlphabet[Pick(kAlphabetSize)];
            return s;
        }
        bool in_group = false;
        for (int operands = 1 + Pick(5); operands > 0; --operands) {
            while (Pick(5) == 0) s += "+- "[Pick(3)];
            if (!in_group && Pick(3) == 0) {
                s += '(';
                in_group = true;
                while (Pick(5) == 0) s += "+-"[Pick(2)];
            }
            Operand(s);
            if (in_group && Pick(2) == 0) {
                s += ')';
                in_group = false;
                if (Pick(4) == 0) {
                    s += '(';
                    in_group = true;
                    Operand(s);
                }
            }
            if (Pick(6) == 0) s += ' ';
            if (operands > 1) s += "+-*/"[Pick(4)];
        }
        if (in_group) s += ')';
        for (int m = Pick(3) == 0 ? 1 + Pick(2) : 0; m > 0 && !s.empty(); --m) {
            std::size_t at = Pick(static_cast<int>(s.size()));
            switch (Pick(3)) {
                case 0:
                    s[at] = kAlphabet[Pick(kAlphabetSize)];
                    break;
                case 1:
                    s.erase(at, 1);
                    break;
                default:
                    s.insert(at, 1, s[at]);
                    break;
            }
        }
        if (s.size() > 20) s.resize(20);
        return s;
    }

  private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    void Operand(std::string& s) {
        static const char* const kSpecial[] = {"0",  "0.0", "1.005",  "0.285", "999999999999",
                                               ".5", "5.",  "100000", "0.125", "3"};
        if (Pick(4) == 0) {
            s += kSpecial[Pick(10)];
            return;
        }
        int digits = 1 + Pick(4);
        int point = Pick(3) == 0 ? Pick(digits + 1) : -1;
        for (int d = 0; d <= digits; ++d) {
            if (d == point) s += '.';
            if (d < digits) s += static_cast<char>('0' + Pick(10));
        }
    }

    std::mt19937 rng_;
};

TEST(EvalEqa, AgreesWithATopDownReading) {
    constexpr std::uint32_t kSeed = 20240611;
    constexpr int kLines = 300000;
    LineMaker maker(kSeed);
    int accepted = 0;
    for (int n = 0; n < kLines; ++n) {
        std::string line = maker.Next();
        LineCalc f(line);
        f.C.CurAns = Amount{-1};
        CheckEqa(f.C);
        std::optional<std::int64_t> want = Reference(line).Hundredths();
        bool refused = f.C.ErrFlag == kOn;
        ASSERT_EQ(refused, !want.has_value())
            << "line \"" << line << "\" (seed " << kSeed << ", line " << n << ")";
        ASSERT_EQ(f.Io.ErrSounds(), refused ? 1 : 0) << "line \"" << line << "\"";
        if (refused) {
            ASSERT_EQ(f.C.CurAns, Amount{-1}) << "line \"" << line << "\"";
        } else {
            ASSERT_EQ(f.C.CurAns.Count, *want * 100) << "line \"" << line << "\"";
            ++accepted;
        }
    }
    // Guards the generator itself: mostly refused lines would compare almost nothing.
    EXPECT_GT(accepted, kLines / 5);
}

// The line editor refuses "*" and "/" at the start of the line and right after an
// operator; a line holding one there, placed straight into the cells, must be refused
// too. Every line of up to six characters is tried, over one zero and one other digit
// (the other digits behave like 1).
TEST(CheckEqa, RefusesEveryLineTheEditorWouldNotLetBeTyped) {
    constexpr std::string_view kCells = "01. ()+-*/";
    auto untypable = [](const std::string& s) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '*' && s[i] != '/') continue;
            if (i == 0 || std::string_view("+-*/").find(s[i - 1]) != std::string_view::npos) {
                return true;
            }
        }
        return false;
    };
    int tried = 0;
    std::string line;
    for (int len = 1; len <= 6; ++len) {
        line.assign(len, kCells[0]);
        std::vector<int> digit(len, 0);
        for (;;) {
            for (int i = 0; i < len; ++i) line[i] = kCells[digit[i]];
            if (untypable(line)) {
                LineCalc f(line);
                CheckEqa(f.C);
                ASSERT_EQ(f.C.ErrFlag, kOn) << "line \"" << line << "\"";
                ++tried;
            }
            int i = 0;
            while (i < len && ++digit[i] == static_cast<int>(kCells.size())) digit[i++] = 0;
            if (i == len) break;
        }
    }
    EXPECT_GT(tried, 0);
}

// Longer lines with such an operator somewhere inside a line that is otherwise accepted.
TEST(CheckEqa, RefusesUntypableOperatorsInsideLongLines) {
    LineMaker maker(99);
    std::mt19937 rng(5);
    for (int n = 0; n < 50000; ++n) {
        std::string line = maker.Next();
        if (line.size() < 3 || !Reference(line).Hundredths()) continue;
        std::size_t at = std::uniform_int_distribution<std::size_t>(0, line.size() - 1)(rng);
        if (std::string_view("+-*/").find(line[at]) == std::string_view::npos) continue;
        line.insert(at + 1, 1, "*/"[n % 2]);
        if (line.size() > 20) continue;
        LineCalc f(line);
        CheckEqa(f.C);
        ASSERT_EQ(f.C.ErrFlag, kOn) << "line \"" << line << "\"";
    }
}

// Lines from an edited data file may hold any byte: each ends in an amount or in one
// refusal that leaves CurAns alone.
TEST(CheckEqa, AnyBytesEndInAnAmountOrOneRefusal) {
    std::mt19937 rng(42);
    for (int n = 0; n < 100000; ++n) {
        std::string line(std::uniform_int_distribution<int>(1, 20)(rng), ' ');
        for (char& ch : line) {
            int r = std::uniform_int_distribution<int>(0, 3)(rng);
            ch = r == 0 ? static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng))
                        : kAlphabet[std::uniform_int_distribution<int>(0, kAlphabetSize - 1)(rng)];
        }
        LineCalc f(line);
        f.C.CurAns = Amount{-1};
        CheckEqa(f.C);
        if (f.C.ErrFlag == kOn) {
            ASSERT_EQ(f.Io.ErrSounds(), 1) << "line \"" << line << "\"";
            ASSERT_EQ(f.C.CurAns, Amount{-1}) << "line \"" << line << "\"";
        } else {
            ASSERT_TRUE(f.Io.Samples.empty()) << "line \"" << line << "\"";
            ASSERT_EQ(f.C.CurAns.Count % 100, 0) << "line \"" << line << "\"";
        }
    }
}

}  // namespace
}  // namespace tallimo

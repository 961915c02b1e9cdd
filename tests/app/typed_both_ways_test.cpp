// The command line answers a line exactly as typing it into a fresh window and pressing Enter
// does, over the worked examples and a few thousand generated lines.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/eval_lines.h"
#include "core/text.h"
#include "dispatch/dispatch.h"
#include "tests/support/fake_ports.h"
#include "tests/support/scratch_folder.h"
#include "voice/speak.h"

namespace tallimo {
namespace {

// What the window did with a typed line.
struct WindowOutcome {
    // Every character went into the line as typed: the line holds exactly the typed text (","
    // as ".", "%" as "/100"), on row 0, and no error sample sounded while typing. A letter the
    // window swallows, a refused "*" and a character that overtypes the 20th cell all fail it.
    bool TookAll = false;
    // After Enter: the stored answer, 0 when nothing was stored and nothing sounded, no value
    // when Enter refused.
    std::optional<Amount> Answer;
};

std::string TypedText(std::string_view line) {
    std::string text;
    for (char ch : line) {
        if (ch == ',') {
            text += '.';
        } else if (ch == '%') {
            text += "/100";
        } else {
            text += ch;
        }
    }
    return text;
}

// A fresh window started in an empty folder, so that it has an empty tape.
WindowOutcome TypeInWindow(std::string_view line, const std::string& empty_dir) {
    FakeCalc f;
    StartUp(f.C, empty_dir, PathIn(empty_dir, kVoiceFolderName));
    for (char ch : line) KeyPress(f.C, static_cast<unsigned char>(ch));
    const std::string want = TypedText(line);
    WindowOutcome out;
    out.TookAll = f.Io.Samples.empty() && f.C.CurRow == 0 &&
                  std::string_view(f.C.EqaChr.data(), f.C.EqaLen) == want;

    const std::size_t sounds = f.Io.Samples.size();
    KeyPress(f.C, '\r');
    if (f.Io.Samples.size() != sounds) return out;
    if (f.C.LastRow == 0) {
        out.Answer = f.C.RowAns[0];
    } else if (f.C.LastRow == -1) {
        out.Answer = Amount{};
    }
    return out;
}

// The rule both ways: the command line answers a line only when the window took every
// character as typed, and then it answers what the window stored (or refuses what Enter
// refused). Returns which of the three ways the line went, for the generator's own check.
enum class Way { Answered, RefusedByEnter, NotTakenAsTyped };

Way Compare(std::string_view line, const std::string& empty_dir) {
    const WindowOutcome window = TypeInWindow(line, empty_dir);
    LineTyper typer;
    const std::optional<Amount> cli = typer.Type(line);
    if (!window.TookAll) {
        EXPECT_EQ(cli, std::nullopt) << "the window did not take every character as typed";
        return Way::NotTakenAsTyped;
    }
    EXPECT_EQ(cli, window.Answer);
    return window.Answer ? Way::Answered : Way::RefusedByEnter;
}

class TypedBothWays : public ::testing::Test {
  protected:
    std::string Dir() const { return Folder.Path(); }

  private:
    ScratchFolder Folder{"typed-both-ways"};
};

TEST_F(TypedBothWays, WorkedExamplesAgree) {
    const char* const lines[] = {
        "12-(1+2*3)/2+4(5)",
        "(1+2)*3",
        "2*(3+4)*5",
        "2(3)",
        "(1)(2)",
        "2*-(3+4)",
        "5--(2)",
        "-(2+3)",
        "5--3",
        "1-(2*3-4/2)",
        "2+3*4",
        "10/4*2",
        "1/3",
        "2/3",
        "-2/3",
        "0.125",
        "-0.125",
        "1.005",
        "-1.005",
        "0.285",
        "-0.285",
        "0.005",
        "-0.005",
        "-0.004",
        "0/5",
        "9999999999*100",
        "999999999999.99",
        "999999999999.996",
        "5 5",
        "1 . 5",
        "2 (3)",
        "5+-+-3",
        "--5",
        "-(-3)",
        "( 5 )",
        "(2)+3",
        "(2)3",
        "1.2.3",
        "1+.",
        "5.",
        ".5",
        ".",
        "((1))",
        ")1(",
        "(1+2",
        "5+",
        "(5+ )",
        "5*/3",
        "()5",
        "5()",
        "(2) 3",
        "(2).5",
        ".(5)",
        "",
        "0",
        "   ",
        "()",
        "5%",
        "200*5%",
        "50%",
        "5%%",
        "1,5",
        "1,2,3",
        "*5",
        "/5",
        "5+*3",
        "5 *3",
        "5*-3",
        "+5",
        "q",
        "5q",
        "5t",
        "5x",
        "5=",
        "5\b",
        "1+1+1+1+1+1+1+1+1+11",
        "1+1+1+1+1+1+1+1+1+1+1",
        "1+1+1+1+1+1+1+10%",
        "1+1+1+1+1+1+1+100%",
        "1+1+1+1+1+1+1+10%1",
        "1(1)(1)(1)(1)(1)(1) ",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        Compare(line, Dir());
    }
}

// Lines of the usual shapes with the odd character that the window treats differently: "%",
// ",", blanks, lines that Enter refuses (an open group, a second point, an operator at the end),
// letters (those of the save and the read-aloud keys left out: "F" would write a
// data file into the empty folder, which the next window would load), "=", Backspace, a
// leading "*", and lines that run past 20 characters.
std::string GeneratedLine(std::mt19937& rng) {
    static const std::string kOdd = "qQaAtTxXcCzZsS=\b";
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    std::string line;
    if (pick(12) == 0) line += '*';
    const int terms = 1 + pick(5);
    for (int t = 0; t < terms; ++t) {
        if (t > 0) line += "+-*/"[pick(4)];
        const bool group = pick(6) == 0;
        if (group) line += '(';
        for (int d = pick(6); d >= 0; --d) line += static_cast<char>('0' + pick(10));
        if (pick(4) == 0) {
            line += ",."[pick(2)];
            for (int d = pick(3); d > 0; --d) line += static_cast<char>('0' + pick(10));
            if (pick(6) == 0) line += '.';
        }
        if (group && pick(4) != 0) line += ')';
        if (pick(5) == 0) line += ' ';
        if (pick(6) == 0) line += '%';
    }
    if (pick(8) == 0) line += "+-*/"[pick(4)];
    if (pick(10) == 0)
        line.insert(line.begin() + pick(static_cast<int>(line.size()) + 1),
                    kOdd[pick(static_cast<int>(kOdd.size()))]);
    return line;
}

TEST_F(TypedBothWays, GeneratedLinesAgree) {
    std::mt19937 rng(8);
    int ways[3] = {};
    int long_lines = 0;
    for (int n = 0; n < 4000; ++n) {
        const std::string line = GeneratedLine(rng);
        SCOPED_TRACE(testing::Message() << "line " << n << ": \"" << line << "\"");
        ++ways[static_cast<int>(Compare(line, Dir()))];
        long_lines += TypedText(line).size() > static_cast<std::size_t>(kLineCells);
        if (HasFailure()) break;
    }
    // The lines must reach every way a line can go, or the agreement above says little.
    EXPECT_GT(ways[static_cast<int>(Way::Answered)], 400);
    EXPECT_GT(ways[static_cast<int>(Way::RefusedByEnter)], 200);
    EXPECT_GT(ways[static_cast<int>(Way::NotTakenAsTyped)], 400);
    EXPECT_GT(long_lines, 200);
}

// The command line's calculator shows no line, and draws none: the keys must still do to its
// record exactly what they do in a window, including the cursor keys, Backspace and Enter,
// which the command line itself never sends.
TEST_F(TypedBothWays, ALineNoWindowShowsTakesEveryKeyAlike) {
    FakeCalc shown;
    FakeCalc hidden;
    hidden.C.LineShown = false;
    StartUp(shown.C, Dir(), PathIn(Dir(), kVoiceFolderName));
    StartUp(hidden.C, Dir(), PathIn(Dir(), kVoiceFolderName));
    std::mt19937 rng(3);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    int captions_apart = 0;
    for (int n = 0; n < 1500; ++n) {
        const std::string line = GeneratedLine(rng);
        SCOPED_TRACE(testing::Message() << "line " << n << ": \"" << line << "\"");
        for (char ch : line) {
            // Now and then a cursor key, Insert or Delete, or Backspace, before the character.
            if (pick(8) == 0) {
                const int key = std::array{37, 39, 45, 46}[static_cast<std::size_t>(pick(4))];
                KeyDown(shown.C, key);
                KeyDown(hidden.C, key);
            } else if (pick(16) == 0) {
                KeyPress(shown.C, '\b');
                KeyPress(hidden.C, '\b');
            }
            KeyPress(shown.C, static_cast<unsigned char>(ch));
            KeyPress(hidden.C, static_cast<unsigned char>(ch));
            ASSERT_TRUE(static_cast<const State&>(shown.C) == static_cast<const State&>(hidden.C));
            captions_apart += shown.C.EqaWin != hidden.C.EqaWin;
        }
        KeyPress(shown.C, '\r');
        KeyPress(hidden.C, '\r');
        ASSERT_TRUE(static_cast<const State&>(shown.C) == static_cast<const State&>(hidden.C));
        ASSERT_EQ(shown.Io.Samples, hidden.Io.Samples);
        ASSERT_EQ(shown.Io.Beeps, hidden.Io.Beeps);
    }
    // The window's line was drawn as it was typed; the hidden one's was not.
    EXPECT_GT(captions_apart, 1000);
}

}  // namespace
}  // namespace tallimo

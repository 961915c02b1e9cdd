// The shared text helpers: which lines a text holds, what trimming keeps, and joined paths.
#include "core/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallimo {
namespace {

// Collects what LineReader yields until it returns no value; an empty line is still a value, so it
// does not end the loop. The reader must then report its end, which checks that Next and AtEnd
// agree for every text in the table below.
std::vector<std::string> LinesOf(std::string_view text) {
    std::vector<std::string> lines;
    LineReader reader(text);
    while (const auto line = reader.Next()) lines.emplace_back(*line);
    EXPECT_TRUE(reader.AtEnd());
    return lines;
}

// A line end closes a line rather than opening another, so "5\n-1\n" holds two lines, not three.
TEST(LineReader, CutsAtLfAndDropsTheCrOfItsLineEnd) {
    using Lines = std::vector<std::string>;
    struct {
        const char* Name;
        std::string Text;
        Lines Want;
    } cases[] = {
        {"nothing", "", {}},
        {"LF ends a line", "5\n-1\n", {"5", "-1"}},
        {"CR LF ends a line", "5\r\n -1 \r\n", {"5", " -1 "}},
        {"a last line without its line end counts", "5\r\n12", {"5", "12"}},
        {"a CR at the very end belongs to the line end", "5\r\n12\r", {"5", "12"}},
        {"an empty line", "\n\r\n", {"", ""}},
        {"only the CR right before LF goes", "1\r\r\n2\r3\n", {"1\r", "2\r3"}},
        {"a lone CR", "\r", {""}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Name);
        EXPECT_EQ(LinesOf(tc.Text), tc.Want);
    }
}

// AtEnd turns true as soon as "b" is handed out, before Next has returned no value, so a caller
// can recognize the last line while holding it.
TEST(LineReader, AtEndOnlyAfterTheLastLine) {
    LineReader reader("a\nb");
    EXPECT_FALSE(reader.AtEnd());
    EXPECT_EQ(reader.Next(), "a");
    EXPECT_FALSE(reader.AtEnd());
    EXPECT_EQ(reader.Next(), "b");
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.Next(), std::nullopt);
}

// Only spaces are trimmed: in "\t5\r " the final space goes, then the CR stops the trimming.
TEST(Trim, DropsBlanksOnly) {
    struct {
        std::string Text;
        std::string Trailing;  // TrimTrailingBlanks
        std::string Both;      // TrimBlanks
    } cases[] = {
        {"12   ", "12", "12"},        {" 12.50", " 12.50", "12.50"},
        {"  1 2  ", "  1 2", "1 2"},  {"Total         ", "Total", "Total"},
        {"                ", "", ""}, {"", "", ""},
        {"\t5\r ", "\t5\r", "\t5\r"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE("'" + tc.Text + "'");
        EXPECT_EQ(TrimTrailingBlanks(tc.Text), tc.Trailing);
        EXPECT_EQ(TrimBlanks(tc.Text), tc.Both);
    }
}

// A CR elsewhere stays, and empty text has no last character to look at.
TEST(WithoutCr, DropsOneCrAtTheEnd) {
    EXPECT_EQ(WithoutCr("1+2\r"), "1+2");
    EXPECT_EQ(WithoutCr("1+2\r\r"), "1+2\r");
    EXPECT_EQ(WithoutCr("\r1"), "\r1");
    EXPECT_EQ(WithoutCr(""), "");
}

// The folder is kept as given: "." is not resolved.
TEST(PathIn, JoinsWithOneSlash) {
    EXPECT_EQ(PathIn("/opt/tallimo", "tallimo10.txt"), "/opt/tallimo/tallimo10.txt");
    EXPECT_EQ(PathIn(".", "tallimowave"), "./tallimowave");
}

}  // namespace
}  // namespace tallimo

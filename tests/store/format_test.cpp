// The data file's text: the exact bytes written, every form the reader takes, its verdict on
// damaged or overlong files, and the records that must never be written.
#include "store/format.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/folder_fixture.h"

namespace tallimo {
namespace {

// The example's tape as a record.
State ExampleState() {
    State s;
    s.TaxRate = ".05";
    s.LastRow = 1;
    s.RowEqa[0] = "1+2";
    s.RowAns[0] = Cents(300);
    s.RowEqa[1] = "10/4";
    s.RowAns[1] = Cents(250);
    s.TotalAmt = Cents(550);
    return s;
}

TEST(TapeBytes, WritesTheExampleByteForByte) {
    State s = ExampleState();
    EXPECT_EQ(TapeBytes(s), kExample);
    s.LastRow = -1;  // an empty tape has exactly two lines, whatever the rows held
    EXPECT_EQ(TapeBytes(s), "5\r\n-1 \r\n");
}

TEST(TapeBytes, WritesAmountsInNumberForm) {
    struct {
        std::int64_t count;
        const char* line;
    } cases[] = {
        {0, " 0 "},
        {12 * kAmountScale, " 12 "},
        {-3 * kAmountScale, "-3 "},
        {125000, " 12.5 "},
        {2500, " 0.25 "},
        {-500, "-0.05 "},
        {12345678901, " 1234567.8901 "},
        {9999999999999999, " 999999999999.9999 "},
        {-9999999999999999, "-999999999999.9999 "},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.line);
        State s;
        s.TaxRate = ".05";
        s.LastRow = 0;
        s.RowEqa[0] = "7";
        s.RowAns[0] = Amount{tc.count};
        s.TotalAmt = Amount{tc.count};
        const std::string line = std::string(tc.line) + "\r\n";
        EXPECT_EQ(TapeBytes(s), "5\r\n 0 \r\n7\r\n" + line + line);
    }
}

TEST(TapeBytes, RefusesARecordThatWouldNotReadBack) {
    struct {
        const char* name;
        void (*spoil)(State&);
    } cases[] = {
        {"rate not a number", [](State& s) { s.TaxRate = "abc"; }},
        {"rate empty", [](State& s) { s.TaxRate = ""; }},
        {"rate beyond the reader's limit", [](State& s) { s.TaxRate = "99999999999"; }},
        {"rate whose percent overflows a float",
         [](State& s) { s.TaxRate = "3" + std::string(38, '0'); }},
        {"row count of 100", [](State& s) { s.LastRow = 100; }},
        {"row count of -2", [](State& s) { s.LastRow = -2; }},
        {"equation with a letter", [](State& s) { s.RowEqa[1] = "10/x"; }},
        {"equation of 21 characters", [](State& s) { s.RowEqa[1] = std::string(21, '1'); }},
        {"empty equation", [](State& s) { s.RowEqa[0] = ""; }},
        {"answer of 10^12", [](State& s) { s.RowAns[1] = kAmountLimit; }},
        {"total of -10^12", [](State& s) { s.TotalAmt = Amount{} - kAmountLimit; }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        State s = ExampleState();
        ASSERT_TRUE(TapeBytes(s));
        tc.spoil(s);
        EXPECT_FALSE(TapeBytes(s));
    }
}

TEST(ParseTape, ReadsTheExampleWhole) {
    const State s = ExampleState();
    LoadedTape want;
    want.TaxRate = s.TaxRate;
    want.LastRow = s.LastRow;
    want.RowEqa = s.RowEqa;
    want.RowAns = s.RowAns;
    want.TotalAmt = s.TotalAmt;
    EXPECT_EQ(ParseTape(kExample), want);
}

TEST(ParseTape, AcceptsEveryLineEnding) {
    struct {
        const char* name;
        const char* bytes;
    } cases[] = {
        {"LF alone", "5\n 1 \n1+2\n 3 \n10/4\n 2.5 \n 5.5 \n"},
        {"no final line end", "5\r\n 1 \r\n1+2\r\n 3 \r\n10/4\r\n 2.5 \r\n 5.5 "},
        {"LF alone and no final line end", "5\n 1 \n1+2\n 3 \n10/4\n 2.5 \n 5.5"},
        {"CR without its LF at the end", "5\r\n 1 \r\n1+2\r\n 3 \r\n10/4\r\n 2.5 \r\n 5.5 \r"},
        {"mixed", "5\n 1 \r\n1+2\n 3 \r\n10/4\n 2.5 \r\n 5.5 \n"},
    };
    const LoadedTape want = ParseTape(kExample);
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(ParseTape(tc.bytes), want);  // whole, so a save rewrites it in CR LF
    }
}

TEST(ParseTape, ReadsAmountsExactly) {
    struct {
        const char* line;
        std::int64_t count;
    } cases[] = {
        {" 2.5 ", 25000},
        {"2.5", 25000},
        {".5", 5000},
        {" -.5 ", -5000},
        {"0.05", 500},
        {"-0.05 ", -500},
        {"   7   ", 70000},
        {"5.", 50000},
        {"007.25", 72500},
        {"0.0001", 1},
        {"2.50000", 25000},  // zeros past the fourth decimal lose nothing
        {"-0", 0},
        {"999999999999.9999", 9999999999999999},
        {"-999999999999.9999", -9999999999999999},
        {"000000000000999999999999", 9999999999990000},
        // Exact where a double would not be.
        {"123456789012.3456", 1234567890123456},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.line);
        const LoadedTape t =
            ParseTape("5\r\n 0 \r\n9\r\n" + std::string(tc.line) + "\r\n" + tc.line + "\r\n");
        EXPECT_TRUE(t.Whole);
        ASSERT_EQ(t.LastRow, 0);
        EXPECT_EQ(t.RowAns[0], Amount{tc.count});
        EXPECT_EQ(t.TotalAmt, Amount{tc.count});
    }
}

TEST(ParseTape, ConvertsTheRateBothWaysThroughSinglePrecision) {
    struct {
        const char* line1;
        const char* rate;
        const char* written;
    } cases[] = {
        {"5", ".05", "5"},
        {"8", ".08", "8"},
        {"12.5", ".125", "12.5"},
        {"100", "1", "100"},
        {"0", "0", "0"},
        {"-5", "-0.05", "-5"},
        {"  7.5 ", ".075", "7.5"},
        {"250", "2.5", "250"},
        {"0.5", ".005", "0.5"},
        {"-0", "0", "0"},
        {"19.6", ".196", "19.6"},
        {"007", ".07", "7"},
        // Single precision holds about seven digits; the rest is rounded away on reading.
        {"5.123456789", ".05123457", "5.123457"},
        {"1234567890", "12345680", "1234568000"},
        // Rounding twice would write 91.39999; the save keeps the rate as it was read.
        {"91.4", ".914", "91.4"},
        {"0.7", ".007", "0.7"},
        // Seven digits cannot hold this rate; the save writes all the digits it needs.
        {"57333333", "573333.3", "57333332"},
        // Below the exponent form's reach every zero is written out.
        {"0.000001", ".00000001", "0.000001"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.line1);
        const LoadedTape t = ParseTape(std::string(tc.line1) + "\r\n-1 \r\n");
        EXPECT_TRUE(t.Whole);
        EXPECT_EQ(t.TaxRate, tc.rate);
        State s;
        s.TaxRate = t.TaxRate;
        s.LastRow = -1;
        EXPECT_EQ(TapeBytes(s), std::string(tc.written) + "\r\n-1 \r\n");
    }
}

// Anything the tape would not write back makes the verdict "not whole", so that the first save
// keeps the file aside; then the total is the sum of the rows that were kept.
TEST(ParseTape, ContentBeyondTheTapeIsNotWhole) {
    struct {
        const char* name;
        std::string bytes;
        int last_row;
        std::int64_t total_cents;
    } cases[] = {
        {"a line after the total", std::string(kExample) + "note\r\n", 1, 550},
        {"an empty line after the total", std::string(kExample) + "\r\n", 1, 550},
        {"rows after a count of -1", "5\r\n-1 \r\n1+2\r\n 3 \r\n 3 \r\n", -1, 0},
        {"a stored total that disagrees, then more", "5\r\n 0 \r\n7\r\n 7 \r\n 99 \r\nx", 0, 700},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const LoadedTape t = ParseTape(tc.bytes);
        EXPECT_FALSE(t.Whole);
        EXPECT_EQ(t.LastRow, tc.last_row);
        EXPECT_EQ(t.TotalAmt, Cents(tc.total_cents));
    }
    EXPECT_TRUE(ParseTape("5\r\n-1 \r\n").Whole);
    EXPECT_TRUE(ParseTape("5\r\n-1 ").Whole);
}

TEST(ParseTape, AFileLongerThanTheLoaderReadsIsNeverWhole) {
    // The example with a stored total of 99, its line padded with blanks to the file size.
    const auto padded = [](std::size_t size) {
        const std::string rows = "5\r\n 1 \r\n1+2\r\n 3 \r\n10/4\r\n 2.5 \r\n 99";
        return rows + std::string(size - rows.size() - 2, ' ') + "\r\n";
    };
    const LoadedTape at_bound = ParseTape(padded(kMaxTapeBytes));
    EXPECT_TRUE(at_bound.Whole);
    EXPECT_EQ(at_bound.TotalAmt, Cents(9900));

    const LoadedTape beyond = ParseTape(padded(kMaxTapeBytes + 1));
    EXPECT_FALSE(beyond.Whole);
    EXPECT_EQ(beyond.LastRow, 1);
    EXPECT_EQ(beyond.TotalAmt, Cents(550));
}

TEST(ParseTape, DropsRowsWhoseSumWouldLeaveTheRange) {
    // No total line, so the total must come from the rows; the second would pass 10^12.
    const LoadedTape t =
        ParseTape("5\r\n 2 \r\n1\r\n 999999999999 \r\n2\r\n 999999999999 \r\n3\r\n-5 \r\n");
    EXPECT_FALSE(t.Whole);
    EXPECT_EQ(t.LastRow, 0);
    EXPECT_EQ(t.TotalAmt, Cents(99999999999900));
    EXPECT_EQ(t.RowEqa[1], "");  // nothing of a dropped row remains
    EXPECT_EQ(t.RowAns[1], Amount{});
}

}  // namespace
}  // namespace tallimo

// The saved tape printed as a paper-tape listing and exported as CSV.
#include "listing/listing.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tallimo {
namespace {

Amount Cents(std::int64_t cents) { return Amount{cents * 100}; }

TapeView Tape(std::vector<TapeView::Row> rows, std::string rate = "5") {
    TapeView t;
    t.Rows = std::move(rows);
    for (const auto& r : t.Rows) t.Total = t.Total + r.Ans;
    t.RatePercent = std::move(rate);
    return t;
}

TEST(TapeListing, AlignsAnswersAsTheWindowDoes) {
    struct {
        const char* Name;
        TapeView Tape;
        std::string Want;
    } cases[] = {
        {"empty tape", Tape({}),
         "                      ----------------\n"
         " Total                            0   \n"
         " Tax rate 5 %\n"},
        {"whole and fractional answers share the point's column",
         Tape({{"1+2", Cents(300)}, {"10/4", Cents(250)}}, "12.5"),
         " 1+2                              3   \n"
         " 10/4                             2.50\n"
         "                      ----------------\n"
         " Total                            5.50\n"
         " Tax rate 12.5 %\n"},
        {"negative and large amounts",
         Tape({{"-5*3", Cents(-1500)},
               {"999999999999.99", Cents(99999999999999)},
               {"0-0.004", Cents(0)}}),
         " -5*3                           -15   \n"
         " 999999999999.99       999999999999.99\n"
         " 0-0.004                          0   \n"
         "                      ----------------\n"
         " Total                 999999999984.99\n"
         " Tax rate 5 %\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        EXPECT_EQ(TapeListing(k.Tape), k.Want);
    }
}

TEST(TapeListing, FullTapeHasEveryRowOnItsOwnLine) {
    std::vector<TapeView::Row> rows;
    for (int i = 1; i <= 100; ++i) rows.push_back({std::to_string(i) + "*1.01", Cents(i * 101)});
    const std::string text = TapeListing(Tape(rows));
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 103u);
    EXPECT_EQ(lines[0], " 1*1.01                           1.01");
    EXPECT_EQ(lines[99], " 100*1.01                       101   ");
    EXPECT_EQ(lines[101], " Total                         5100.50");
    for (int i = 0; i < 100; ++i) EXPECT_EQ(lines[i].size(), 38u) << lines[i];
}

TEST(TapeCsv, WritesRowsWithRunningTotals) {
    struct {
        const char* Name;
        TapeView Tape;
        std::string Want;
    } cases[] = {
        {"empty tape", Tape({}), "row,equation,answer,running total\r\n"},
        {"running total follows the rows",
         Tape({{"1+2", Cents(300)}, {" 10/4 ", Cents(250)}, {"-7", Cents(-700)}}),
         "row,equation,answer,running total\r\n"
         "1,\"1+2\",3.00,3.00\r\n"
         "2,\" 10/4 \",2.50,5.50\r\n"
         "3,\"-7\",-7.00,-1.50\r\n"},
        {"large and small amounts, no grouping",
         Tape({{"999999999999.99", Cents(99999999999999)}, {"-0.05", Cents(-5)}}),
         "row,equation,answer,running total\r\n"
         "1,\"999999999999.99\",999999999999.99,999999999999.99\r\n"
         "2,\"-0.05\",-0.05,999999999999.94\r\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        EXPECT_EQ(TapeCsv(k.Tape), k.Want);
    }
}

TEST(TapeCsv, FullTapeEndsOnTheTotal) {
    std::vector<TapeView::Row> rows;
    for (int i = 1; i <= 100; ++i) rows.push_back({std::to_string(i), Cents(i * 100)});
    const std::string csv = TapeCsv(Tape(rows));
    EXPECT_NE(csv.find("\r\n1,\"1\",1.00,1.00\r\n"), std::string::npos);
    const std::string last = "100,\"100\",100.00,5050.00\r\n";
    ASSERT_GE(csv.size(), last.size());
    EXPECT_EQ(csv.substr(csv.size() - last.size()), last);
}

}  // namespace
}  // namespace tallimo

// Amounts as people copy them, read in a locale with a decimal point and in one with a decimal
// comma; equations kept as they are; everything else refused.
#include "paste/amounts.h"

#include <gtest/gtest.h>

namespace tallimo {
namespace {

struct Case {
    const char* Pasted;
    const char* WithPoint;  // read where the decimal separator is "." (nullptr: refused)
    const char* WithComma;  // and where it is ","
};

TEST(ReadPastedLine, AmountsInBothLocales) {
    const Case cases[] = {
        {"12.99", "12.99", "12.99"},
        {"1,234.50", "1234.50", "1234.50"},
        {"1.234,50", "1234.50", "1234.50"},
        {"1 234,50", "1234.50", "1234.50"},
        {"1\xC2\xA0"
         "234,50",
         "1234.50", "1234.50"},  // a no-break space groups
        {"1'234.50", "1234.50", "1234.50"},
        {"1,234,567", "1234567", "1234567"},
        {"1.234.567,8", "1234567.8", "1234567.8"},
        // One separator before three digits could be either: the locale decides.
        {"1,234", "1234", "1.234"},
        {"1.234", "1.234", "1234"},
        {"12,99", "12.99", "12.99"},
        {"0,5", "0.5", "0.5"},
        {".75", "0.75", "0.75"},
        {"\xE2\x82\xAC 12,99", "12.99", "12.99"},  // € before
        {"12,99 \xE2\x82\xAC", "12.99", "12.99"},  // € after
        {"$1,234.50", "1234.50", "1234.50"},
        {"US$ 20", "20", "20"},
        {"\xC2\xA3"
         "3.50",
         "3.50", "3.50"},  // £
        {"EUR 1.234,50", "1234.50", "1234.50"},
        {"1234.50 USD", "1234.50", "1234.50"},
        {"-3.20", "-3.20", "-3.20"},
        {"3.20-", "-3.20", "-3.20"},
        {"-\xE2\x82\xAC 3.20", "-3.20", "-3.20"},
        {"\xE2\x82\xAC -3.20", "-3.20", "-3.20"},
        {"\xE2\x88\x92"
         "7",
         "-7", "-7"},  // the minus sign U+2212
        {"  \t 42 \t", "42", "42"},
        {"12.50\tmilk\t2027-01-02", "12.50", "12.50"},  // a spreadsheet row's first number
        {"\t\t8", "8", "8"},
        // Equations of the line's own characters are typed as they are.
        {"12+3", "12+3", "12+3"},
        {"(2+3)*4", "(2+3)*4", "(2+3)*4"},
        {"200*5%", "200*5%", "200*5%"},
        {"2-3", "2-3", "2-3"},
        // Not amounts by their groups, but of the line's characters: typed as they are, for
        // the calculator to accept or refuse.
        {"12,34,5", "12,34,5", "12,34,5"},
        {"1,2345.00", "1,2345.00", "1,2345.00"},
        {"--5", "--5", "--5"},
        // Not amounts, not equations.
        {"milk", nullptr, nullptr},
        {"12.99 milk", nullptr, nullptr},
        {"EUR", nullptr, nullptr},
        {"$5 $", nullptr, nullptr},
        {"--$5", nullptr, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Pasted);
        for (const auto& [decimal, want] : {std::pair{'.', k.WithPoint}, {',', k.WithComma}}) {
            const PastedLine got = ReadPastedLine(k.Pasted, decimal);
            if (want) {
                EXPECT_EQ(got.Line, want) << "decimal " << decimal;
                EXPECT_EQ(got.Problem, Refusal::None);
            } else {
                EXPECT_EQ(got.Line, "") << "decimal " << decimal;
                EXPECT_EQ(got.Problem, Refusal::NotAnAmount);
            }
        }
    }
}

TEST(PastedLines, AnyLineEndAndNoBlankLines) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(PastedLines("1\n2\r\n3\r4"), (V{"1", "2", "3", "4"}));
    EXPECT_EQ(PastedLines("1\n\n  \n2\n"), (V{"1", "2"}));
    EXPECT_EQ(PastedLines(""), V{});
    EXPECT_EQ(PastedLines("\r\n"), V{});
}

}  // namespace
}  // namespace tallimo

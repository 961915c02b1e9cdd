// Reading amounts as people copy them: the sign, the currency and the separators around the
// digits, and the one separator that is the decimal point.
#include "paste/amounts.h"

#include <optional>

#include "core/alphabet.h"

namespace tallimo {

namespace {

// Blanks as text uses them inside and around numbers: space, tab, no-break space (U+00A0),
// narrow no-break space (U+202F) and thin space (U+2009). The length of the one at text's
// start, or 0.
std::size_t BlankAt(std::string_view s) {
    if (s.empty()) return 0;
    if (s[0] == ' ' || s[0] == '\t') return 1;
    if (s.starts_with("\xC2\xA0")) return 2;
    if (s.starts_with("\xE2\x80\xAF") || s.starts_with("\xE2\x80\x89")) return 3;
    return 0;
}

std::string_view TrimmedBlanks(std::string_view s) {
    for (std::size_t n; (n = BlankAt(s)) > 0;) s.remove_prefix(n);
    while (!s.empty()) {
        std::size_t n = 0;
        for (std::size_t len : {1, 2, 3}) {
            if (s.size() >= len && BlankAt(s.substr(s.size() - len)) == len) n = len;
        }
        if (n == 0) break;
        s.remove_suffix(n);
    }
    return s;
}

bool IsLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// The length of a currency mark at s's start: a sign ("$", "€", "£", "¥", "₹", ... with up to
// two letters before it, as "US$") or a code of three letters ("EUR"); 0 for none.
std::size_t CurrencyAt(std::string_view s) {
    std::size_t letters = 0;
    while (letters < s.size() && IsLetter(s[letters])) ++letters;
    if (letters == 3 && (s.size() == 3 || !IsLetter(s[3]))) return 3;
    if (letters > 2) return 0;
    const std::string_view rest = s.substr(letters);
    if (rest.starts_with("$")) return letters + 1;
    const auto byte = [&](std::size_t i) {
        return i < rest.size() ? static_cast<unsigned char>(rest[i]) : 0u;
    };
    // U+00A2 to U+00A5: cent, pound, currency sign, yen.
    if (byte(0) == 0xC2 && byte(1) >= 0xA2 && byte(1) <= 0xA5) return letters + 2;
    // U+20A0 to U+20CF: the currency signs (euro, rupee, won, ...).
    if (byte(0) == 0xE2 && ((byte(1) == 0x82 && byte(2) >= 0xA0 && byte(2) <= 0xBF) ||
                            (byte(1) == 0x83 && byte(2) >= 0x80 && byte(2) <= 0x8F)))
        return letters + 3;
    return 0;
}

// The length of a minus at s's start: "-" or the minus sign U+2212; 0 for none.
std::size_t MinusAt(std::string_view s) {
    if (s.starts_with("-")) return 1;
    if (s.starts_with("\xE2\x88\x92")) return 3;
    return 0;
}

// Takes a currency mark, a minus and blanks off both ends of s, in any order; true when a
// minus was there. More than one minus, or more than one currency mark, is no amount.
std::optional<bool> StripSignAndCurrency(std::string_view& s) {
    int minus = 0, currency = 0;
    bool again = true;
    while (again) {
        again = false;
        s = TrimmedBlanks(s);
        if (std::size_t n = MinusAt(s)) {
            s.remove_prefix(n), ++minus, again = true;
        } else if (s.starts_with("+")) {
            s.remove_prefix(1), again = true;
        } else if (std::size_t c = CurrencyAt(s)) {
            s.remove_prefix(c), ++currency, again = true;
        }
        if (!s.empty() && s.back() == '-') {
            s.remove_suffix(1), ++minus, again = true;
        } else if (s.size() >= 3 && s.ends_with("\xE2\x88\x92")) {
            s.remove_suffix(3), ++minus, again = true;
        } else {
            for (std::size_t len = 1; len <= 5 && len <= s.size(); ++len) {
                if (CurrencyAt(s.substr(s.size() - len)) == len) {
                    s.remove_suffix(len), ++currency, again = true;
                    break;
                }
            }
        }
    }
    if (minus > 1 || currency > 1) return std::nullopt;
    return minus == 1;
}

// The digits of an amount and its separators, written with "." as the decimal point and no
// thousands separators; nothing when the groups are not those of thousands.
std::optional<std::string> PlainNumber(std::string_view s, char decimal) {
    // The digits, and the separators between them in order, each with its place.
    std::string digits;
    struct Mark {
        char Ch;         // ".", "," or "'" / blank (both only ever group)
        std::size_t At;  // digits before it
    };
    std::vector<Mark> marks;
    for (std::size_t i = 0; i < s.size();) {
        if (IsDigit(s[i])) {
            digits += s[i++];
        } else if (s[i] == '.' || s[i] == ',' || s[i] == '\'') {
            marks.push_back({s[i] == '\'' ? ' ' : s[i], digits.size()}), ++i;
        } else if (std::size_t n = BlankAt(s.substr(i))) {
            marks.push_back({' ', digits.size()}), i += n;
        } else {
            return std::nullopt;
        }
    }
    if (digits.empty()) return std::nullopt;
    // The decimal point: the last "." or "," when the other kind stands before it, or when
    // it is the only separator of its kind and cannot be a thousands separator; a lone one
    // that could be either ("1,234") is what the locale says.
    std::optional<std::size_t> point;
    if (!marks.empty()) {
        const Mark& last = marks.back();
        if (last.Ch != ' ') {
            int same = 0;
            bool other = false;
            for (const Mark& m : marks) {
                if (m.Ch == last.Ch) ++same;
                if (m.Ch != last.Ch) other = true;
            }
            const std::size_t after = digits.size() - last.At;
            if (same == 1 && (other || after != 3 || last.Ch == decimal)) point = marks.size() - 1;
        }
    }
    // Every other separator groups thousands: one kind of them, 1 to 3 digits before the
    // first, 3 between them and after the last (up to the point).
    const std::size_t whole = point ? marks[*point].At : digits.size();
    std::optional<char> grouping;
    std::size_t prev = 0;
    bool first = true;
    for (std::size_t k = 0; k < marks.size(); ++k) {
        if (point && k == *point) continue;
        const Mark& m = marks[k];
        if ((grouping && *grouping != m.Ch) || m.At > whole) return std::nullopt;
        grouping = m.Ch;
        const std::size_t group = m.At - prev;
        if (first ? (group < 1 || group > 3) : group != 3) return std::nullopt;
        first = false;
        prev = m.At;
    }
    if (grouping && whole - prev != 3) return std::nullopt;
    if (point && marks[*point].At == digits.size()) return std::nullopt;  // "12." is no amount
    std::string plain = digits.substr(0, whole);
    if (plain.empty()) plain = "0";
    if (point) plain += "." + digits.substr(whole);
    return plain;
}

// A line of the calculator's own characters, as a key would type them.
bool IsEquation(std::string_view s) {
    bool digit = false;
    for (char ch : s) {
        if (!IsLineChar(ch) && ch != ',' && ch != '%') return false;
        digit = digit || IsDigit(ch);
    }
    return digit;
}

}  // namespace

PastedLine ReadPastedLine(std::string_view text, char decimal) {
    // The first field of a spreadsheet row that holds something.
    std::string_view field = TrimmedBlanks(text);
    while (!field.empty()) {
        const std::size_t tab = field.find('\t');
        const std::string_view head = TrimmedBlanks(field.substr(0, tab));
        if (!head.empty() || tab == std::string_view::npos) {
            field = head;
            break;
        }
        field = TrimmedBlanks(field.substr(tab + 1));
    }
    std::string_view number = field;
    if (const std::optional<bool> minus = StripSignAndCurrency(number)) {
        if (const std::optional<std::string> plain = PlainNumber(number, decimal))
            return {(*minus ? "-" : "") + *plain};
    }
    if (IsEquation(field)) return {std::string(field)};
    return {"", Refusal::NotAnAmount};
}

std::vector<std::string_view> PastedLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        if (!TrimmedBlanks(line).empty()) lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + (text.substr(end).starts_with("\r\n") ? 2 : 1));
    }
    return lines;
}

}  // namespace tallimo

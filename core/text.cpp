// The shared text helpers: trimming blanks, cutting lines, joining a folder and a name.
#include "core/text.h"

namespace tallimo {

// Only ' ' counts as a blank here, so a tab or CR stays. The result is a view into the caller's
// characters and must not outlive them.
std::string_view TrimTrailingBlanks(std::string_view text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::string_view TrimBlanks(std::string_view text) {
    text = TrimTrailingBlanks(text);
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view WithoutCr(std::string_view line) {
    // Takes off one CR at most: "12\r\r" gives "12\r".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::optional<std::string_view> LineReader::Next() {
    // An empty rest ends the reading, so "a\n" gives one line, while "a\n\nb" gives "a", "" and
    // "b".
    if (rest_.empty()) return std::nullopt;
    const std::size_t lf = rest_.find('\n');
    const std::string_view line = rest_.substr(0, lf);
    // Without an LF the rest must be emptied here: npos + 1 wraps to 0 and would hand out the same
    // line forever.
    rest_ = lf == std::string_view::npos ? std::string_view{} : rest_.substr(lf + 1);
    return WithoutCr(line);
}

std::optional<std::string> NoteText(std::string_view text) {
    std::string note;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The length of the character from its first byte; overlong forms and surrogates are
        // no UTF-8.
        const std::size_t len = lead < 0x80                   ? 1
                                : lead >= 0xC2 && lead < 0xE0 ? 2
                                : lead >= 0xE0 && lead < 0xF0 ? 3
                                : lead >= 0xF0 && lead < 0xF5 ? 4
                                                              : 0;
        // Checked before the loop below, which reads up to text[i + len - 1].
        if (len == 0 || i + len > text.size()) return std::nullopt;
        for (std::size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return std::nullopt;
        }
        const auto second = len > 1 ? static_cast<unsigned char>(text[i + 1]) : 0u;
        // After E0 or F0 a low second byte is an overlong form, ED A0 starts the surrogates, and
        // F4 90 lies past U+10FFFF.
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
            (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
            return std::nullopt;
        // C0 controls, DEL and the C1 controls (U+0080..U+009F) stand as blanks.
        const bool control = lead < 0x20 || lead == 0x7F || (lead == 0xC2 && second < 0xA0);
        if (control) {
            note += ' ';
        } else {
            note.append(text.substr(i, len));
        }
        i += len;
    }
    // Trimming follows the replacement, so tabs and line ends at either end go too, and none of
    // them count towards the limit.
    const std::string_view trimmed = TrimBlanks(note);
    int kept = 0;
    // Counts characters by skipping continuation bytes: C3 A9 adds 1.
    for (unsigned char ch : trimmed) kept += (ch & 0xC0) != 0x80;
    if (kept > kNoteChars) return std::nullopt;
    return std::string(trimmed);
}

// The slash is added whatever folder holds, so an empty folder gives "/name".
std::string PathIn(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder).append(1, '/').append(name);
    return path;
}

}  // namespace tallimo

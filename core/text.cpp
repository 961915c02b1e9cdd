// The shared text helpers: trimming blanks, cutting lines, joining a folder and a name.
#include "core/text.h"

namespace tallimo {

std::string_view TrimTrailingBlanks(std::string_view text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::string_view TrimBlanks(std::string_view text) {
    text = TrimTrailingBlanks(text);
    const std::size_t first = text.find_first_not_of(' ');
    // Blank or empty text has no first non-blank, and substr(npos) would throw.
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view WithoutCr(std::string_view line) {
    // back() needs a non-empty line; only one CR goes, so "a\r\r" keeps its first.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::optional<std::string_view> LineReader::Next() {
    if (rest_.empty()) return std::nullopt;
    const std::size_t lf = rest_.find('\n');
    // Without an LF, lf is npos and substr takes all that remains.
    const std::string_view line = rest_.substr(0, lf);
    // Here npos + 1 would wrap to 0 and repeat the last line forever. "a\n" leaves nothing, so no
    // empty line follows it.
    rest_ = lf == std::string_view::npos ? std::string_view{} : rest_.substr(lf + 1);
    return WithoutCr(line);
}

std::string PathIn(std::string_view folder, std::string_view name) {
    std::string path;
    // The 1 is for the slash.
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder).append(1, '/').append(name);
    return path;
}

}  // namespace tallimo

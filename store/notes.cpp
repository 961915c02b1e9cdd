// The notes file's text: its lines matched to the rows of a tape, and the record's notes
// written as such lines.
#include "store/notes.h"

#include "core/alphabet.h"
#include "core/text.h"

namespace tallimo {

namespace {

constexpr const char* kLineEnd = "\r\n";

// A row number as the writer writes it: 1..100 in digits, without a leading zero. The row's
// index (from 0), or no value.
std::optional<int> RowOfNumber(std::string_view text) {
    if (text.empty() || text.size() > 3 || text.front() == '0') return std::nullopt;
    int number = 0;
    for (char ch : text) {
        if (!IsDigit(ch)) return std::nullopt;
        number = number * 10 + (ch - '0');
    }
    if (number > kTapeRows) return std::nullopt;
    return number - 1;
}

// One line after the first: the note it gives the rows, into notes. False when the line
// holds anything that the notes then lack.
bool ReadNoteLine(std::string_view line, int last_row,
                  const std::array<std::string, kTapeRows>& eqa,
                  std::array<std::string, kTapeRows>& notes) {
    const std::size_t first_tab = line.find('\t');
    if (first_tab == std::string_view::npos) return false;
    const std::size_t second_tab = line.find('\t', first_tab + 1);
    if (second_tab == std::string_view::npos) return false;
    const auto row = RowOfNumber(line.substr(0, first_tab));
    // A note of another tape, or of this one before its rows changed, is not this row's.
    if (!row || *row > last_row) return false;
    if (line.substr(first_tab + 1, second_tab - first_tab - 1) != eqa[*row]) return false;
    if (!notes[*row].empty()) return false;  // the first note of a row stays
    const std::string_view written = line.substr(second_tab + 1);
    const auto note = NoteText(written);
    if (!note || note->empty()) return false;
    notes[*row] = *note;
    return *note == written;
}

}  // namespace

LoadedNotes ParseNotes(std::string_view bytes, int last_row,
                       const std::array<std::string, kTapeRows>& eqa) {
    LoadedNotes n;
    if (bytes.empty()) return n;
    if (bytes.size() > kMaxNotesBytes) {
        // Only whole lines of what the loader looks at.
        n.Whole = false;
        bytes = bytes.substr(0, kMaxNotesBytes);
        bytes = bytes.substr(0, bytes.rfind('\n') + 1);
    } else if (bytes.back() != '\n') {
        n.Whole = false;  // cut short: its last note may be too
    }
    LineReader lines(bytes);
    if (lines.Next() != std::string_view(kNotesHeader)) {
        n.Whole = false;
        return n;
    }
    while (const auto line = lines.Next()) {
        if (!ReadNoteLine(*line, last_row, eqa, n.RowNote)) n.Whole = false;
    }
    return n;
}

LoadedNotes ParseNotes(std::string_view bytes, const LoadedTape& tape) {
    return ParseNotes(bytes, tape.LastRow, tape.RowEqa);
}

std::optional<std::string> NotesBytes(const State& s) {
    const int last_row = std::min<int>(s.LastRow, kLastTapeRow);
    std::string text;
    for (int i = 0; i <= last_row; ++i) {
        if (s.RowNote[i].empty()) continue;
        text += std::to_string(i + 1) + '\t' + s.RowEqa[i] + '\t' + s.RowNote[i] + kLineEnd;
    }
    if (text.empty()) return text;
    text = kNotesHeader + (kLineEnd + text);
    // What would not read back as the same notes on the same rows is never written.
    const LoadedNotes back = ParseNotes(text, last_row, s.RowEqa);
    if (!back.Whole) return std::nullopt;
    for (int i = 0; i <= last_row; ++i) {
        if (back.RowNote[i] != s.RowNote[i]) return std::nullopt;
    }
    return text;
}

}  // namespace tallimo

// Small text helpers that the data file, the command line, the window and the tests share:
// lines of a text, blanks around a caption, and a file's path in its folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tallimo {

// The text without the blanks at its end: "12   " gives "12".
std::string_view TrimTrailingBlanks(std::string_view text);

// The text without the blanks at either end.
std::string_view TrimBlanks(std::string_view text);

// A line without the CR that a CR LF line end leaves at its end.
std::string_view WithoutCr(std::string_view line);

// Hands out the lines of a text one by one. LF ends a line; a CR right before it, or at the
// very end of the text, belongs to the line end. A last line without its line end counts.
class LineReader {
  public:
    explicit LineReader(std::string_view text) : rest_(text) {}
    // The next line, or no value after the last one.
    std::optional<std::string_view> Next();
    bool AtEnd() const { return rest_.empty(); }

  private:
    std::string_view rest_;
};

// The most characters a row's note holds.
inline constexpr int kNoteChars = 60;

// A note as the tape keeps it: UTF-8 of at most kNoteChars characters on one line, control
// characters (tabs, line ends) turned into blanks and the blanks around it taken off. No value
// for text that is not UTF-8 or is longer.
std::optional<std::string> NoteText(std::string_view text);

// The path of the file or folder called name in folder: "folder/name".
std::string PathIn(std::string_view folder, std::string_view name);

}  // namespace tallimo

// The notes file's text: the user's notes on the tape's rows, read for the rows of a tape with
// a verdict, and written back. Pure; the file system is someone else's.
//
// The file, "tallimo10.notes.txt" beside the data file, is UTF-8 text whose every line ends
// in CR LF. Its first line names the format, "tallimo notes 1". Then comes one line for each
// stored row that has a note, in the order of the rows: the row's number as the listing counts
// it (1 for the first row), a tab, the row's equation exactly as the data file holds it (blanks
// at its ends included), a tab, and the note as the tape keeps it (NoteText: one line, no tab,
// no blanks at its ends, at most kNoteChars characters):
//
//     tallimo notes 1
//     1<TAB>1+2<TAB>milk
//     3<TAB> 12 * 3 <TAB>bread, three loaves
//
// The equation ties each note to its row: a notes file that belongs to another tape, or to an
// older state of this one (the data file replaced from outside), gives no note to a row whose
// equation differs. A tape without notes has no notes file; the data file is the same with or
// without one.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/state.h"
#include "store/format.h"

namespace tallimo {

// The first line of every notes file.
inline constexpr const char* kNotesHeader = "tallimo notes 1";

// The loader looks at no more of a notes file than of a data file. A hundred notes of sixty
// characters of four bytes each take under 30 kB.
inline constexpr std::size_t kMaxNotesBytes = kMaxTapeBytes;

// What a notes file gives the rows of one tape.
struct LoadedNotes {
    std::array<std::string, kTapeRows> RowNote;  // empty for a row without a note
    // False when the file holds anything that RowNote lacks, so that replacing it would lose
    // something: a first line that is not kNotesHeader (a foreign file: then no notes at all),
    // a line that does not read (no two tabs, a row number that is not one of 1..100 as
    // written, a note that is empty, not UTF-8 or too long), a note for a row the tape does not
    // hold or whose equation differs, a second note for a row, a note not as the tape keeps
    // it (it loads as NoteText makes it), a last line without its line end, or more than
    // kMaxNotesBytes. An empty file holds nothing and is whole.
    bool Whole = true;

    friend bool operator==(const LoadedNotes&, const LoadedNotes&) = default;
};

// The notes of the file's bytes for the rows 0..last_row of eqa. LF ends a line, with or
// without a CR before it. Every line that reads and fits its row gives its note, whatever the
// others hold.
LoadedNotes ParseNotes(std::string_view bytes, int last_row,
                       const std::array<std::string, kTapeRows>& eqa);
LoadedNotes ParseNotes(std::string_view bytes, const LoadedTape& tape);

// The whole notes file for the notes of the record's stored rows, every line ending in CR LF;
// the empty text when no stored row has a note (then no notes file is kept). No value when a
// note or an equation would not read back as the same note on the same row (a note that
// NoteText would change, an equation with a tab or a line end): then nothing may be written.
std::optional<std::string> NotesBytes(const State& s);

}  // namespace tallimo

// The notes file's text: the record's notes written as lines tied to their rows' equations,
// read back as the same notes, and every line that does not fit its row left out with the
// verdict that the file does not read whole.
#include "store/notes.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text.h"

namespace tallimo {
namespace {

// The rows 1+2, " 12 * 3 " and 0 (an empty row).
State Tape() {
    State s;
    s.LastRow = 2;
    s.RowEqa[0] = "1+2";
    s.RowEqa[1] = " 12 * 3 ";
    s.RowEqa[2] = "0";
    return s;
}

TEST(NotesBytes, WritesOneLineForEachNotedRowAfterTheFormatsName) {
    State s = Tape();
    EXPECT_EQ(NotesBytes(s), "");  // no notes: no file
    s.RowNote[0] = "milk";
    s.RowNote[2] = "\xe2\x82\xac 5, \"cash\"";
    EXPECT_EQ(NotesBytes(s),
              "tallimo notes 1\r\n1\t1+2\tmilk\r\n3\t0\t\xe2\x82\xac 5, \"cash\"\r\n");
    s.RowNote[1] = "blanks stay in the equation";
    EXPECT_EQ(NotesBytes(s),
              "tallimo notes 1\r\n1\t1+2\tmilk\r\n2\t 12 * 3 \tblanks stay in the "
              "equation\r\n3\t0\t\xe2\x82\xac 5, \"cash\"\r\n");
    // A row past the tape has no note to write, and an empty tape none at all.
    s.RowNote[3] = "past the tape";
    s.LastRow = -1;
    EXPECT_EQ(NotesBytes(s), "");
}

// A record whose notes would not read back as the same notes on the same rows writes nothing.
TEST(NotesBytes, RefusesNotesThatWouldNotReadBack) {
    struct {
        const char* name;
        std::string note;
        std::string eqa;
    } cases[] = {
        {"a tab in the note", "mi\tlk", "1+2"},
        {"a line end in the note", "mi\r\nlk", "1+2"},
        {"a blank at the note's end", "milk ", "1+2"},
        {"61 characters", std::string(61, 'm'), "1+2"},
        {"not UTF-8", "mi\xffk", "1+2"},
        {"a tab in the equation", "milk", "1\t2"},
        {"a line end in the equation", "milk", "1\n2"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        State s = Tape();
        s.RowEqa[0] = tc.eqa;
        s.RowNote[0] = tc.note;
        EXPECT_EQ(NotesBytes(s), std::nullopt);
    }
}

// What NotesBytes writes reads back whole as the same notes, and writes the same bytes again:
// notes of every length and script, on every row of a full tape.
TEST(ParseNotes, ReadsBackWhatIsWrittenByteForByte) {
    State s;
    s.LastRow = kLastTapeRow;
    std::string sixty;
    for (int i = 0; i < kNoteChars; ++i) sixty += i % 2 ? "\xf0\x9f\x8d\x9e" : "\xc3\xa9";
    for (int i = 0; i < kTapeRows; ++i) {
        s.RowEqa[i] = std::to_string(i) + "+1";
        if (i % 3 != 1) s.RowNote[i] = i % 2 ? sixty : "row " + std::to_string(i) + ", \"ok\"";
    }
    const auto bytes = NotesBytes(s);
    ASSERT_TRUE(bytes.has_value());
    const LoadedNotes back = ParseNotes(*bytes, s.LastRow, s.RowEqa);
    EXPECT_TRUE(back.Whole);
    EXPECT_EQ(back.RowNote, s.RowNote);
    State again = s;
    again.RowNote = back.RowNote;
    EXPECT_EQ(NotesBytes(again), bytes);
    EXPECT_LT(bytes->size(), kMaxNotesBytes);
}

// Each line is read for itself: one that reads and fits its row gives its note, whatever the
// others hold; anything else is left out and the file does not read whole.
TEST(ParseNotes, LeavesOutWhatDoesNotFitItsRow) {
    const State s = Tape();
    const std::string head = "tallimo notes 1\r\n";
    struct {
        const char* name;
        std::string bytes;
        const char* note0;
        const char* note1;
        bool whole;
    } cases[] = {
        {"an empty file", "", "", "", true},
        {"only the first line", head, "", "", true},
        {"LF line ends", "tallimo notes 1\n1\t1+2\tmilk\n2\t 12 * 3 \teggs\n", "milk", "eggs",
         true},
        {"lines out of order", head + "2\t 12 * 3 \teggs\r\n1\t1+2\tmilk\r\n", "milk", "eggs",
         true},
        {"another format's first line", "tallimo notes 2\r\n1\t1+2\tmilk\r\n", "", "", false},
        {"a first line with a blank after it", "tallimo notes 1 \r\n1\t1+2\tmilk\r\n", "", "",
         false},
        {"no tab", head + "1 1+2 milk\r\n", "", "", false},
        {"one tab", head + "1\t1+2 milk\r\n", "", "", false},
        {"an equation that differs", head + "1\t1+3\tmilk\r\n", "", "", false},
        {"an equation without its blanks", head + "2\t12 * 3\teggs\r\n", "", "", false},
        {"a row past the tape", head + "4\t7\tseven\r\n1\t1+2\tmilk\r\n", "milk", "", false},
        {"row 0", head + "0\t1+2\tmilk\r\n", "", "", false},
        {"a leading zero", head + "01\t1+2\tmilk\r\n", "", "", false},
        {"a plus sign", head + "+1\t1+2\tmilk\r\n", "", "", false},
        {"row 101", head + "101\t1+2\tmilk\r\n", "", "", false},
        {"no row", head + "\t1+2\tmilk\r\n", "", "", false},
        {"two notes for a row: the first stays", head + "1\t1+2\tmilk\r\n1\t1+2\teggs\r\n", "milk",
         "", false},
        {"an empty note", head + "1\t1+2\t\r\n", "", "", false},
        {"a note of blanks", head + "1\t1+2\t   \r\n", "", "", false},
        {"61 characters", head + "1\t1+2\t" + std::string(61, 'm') + "\r\n", "", "", false},
        {"60 characters", head + "1\t1+2\t" + std::string(60, 'm') + "\r\n",
         "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm", "", true},
        {"not UTF-8", head + "1\t1+2\t\xc3\x28\r\n2\t 12 * 3 \teggs\r\n", "", "eggs", false},
        {"blanks around the note: loaded as the tape keeps it", head + "1\t1+2\t milk \r\n", "milk",
         "", false},
        {"a tab in the note: a blank", head + "1\t1+2\tmi\tlk\r\n", "mi lk", "", false},
        {"an empty line", head + "1\t1+2\tmilk\r\n\r\n", "milk", "", false},
        {"no line end after the last note", head + "1\t1+2\tmilk\r\n2\t 12 * 3 \teg", "milk", "eg",
         false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const LoadedNotes n = ParseNotes(tc.bytes, s.LastRow, s.RowEqa);
        EXPECT_EQ(n.RowNote[0], tc.note0);
        EXPECT_EQ(n.RowNote[1], tc.note1);
        EXPECT_EQ(n.RowNote[2], "");
        EXPECT_EQ(n.Whole, tc.whole);
    }
}

// A file longer than the loader reads never reads whole; the whole lines within the bound
// give their notes, and the line the bound cuts gives none.
TEST(ParseNotes, AFileLongerThanTheLoaderReadsIsNeverWhole) {
    const State s = Tape();
    const std::string milk = "tallimo notes 1\r\n1\t1+2\tmilk\r\n";
    const std::string eggs = "2\t 12 * 3 \teggs\r\n";
    std::string at_bound = milk;
    at_bound += std::string(kMaxNotesBytes - milk.size() - eggs.size() - 2, 'x') + "\r\n";
    at_bound += eggs;
    ASSERT_EQ(at_bound.size(), kMaxNotesBytes);
    const LoadedNotes fits = ParseNotes(at_bound, s.LastRow, s.RowEqa);
    EXPECT_EQ(fits.RowNote[1], "eggs");
    EXPECT_FALSE(fits.Whole);  // the line of x's

    // One byte more, and the bound cuts the last line: it gives no note.
    std::string beyond = milk;
    beyond += std::string(kMaxNotesBytes - milk.size() - eggs.size() - 1, 'x') + "\r\n";
    beyond += eggs;
    ASSERT_EQ(beyond.size(), kMaxNotesBytes + 1);
    const LoadedNotes cut = ParseNotes(beyond, s.LastRow, s.RowEqa);
    EXPECT_EQ(cut.RowNote[0], "milk");
    EXPECT_EQ(cut.RowNote[1], "");
    EXPECT_FALSE(cut.Whole);
}

}  // namespace
}  // namespace tallimo

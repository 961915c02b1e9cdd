// The notes file beside the data file: saved by F with the tape and loaded back as written,
// never changing the data file; a notes file that does not read whole, or is no plain file,
// never stops the start and is kept before it is replaced; saves that fail on the notes file,
// or on the tape after the notes were put, leave both files as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "persist/persist.h"
#include "tape/commit.h"
#include "tests/persist/cut_short.h"
#include "tests/support/fake_ports.h"
#include "tests/support/fake_sys.h"
#include "tests/support/folder_fixture.h"

namespace tallimo {
namespace {

namespace fs = std::filesystem;

// The notes of the example tape: milk on 1+2, and on 10/4 a note with a dash and a euro sign.
constexpr const char* kNote0 = "milk";
constexpr const char* kNote1 =
    "bread, 2 loaves \xe2\x80\x94 \xe2\x82\xac"
    "3";
const std::string kExampleNotes =
    std::string("tallimo notes 1\r\n1\t1+2\t") + kNote0 + "\r\n2\t10/4\t" + kNote1 + "\r\n";

class NotesFile : public FolderTest {
  protected:
    std::string DataPath() const { return dir_ + "/tallimo10.txt"; }
    std::string NotesPath() const { return dir_ + "/tallimo10.notes.txt"; }
    std::string KeptNotes(const char* suffix = "") const {
        return dir_ + "/tallimo10.notes.unreadable" + suffix + ".txt";
    }
    void Load(FakeCalc& f) const { LoadTape(f.C, dir_, dir_ + "/tallimowave"); }
    // Loads the folder's files, with the editor on the empty new row: F only saves.
    void LoadForF(FakeCalc& f) const {
        Load(f);
        f.C.CurRow = static_cast<std::int16_t>(f.C.LastRow + 1);
        ShowAll(f.C);
    }
    // The example tape and its notes, as the calculator saves them.
    void WriteExample(bool with_notes = true) const {
        WriteBytes(DataPath(), kExample);
        if (with_notes) WriteBytes(NotesPath(), kExampleNotes);
    }
};

// The example with its second row changed to 10/5 and a note on the first row changed to
// eggs: a save that went through would change both files.
constexpr const char* kChanged = "5\r\n 1 \r\n1+2\r\n 3 \r\n10/5\r\n 2 \r\n 5 \r\n";
void ChangeTheTape(Calc& c) {
    c.RowEqa[1] = "10/5";
    c.RowAns[1] = Cents(200);
    c.TotalAmt = Cents(500);
    ShowAll(c);
    c.RowNote[0] = "eggs";
}

std::string Names(const std::vector<std::string>& names) {
    std::string all;
    for (const auto& n : names) all += n + " ";
    return all;
}

// ---- Saved and loaded -----------------------------------------------------------------------

// F writes the notes beside the data file, which stays byte for byte the file of the tape
// without notes; the next start gives every row its note back, and saving the loaded tape
// again writes both files byte for byte as before.
TEST_F(NotesFile, FSavesTheNotesBesideTheDataFileAndTheStartGivesThemBack) {
    WriteExample(false);
    FakeCalc f;
    LoadForF(f);
    f.C.RowNote[0] = kNote0;
    f.C.RowNote[1] = kNote1;
    RowDownSave(f.C);
    EXPECT_EQ(f.Io.ErrSounds(), 0);
    ASSERT_EQ(f.C.Did.SaveFailed, std::nullopt);
    EXPECT_EQ(ReadBytes(DataPath()), kExample);
    EXPECT_EQ(ReadBytes(NotesPath()), kExampleNotes);

    FakeCalc back;
    Load(back);
    EXPECT_EQ(back.C.RowNote, f.C.RowNote);
    EXPECT_EQ(back.C.Did.NotesSetAside, std::nullopt);
    EXPECT_EQ(back.C.LastRow, 1);
    EXPECT_EQ(back.C.TotalAmt, Cents(550));
    ASSERT_EQ(SaveTape(back.C), std::nullopt);
    EXPECT_EQ(ReadBytes(DataPath()), kExample);
    EXPECT_EQ(ReadBytes(NotesPath()), kExampleNotes);
    EXPECT_EQ(Names(FolderNames()), "tallimo10.notes.txt tallimo10.previous.txt tallimo10.txt ");
}

// Notes of every form a note may take, on rows of every kind, survive a save and a start, and
// the data file is the same bytes as the same tape's without notes.
TEST_F(NotesFile, EveryNoteRoundTripsAndTheDataFileIsTheSameWithOrWithoutNotes) {
    std::string sixty_euros;
    for (int i = 0; i < kNoteChars; ++i) sixty_euros += "\xe2\x82\xac";
    const struct {
        const char* eqa;
        std::int64_t cents;
        std::string note;
    } rows[] = {
        {"1+2", 300, "milk"},
        {"0", 0, "an empty row's note"},
        {" 12 * 3 ", 3600, "blanks at the equation's ends"},
        {"7", 700, ""},
        {"12345678901234567890", 0, std::string(kNoteChars, 'x')},
        {"-(4.5)", -450, sixty_euros},
        {"1/3", 33, "quotes \" and commas, and = + - @ in front"},
        {"2", 200, "\xf0\x9f\x8d\x9e bread \xe4\xb8\xad\xe6\x96\x87"},
    };
    const std::string plain_dir = dir_ + "/plain";
    fs::create_directory(plain_dir);
    FakeCalc f, plain;
    Load(f);
    LoadTape(plain.C, plain_dir, dir_ + "/voice");
    Amount total;
    int n = 0;
    for (const auto& r : rows) {
        for (Calc* c : {&f.C, &plain.C}) {
            c->RowEqa[n] = r.eqa;
            c->RowAns[n] = Cents(r.cents);
        }
        f.C.RowNote[n] = r.note;
        total = total + Cents(r.cents);
        ++n;
    }
    for (Calc* c : {&f.C, &plain.C}) {
        c->LastRow = static_cast<std::int16_t>(n - 1);
        c->TotalAmt = total;
    }
    ASSERT_EQ(SaveTape(f.C), std::nullopt);
    ASSERT_EQ(SaveTape(plain.C), std::nullopt);
    EXPECT_EQ(ReadBytes(DataPath()), ReadBytes(plain_dir + "/tallimo10.txt"));
    EXPECT_FALSE(fs::exists(plain_dir + "/tallimo10.notes.txt"));

    FakeCalc back;
    Load(back);
    ASSERT_EQ(back.C.LastRow, n - 1);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(rows[i].eqa);
        EXPECT_EQ(back.C.RowEqa[i], rows[i].eqa);
        EXPECT_EQ(back.C.RowNote[i], rows[i].note);
    }
    EXPECT_EQ(back.C.Did.NotesSetAside, std::nullopt);
    const std::string notes = ReadBytes(NotesPath());
    ASSERT_EQ(SaveTape(back.C), std::nullopt);
    EXPECT_EQ(ReadBytes(NotesPath()), notes);
    // A row without a note has no line; every line ends in CR LF.
    EXPECT_EQ(notes.find("\t7\t"), std::string::npos);
    EXPECT_EQ(notes.substr(0, 17), "tallimo notes 1\r\n");
    EXPECT_EQ(notes.substr(notes.size() - 2), "\r\n");
}

// A tape whose last note is gone has no notes file after F: the file that was there goes,
// and the next start has no notes and nothing set aside.
TEST_F(NotesFile, ATapeWithoutNotesRemovesTheNotesFile) {
    WriteExample();
    FakeCalc f;
    LoadForF(f);
    ASSERT_EQ(f.C.RowNote[0], kNote0);
    f.C.RowNote[0].clear();
    f.C.RowNote[1].clear();
    RowDownSave(f.C);
    ASSERT_EQ(f.C.Did.SaveFailed, std::nullopt);
    EXPECT_FALSE(fs::exists(NotesPath()));
    EXPECT_EQ(ReadBytes(DataPath()), kExample);
    EXPECT_EQ(Names(FolderNames()), "tallimo10.previous.txt tallimo10.txt ");
    FakeCalc back;
    Load(back);
    EXPECT_EQ(back.C.RowNote, (std::array<std::string, kTapeRows>{}));
    EXPECT_EQ(back.C.Did.NotesSetAside, std::nullopt);
}

// ---- Notes files that do not read whole -----------------------------------------------------

// A notes file that holds anything the notes loaded lack never stops the start: the tape
// loads whole, the notes that fit their rows load, and the outcome record names where the
// next save keeps the file. Loading changes no file; the save keeps the old file whole under
// that name (copied, or moved when it is longer than the loader reads) and writes the notes
// loaded, and the start after it sets nothing aside.
TEST_F(NotesFile, ANotesFileThatDoesNotReadWholeLoadsWhatFitsAndIsKeptAtTheNextSave) {
    const std::string head = "tallimo notes 1\r\n";
    const std::string milk = "1\t1+2\tmilk\r\n";
    const std::string bread = "2\t10/4\tbread\r\n";
    std::string huge = head + milk;
    huge += std::string(kMaxNotesBytes + 10, 'x') + "\r\n" + bread;
    struct {
        const char* name;
        std::string bytes;
        const char* note0;
        const char* note1;
        bool kept;
    } cases[] = {
        {"whole", head + milk + bread, "milk", "bread", false},
        {"whole, with LF line ends", "tallimo notes 1\n1\t1+2\tmilk\n", "milk", "", false},
        {"an empty file", "", "", "", false},
        {"a line that does not read", head + milk + "a note without its row\r\n" + bread, "milk",
         "bread", true},
        {"an empty line", head + milk + "\r\n", "milk", "", true},
        {"a foreign file: another first line", "tallimo notes 2\r\n" + milk, "", "", true},
        {"no first line: its first note is no header", milk + bread, "", "", true},
        {"a note whose row's equation differs", head + "1\t1+3\tmilk\r\n" + bread, "", "bread",
         true},
        {"an equation without its blanks", head + "1\t 1+2\tmilk\r\n", "", "", true},
        {"a note for a row past the tape", head + "3\t7\tseven\r\n" + milk, "milk", "", true},
        {"row 0", head + "0\t1+2\tmilk\r\n", "", "", true},
        {"row 01", head + "01\t1+2\tmilk\r\n", "", "", true},
        {"row 101", head + "101\t1+2\tmilk\r\n", "", "", true},
        {"two notes for one row", head + milk + "1\t1+2\teggs\r\n", "milk", "", true},
        {"an empty note", head + "1\t1+2\t\r\n" + bread, "", "bread", true},
        {"a note of 61 characters", head + "1\t1+2\t" + std::string(61, 'm') + "\r\n", "", "",
         true},
        {"a note that is not UTF-8", head + "1\t1+2\tmi\xffk\r\n" + bread, "", "bread", true},
        {"a note with blanks around it", head + "1\t1+2\t milk \r\n", "milk", "", true},
        {"a note with a tab in it", head + "1\t1+2\tmi\tlk\r\n", "mi lk", "", true},
        {"cut short: no line end", head + milk + "2\t10/4\tbre", "milk", "bre", true},
        {"longer than the loader reads", huge, "milk", "", true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        WriteBytes(DataPath(), kExample);
        WriteBytes(NotesPath(), tc.bytes);
        FakeCalc f;
        Load(f);
        EXPECT_EQ(f.C.LastRow, 1);
        EXPECT_EQ(f.C.TotalAmt, Cents(550));
        EXPECT_EQ(f.C.RowNote[0], tc.note0);
        EXPECT_EQ(f.C.RowNote[1], tc.note1);
        EXPECT_EQ(
            f.C.Did.NotesSetAside,
            tc.kept ? std::optional<std::string>("tallimo10.notes.unreadable.txt") : std::nullopt);
        EXPECT_TRUE(ReadBytes(NotesPath()) == tc.bytes);  // compared, never printed
        EXPECT_EQ(Names(FolderNames()), "tallimo10.notes.txt tallimo10.txt ");

        ASSERT_EQ(SaveTape(f.C), std::nullopt);
        EXPECT_EQ(ReadBytes(DataPath()), kExample);
        if (tc.kept) {
            const std::string kept = ReadBytes(KeptNotes());
            EXPECT_EQ(kept.size(), tc.bytes.size());
            EXPECT_TRUE(kept == tc.bytes);
        } else {
            EXPECT_FALSE(fs::exists(KeptNotes()));
        }
        const bool any = !f.C.RowNote[0].empty() || !f.C.RowNote[1].empty();
        EXPECT_EQ(fs::exists(NotesPath()), any);
        if (any) {
            EXPECT_EQ(ReadBytes(NotesPath()), *NotesBytes(f.C));
        }
        FakeCalc again;
        Load(again);
        EXPECT_EQ(again.C.RowNote, f.C.RowNote);
        EXPECT_EQ(again.C.Did.NotesSetAside, std::nullopt);
        // Nothing but the tape, its previous copy and the notes as they were and are.
        for (const std::string& name : FolderNames()) {
            EXPECT_TRUE(name == "tallimo10.txt" || name == "tallimo10.previous.txt" ||
                        name == "tallimo10.notes.txt" ||
                        (tc.kept && name == "tallimo10.notes.unreadable.txt"))
                << name;
        }
    }
}

// Notes set aside again are kept under the next free name, which the start names; the kept
// files before them stay as they are.
TEST_F(NotesFile, NotesSetAsideAgainAreKeptUnderTheNextFreeName) {
    WriteExample(false);
    const std::string first = "a foreign file\r\n";
    const std::string second = "tallimo notes 1\r\n1\t1+2\tmilk\r\n2\t10/5\tstale\r\n";
    WriteBytes(KeptNotes(), first);
    WriteBytes(NotesPath(), second);
    FakeCalc f;
    Load(f);
    EXPECT_EQ(f.C.Did.NotesSetAside, "tallimo10.notes.unreadable-2.txt");
    EXPECT_EQ(f.C.RowNote[0], "milk");
    ASSERT_EQ(SaveTape(f.C), std::nullopt);
    EXPECT_EQ(ReadBytes(KeptNotes()), first);
    EXPECT_EQ(ReadBytes(KeptNotes("-2")), second);
    EXPECT_EQ(ReadBytes(NotesPath()), "tallimo notes 1\r\n1\t1+2\tmilk\r\n");
}

// Notes stay with the rows they belong to: a data file replaced from outside by another tape
// (or a previous copy put back) keeps the notes of no row whose equation changed, and a
// damaged data file gives no note to a row it could not load.
TEST_F(NotesFile, NotesNeverGoToARowWhoseEquationChanged) {
    struct {
        const char* name;
        std::string data;
        const char* note0;
        const char* note1;
    } cases[] = {
        {"the first row changed", "5\r\n 1 \r\n1+3\r\n 4 \r\n10/4\r\n 2.5 \r\n 6.5 \r\n", "",
         kNote1},
        {"the rows swapped", "5\r\n 1 \r\n10/4\r\n 2.5 \r\n1+2\r\n 3 \r\n 5.5 \r\n", "", ""},
        {"a damaged file read up to its damage", "5\r\n 1 \r\n1+2\r\n 3 \r\n10/4\r\nx\r\n", kNote0,
         ""},
        {"no data file", "", "", ""},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        WriteBytes(NotesPath(), kExampleNotes);
        if (!tc.data.empty()) WriteBytes(DataPath(), tc.data);
        FakeCalc f;
        Load(f);
        EXPECT_EQ(f.C.RowNote[0], tc.note0);
        EXPECT_EQ(f.C.RowNote[1], tc.note1);
        EXPECT_EQ(f.C.Did.NotesSetAside, "tallimo10.notes.unreadable.txt");
        ASSERT_EQ(SaveTape(f.C), std::nullopt);
        EXPECT_EQ(ReadBytes(KeptNotes()), kExampleNotes);
    }
}

// ---- Notes paths that are not plain files ---------------------------------------------------

// Whatever stands at the notes file's name, the start finishes within a second with the whole
// tape. What is no plain file after following links gives no notes, is set aside under no
// name (it is never moved), and is left as it is: F saves a tape without notes, and refuses a
// tape with notes with the reason, the data file as it was. Through a link to a plain file the
// notes load, and F replaces the file it leads to; a link that leads where nothing is gets its
// file made.
TEST_F(NotesFile, NotesPathsThatAreNotPlainFilesNeitherBlockTheStartNorGetReplaced) {
    struct Case {
        const char* name;
        std::function<void(const std::string& notes)> make;
        std::optional<SaveFailure> refused;  // for F with a note; none: saved
        const char* loads;                   // the first row's note at start
        const char* written;                 // where the notes go when saved, from the folder
    };
    const Case cases[] = {
        {"a FIFO", [](auto& n) { ::mkfifo(n.c_str(), 0644); },
         SaveFailure{SaveStep::Place, 0, true}, "", nullptr},
        {"a folder", [](auto& n) { fs::create_directory(n); },
         SaveFailure{SaveStep::Place, 0, true}, "", nullptr},
        {"a link to a device that never ends", [](auto& n) { fs::create_symlink("/dev/zero", n); },
         SaveFailure{SaveStep::Place, 0, true}, "", nullptr},
        {"a link to itself", [](auto& n) { fs::create_symlink("tallimo10.notes.txt", n); },
         SaveFailure{SaveStep::Place, ELOOP, true}, "", nullptr},
        {"a link to a notes file elsewhere",
         [&](auto& n) {
             fs::create_directory(dir_ + "/elsewhere");
             WriteBytes(dir_ + "/elsewhere/notes.txt", kExampleNotes);
             fs::create_symlink("elsewhere/notes.txt", n);
         },
         std::nullopt, kNote0, "elsewhere/notes.txt"},
        {"a link leading where nothing is",
         [&](auto& n) {
             fs::create_directory(dir_ + "/elsewhere");
             fs::create_symlink("elsewhere/notes.txt", n);
         },
         std::nullopt, "", "elsewhere/notes.txt"},
    };
    for (const Case& tc : cases) {
        for (bool with_note : {false, true}) {
            SCOPED_TRACE(std::string(tc.name) + (with_note ? ", F with a note" : ", F without"));
            fs::remove_all(dir_);
            fs::create_directory(dir_);
            WriteExample(false);
            tc.make(NotesPath());
            const std::string found = InChildWithinASecond([&] {
                FakeCalc f;
                LoadForF(f);
                std::string bad =
                    Expect(f.C.LastRow == 1 && f.C.TotalAmt == Cents(550), "tape not loaded");
                bad += Expect(f.C.RowNote[0] == tc.loads, "notes loaded: " + f.C.RowNote[0]);
                bad += Expect(!f.C.Did.NotesSetAside, "notes set aside");
                f.C.RowNote[0] = with_note ? "eggs" : "";
                f.C.RowNote[1].clear();
                RowDownSave(f.C);
                std::optional<SaveFailure> want;
                if (with_note) want = tc.refused;
                bad += Expect(f.C.Did.SaveFailed == want, "save went otherwise");
                bad += Expect(ReadBytes(DataPath()) == kExample, "data file changed");
                if (want) {
                    bad += Expect(f.Io.ErrSounds() == 1, "no error sample");
                } else if (tc.written) {
                    // Through the link, the file it leads to is written, or removed when the
                    // tape has no notes; the link stays.
                    bad += Expect(fs::is_symlink(NotesPath()), "the link went");
                    const std::string target = dir_ + "/" + tc.written;
                    bad += Expect(with_note
                                      ? ReadBytes(target) == "tallimo notes 1\r\n1\t1+2\teggs\r\n"
                                      : !fs::exists(target),
                                  "notes not saved through the link");
                }
                return bad;
            });
            EXPECT_EQ(found, "");
            if (!tc.written) {
                // What stood there stands there still.
                EXPECT_TRUE(fs::is_symlink(NotesPath()) || fs::is_fifo(NotesPath()) ||
                            fs::is_directory(NotesPath()));
            }
        }
    }
}

// ---- Saves that fail on the notes file ------------------------------------------------------

// The system calls of FakeSys, and two faults that come after everything before them went
// well: the folder cannot be synced the first time the notes are renamed into place, or no
// rename onto
// the data file's own name works, so that the tape cannot be put in place.
class LateFaults : public FakeSys {
  public:
    bool NotesNotDurable = false;
    bool TapeNotPut = false;

    int Rename(const char* from, const char* to, unsigned flags) override {
        const std::string_view onto(to);
        if (TapeNotPut && onto.ends_with("/tallimo10.txt")) {
            errno = EIO;
            return -1;
        }
        const int rc = FakeSys::Rename(from, to, flags);
        if (rc == 0 && NotesNotDurable && onto.ends_with("/tallimo10.notes.txt")) {
            NotesNotDurable = false;  // once: the notes that go back are made durable
            sync_fails_ = true;
        }
        return rc;
    }
    int Fsync(int fd) override {
        if (sync_fails_) {
            sync_fails_ = false;
            errno = EIO;
            return -1;
        }
        return FakeSys::Fsync(fd);
    }

  private:
    bool sync_fails_ = false;
};

// A save that fails on the notes file says which file and why, in the outcome record and in
// words, before the data file is touched: the data file and the notes file stay byte for byte
// as they were, no temporary or kept file is left, the error sample plays once and the tape in
// memory is as it was. Once the cause is gone the next F saves both.
TEST_F(NotesFile, ASaveThatFailsOnTheNotesFileLeavesBothFilesAsTheyWere) {
    using enum SaveStep;
    const std::string damaged = kExampleNotes + "garbage\r\n";
    struct Case {
        const char* name;
        std::string notes_there;  // empty: no notes file
        std::function<void(LateFaults& sys, Calc& c)> make;
        SaveFailure want;
        const char* words;
        bool passes;  // the next save with the real calls works
    };
    const auto fail = [](Call call, const char* part, int error) {
        return [=](LateFaults& sys, Calc&) { sys.FailCall(call, part, error); };
    };
    const Case cases[] = {
        {"a note the notes file cannot hold",
         kExampleNotes,
         [](LateFaults&, Calc& c) { c.RowNote[0] = "tab\there"; },
         {Tape, 0, true},
         "the notes cannot be written to the notes file",
         false},
        {"a read-only notes file",
         kExampleNotes,
         [this](LateFaults&, Calc&) { ::chmod(NotesPath().c_str(), 0444); },
         {ReadOnly, 0, true},
         "the notes file is read-only",
         false},
        {"a read-only notes file, and no notes left",
         kExampleNotes,
         [this](LateFaults&, Calc& c) {
             ::chmod(NotesPath().c_str(), 0444);
             c.RowNote = {};
         },
         {ReadOnly, 0, true},
         "the notes file is read-only",
         false},
        {"a notes file that cannot be read",
         kExampleNotes,
         fail(Call::Read, "tallimo10.notes.txt", EIO),
         {Read, EIO, true},
         "reading the notes: the disk reported an error",
         true},
        {"a full disk while damaged notes are kept",
         damaged,
         fail(Call::Write, "notes.txt.saving-", ENOSPC),
         {Keep, ENOSPC, true},
         "keeping the old notes: the disk is full",
         true},
        {"a full disk while the notes are written",
         kExampleNotes,
         fail(Call::Write, "notes.txt.saving-", ENOSPC),
         {Write, ENOSPC, true},
         "writing the notes: the disk is full",
         true},
        {"a full disk while the first notes are written",
         "",
         fail(Call::Write, "notes.txt.saving-", ENOSPC),
         {Write, ENOSPC, true},
         "writing the notes: the disk is full",
         true},
        {"a folder that takes no new file for the notes",
         kExampleNotes,
         fail(Call::Open, "notes.txt.saving-", EACCES),
         {Write, EACCES, true},
         "the folder is read-only",
         true},
        {"a rename of the notes into place that fails",
         kExampleNotes,
         fail(Call::Rename, "notes.txt.saving-", EIO),
         {Replace, EIO, true},
         "replacing the notes: the disk reported an error",
         true},
        {"a folder sync after the notes went in that fails",
         kExampleNotes,
         [](LateFaults& sys, Calc&) { sys.NotesNotDurable = true; },
         {Replace, EIO, true},
         "replacing the notes: the disk reported an error",
         true},
        {"a folder sync after the first notes went in that fails",
         "",
         [](LateFaults& sys, Calc&) { sys.NotesNotDurable = true; },
         {Replace, EIO, true},
         "replacing the notes: the disk reported an error",
         true},
        {"a notes file that cannot be removed",
         kExampleNotes,
         [](LateFaults& sys, Calc& c) {
             sys.FailCall(Call::Unlink, "tallimo10.notes.txt", EIO);
             c.RowNote = {};
         },
         {Replace, EIO, true},
         "replacing the notes: the disk reported an error",
         true},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        WriteExample(false);
        if (!tc.notes_there.empty()) WriteBytes(NotesPath(), tc.notes_there);
        FakeCalc f;
        LoadForF(f);
        ChangeTheTape(f.C);
        LateFaults sys;
        tc.make(sys, f.C);
        const State state = f.C;
        const std::vector<std::string> before = FolderNames();
        RowDownSave(f.C, sys);
        EXPECT_EQ(f.Io.ErrSounds(), 1);
        EXPECT_EQ(f.C.Did.Refused, Refusal::NotSaved);
        ASSERT_EQ(f.C.Did.SaveFailed, tc.want);
        EXPECT_EQ(SaveReason(*f.C.Did.SaveFailed), tc.words);
        EXPECT_TRUE(static_cast<const State&>(f.C) == state);
        // No temporary or kept file; the previous copy of the tape, when the save got so far
        // before it failed, is the tape as it is.
        for (const std::string& name : FolderNames()) {
            if (name == "tallimo10.previous.txt") {
                EXPECT_EQ(ReadBytes(dir_ + "/" + name), kExample);
                continue;
            }
            EXPECT_NE(std::find(before.begin(), before.end(), name), before.end()) << name;
        }
        EXPECT_EQ(FolderNames().size() - fs::exists(dir_ + "/tallimo10.previous.txt"),
                  before.size());
        EXPECT_EQ(ReadBytes(DataPath()), kExample);
        EXPECT_EQ(ReadBytes(NotesPath()), tc.notes_there);
        if (!tc.passes) continue;
        RowDownSave(f.C);
        EXPECT_EQ(f.Io.ErrSounds(), 1);
        EXPECT_EQ(ReadBytes(NotesPath()), NotesBytes(f.C).value_or("no notes"));
        EXPECT_EQ(ReadBytes(DataPath()), kChanged);
    }
}

// When the tape cannot be put in place after the notes were, the old notes go back: the same
// bytes, none where there were none, and a damaged file that was moved to its kept name moved
// back to its own.
TEST_F(NotesFile, WhenTheTapeCannotBePutTheOldNotesGoBack) {
    std::string huge = kExampleNotes + std::string(kMaxNotesBytes, 'x') + "\r\n";
    const std::string damaged = kExampleNotes + "garbage\r\n";
    struct {
        const char* name;
        std::string notes_there;  // empty: no notes file
        bool notes_now;           // the tape has a note when saved
    } cases[] = {
        {"notes replaced", kExampleNotes, true},
        {"the first notes", "", true},
        {"the last notes removed", kExampleNotes, false},
        {"damaged notes, copied to their kept name", damaged, true},
        {"damaged notes too long to copy, moved to their kept name", huge, true},
        {"damaged notes too long to copy, and no notes now", huge, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        WriteExample(false);
        if (!tc.notes_there.empty()) WriteBytes(NotesPath(), tc.notes_there);
        FakeCalc f;
        LoadForF(f);
        ChangeTheTape(f.C);
        f.C.RowNote = {};
        if (tc.notes_now) f.C.RowNote[1] = "eggs";
        LateFaults sys;
        sys.TapeNotPut = true;
        RowDownSave(f.C, sys);
        ASSERT_EQ(f.C.Did.SaveFailed, (SaveFailure{SaveStep::Replace, EIO, false}));
        EXPECT_EQ(SaveReason(*f.C.Did.SaveFailed), "replacing: the disk reported an error");
        EXPECT_EQ(ReadBytes(DataPath()), kExample);
        const std::string now = ReadBytes(NotesPath());
        EXPECT_EQ(now.size(), tc.notes_there.size());
        EXPECT_TRUE(now == tc.notes_there);
        EXPECT_EQ(fs::exists(NotesPath()), !tc.notes_there.empty());
        for (const std::string& name : FolderNames()) {
            EXPECT_EQ(name.find(".saving"), std::string::npos) << name;
        }
        // The next save finishes the job; damaged notes are kept whole.
        RowDownSave(f.C);
        ASSERT_EQ(f.C.Did.SaveFailed, std::nullopt);
        EXPECT_EQ(fs::exists(NotesPath()), tc.notes_now);
        if (tc.notes_there == damaged || tc.notes_there == huge) {
            EXPECT_TRUE(ReadBytes(KeptNotes()) == tc.notes_there);
        }
    }
}

// ---- Permissions and saves cut short --------------------------------------------------------

// Each file keeps its own permissions through a save; a first notes file takes the tape's, and
// a kept one those of the file it keeps.
TEST_F(NotesFile, EachFileKeepsItsOwnPermissions) {
    struct {
        const char* name;
        mode_t data;
        std::optional<mode_t> notes;  // none: no notes file before the save
        bool damaged;
        mode_t want_notes;
    } cases[] = {
        {"both private", 0600, 0600, false, 0600},
        {"a shared tape, private notes", 0640, 0600, false, 0600},
        {"private tape, notes for the group", 0600, 0640, false, 0640},
        {"a first notes file takes the tape's", 0640, std::nullopt, false, 0640},
        {"a first notes file of a private tape", 0600, std::nullopt, false, 0600},
        {"damaged notes kept with theirs", 0600, 0640, true, 0640},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        WriteExample(tc.notes.has_value());
        if (tc.damaged) WriteBytes(NotesPath(), kExampleNotes + "garbage\r\n");
        ASSERT_EQ(::chmod(DataPath().c_str(), tc.data), 0);
        if (tc.notes) {
            ASSERT_EQ(::chmod(NotesPath().c_str(), *tc.notes), 0);
        }
        FakeCalc f;
        Load(f);
        f.C.RowNote[0] = "eggs";
        ASSERT_EQ(SaveTape(f.C), std::nullopt);
        const auto mode_of = [](const std::string& path) {
            struct stat st {};
            EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
            return st.st_mode & 07777;
        };
        EXPECT_EQ(mode_of(DataPath()), tc.data);
        EXPECT_EQ(mode_of(NotesPath()), tc.want_notes);
        if (tc.damaged) {
            EXPECT_EQ(mode_of(KeptNotes()), *tc.notes);
        }
    }
}

// Two tapes with their notes saved in turn, the process killed at any system call of the
// saves: each file is whole, the old one or the new one, and the next start never gives a row
// a note that is not that row's; the next save finishes both.
TEST_F(NotesFile, ASaveKilledAtAnyMomentLeavesEachFileWholeAndNoNoteOnAWrongRow) {
    const auto tape = [](Calc& c, const char* eqa, const char* note) {
        c.TaxRate = ".05";
        c.LastRow = 2;
        for (int i = 0; i <= 2; ++i) {
            c.RowEqa[i] = std::string(eqa) + std::to_string(i);
            c.RowAns[i] = Amount{};
            c.RowNote[i] = std::string(note) + std::to_string(i);
        }
        c.TotalAmt = Amount{};
    };
    FakeCalc a, b;
    Load(a);
    Load(b);
    tape(a.C, "1*", "a note of tape A, row ");
    tape(b.C, "2*", "a note of tape B, row ");
    ASSERT_EQ(SaveTape(b.C), std::nullopt);
    const std::string data_b = ReadBytes(DataPath()), notes_b = ReadBytes(NotesPath());
    ASSERT_EQ(SaveTape(a.C), std::nullopt);
    const std::string data_a = ReadBytes(DataPath()), notes_a = ReadBytes(NotesPath());

    DyingSys counting;
    ASSERT_EQ(SaveTape(b.C, counting), std::nullopt);
    ASSERT_EQ(SaveTape(a.C, counting), std::nullopt);
    int mixed = 0;
    for (long die_at = 1; die_at <= counting.Calls; ++die_at) {
        SCOPED_TRACE("killed at call " + std::to_string(die_at));
        ASSERT_TRUE(KilledAt(die_at, [&](SysCalls& dying) {
            SaveTape(b.C, dying);
            SaveTape(a.C, dying);
        }));
        const std::string data = ReadBytes(DataPath()), notes = ReadBytes(NotesPath());
        ASSERT_TRUE(data == data_a || data == data_b);
        ASSERT_TRUE(notes == notes_a || notes == notes_b) << notes;
        FakeCalc next;
        Load(next);
        const Calc& whose = data == data_a ? a.C : b.C;
        for (int i = 0; i <= 2; ++i) {
            ASSERT_TRUE(next.C.RowNote[i].empty() || next.C.RowNote[i] == whose.RowNote[i])
                << next.C.RowNote[i];
        }
        mixed += (data == data_a) != (notes == notes_a);
        ASSERT_EQ(SaveTape(a.C), std::nullopt);
        ASSERT_EQ(ReadBytes(NotesPath()), notes_a);
        for (const std::string& name : FolderNames()) {
            ASSERT_EQ(name.find(".saving"), std::string::npos) << name << " left behind";
        }
    }
    // Some deaths fell between the notes and the tape.
    EXPECT_GT(mixed, 0);
}

}  // namespace
}  // namespace tallimo

// Undo and redo of every change that removes or replaces rows, through the window's inputs:
// the whole record and every caption afterwards as they were before the change.
#include "undo/history.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dispatch/dispatch.h"
#include "tests/support/fake_ports.h"

namespace tallimo {
namespace {

namespace fs = std::filesystem;

struct Row {
    std::string Eqa;
    std::string Ans;  // as the file writes it
};

// A tape at 5 % as the calculator saves it; the total is given as the file would hold it.
std::string TapeFile(const std::vector<Row>& rows, const std::string& total) {
    std::string f = "5\r\n " + std::to_string(static_cast<int>(rows.size()) - 1) + " \r\n";
    for (const Row& r : rows) f += r.Eqa + "\r\n " + r.Ans + " \r\n";
    return f + " " + total + " \r\n";
}

// The window's inputs on fake ports, started on a tape loaded from a fresh folder.
class Desk : public ::testing::Test {
  protected:
    void Load(const std::string& file) {
        std::string tmpl = (fs::temp_directory_path() / "tallimo-undo-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        std::ofstream(dir_ / "tallimo10.txt", std::ios::binary) << file;
        desk_ = std::make_unique<Fresh>();
        In().StartUp(dir_.string(), "/voice");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Named steps, or characters typed one by one.
    void Do(const std::vector<std::string>& steps) {
        for (const std::string& s : steps) {
            if (s == "Enter") {
                In().KeyPress('\r');
            } else if (s == "Up") {
                In().KeyDown(vk::Up);
            } else if (s == "Down") {
                In().KeyDown(vk::Down);
            } else if (s == "End") {
                In().KeyDown(vk::End);
            } else if (s == "Ins") {
                In().KeyDown(vk::Insert);
            } else if (s == "Del") {
                In().KeyDown(vk::Delete);
            } else if (s == "Back") {
                In().KeyPress('\b');
            } else if (s == "Clr") {
                In().Click(Button::Ac);
            } else if (s == "Tax") {
                In().Click(Button::Tax);
            } else if (s == "Undo") {
                In().Run(Command::Undo);
            } else if (s == "Redo") {
                In().Run(Command::Redo);
            } else {
                for (char ch : s) In().KeyPress(ch);
            }
        }
    }
    // A calculator as the window makes it, anew for every tape.
    struct Fresh {
        FakePorts Io;
        Calc C{Io};
        Inputs In{C};
    };
    std::unique_ptr<Fresh> desk_ = std::make_unique<Fresh>();
    FakePorts& Io() { return desk_->Io; }
    Calc& C() { return desk_->C; }
    Inputs& In() { return desk_->In; }
    fs::path dir_;
};

struct Moment {
    explicit Moment(const Calc& c) : St(c), Lb(c) {}
    State St;
    Labels Lb;
};

void ExpectSame(const Moment& want, const Calc& c, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(static_cast<const State&>(c) == want.St);
    EXPECT_EQ(c.EqaWin, want.Lb.EqaWin);
    EXPECT_EQ(c.AnsWin, want.Lb.AnsWin);
    EXPECT_EQ(c.TotalWin, want.Lb.TotalWin);
    EXPECT_EQ(c.TotalWin0, want.Lb.TotalWin0);
}

const std::vector<Row> kNine = {{"1+2", "3"},  {"10", "10"}, {"10/4", "2.5"},
                                {"7*3", "21"}, {"0", "0"},   {"100", "100"},
                                {"-5", "-5"},  {"8", "8"},   {"2.25", "2.25"}};

TEST_F(Desk, UndoBringsBackTheRecordBeforeEachChangeAndRedoTheOneAfter) {
    struct {
        const char* Name;
        std::vector<std::string> Setup;   // inputs before the change; the record is taken here
        std::vector<std::string> Change;  // the inputs that make the change
    } cases[] = {
        {"Clr empties the tape", {}, {"Clr"}},
        {"Clr on a row further down", {"Down", "Down", "Down"}, {"Clr"}},
        {"a row deleted with two Dels", {"Down"}, {"Del", "Del"}},
        {"the last row deleted", {"End", "Up"}, {"Del", "Del"}},
        {"an empty row deleted at once", {"Down", "Down", "Down", "Down"}, {"Del"}},
        {"a row's equation replaced by a shorter one", {"Down"}, {"Back", "Back", "4", "Enter"}},
        {"a row's equation replaced by a longer one", {"Down"}, {"+5.75*2", "Enter"}},
        {"a replaced row left upwards", {"Down", "Down"}, {"Back", "9", "Up"}},
        {"a tax row added on the new row", {"End"}, {"Tax"}},
        {"a tax row after a replaced row", {"Down"}, {"0", "Tax"}},
        {"a tax row after a line entered on the new row", {"End"}, {"12", "Tax"}},
        {"an inserted row", {}, {"Ins"}},
        {"an inserted row that scrolls the window",
         {"Down", "Down", "Down", "Down", "Down", "Down"},
         {"Ins"}},
        {"a row emptied by Del and entered", {"Down"}, {"Del", "Enter"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        Load(TapeFile(kNine, "141.25"));
        Do(k.Setup);
        const Moment before(C());
        const std::size_t steps = In().Steps().UndoSteps();
        Do(k.Change);
        ASSERT_EQ(In().Steps().UndoSteps(), steps + 1);
        const Moment after(C());
        ASSERT_FALSE(after.St == before.St);
        Do({"Undo"});
        ExpectSame(before, C(), "after undo");
        Do({"Redo"});
        ExpectSame(after, C(), "after redo");
        Do({"Undo"});
        ExpectSame(before, C(), "after a second undo");
        EXPECT_EQ(Io().ErrSounds(), 0);
        TearDown();
    }
}

// Entering lines on the new row adds rows, which Undo does not take away one by one; it goes
// back past them to the tape before the last change.
TEST_F(Desk, RowsEnteredOnTheNewRowAreNotAChange) {
    Load(TapeFile({{"1", "1"}, {"2", "2"}}, "3"));
    const Moment loaded(C());
    Do({"End", "5", "Enter", "6", "Enter"});
    EXPECT_EQ(In().Steps().UndoSteps(), 0u);
    Do({"Undo"});
    EXPECT_EQ(Io().ErrSounds(), 1);
    EXPECT_EQ(C().LastRow, 3);

    Do({"Clr", "7", "Enter"});
    const Moment typed_after_clear(C());
    Do({"Undo"});
    EXPECT_EQ(C().LastRow, 3);
    EXPECT_EQ(C().RowEqa[3], "6");
    EXPECT_EQ(C().CurRow, 4);  // where Clr was pressed
    Do({"Redo"});
    ExpectSame(typed_after_clear, C(), "the rows entered after Clr come back with redo");
    EXPECT_EQ(Io().ErrSounds(), 1);
}

TEST_F(Desk, KeepsTheLastHundredChanges) {
    Load(TapeFile({{"1", "1"}}, "1"));
    // Change k writes k + 1 over row 0.
    for (int k = 1; k <= 105; ++k)
        Do({"Back", "Back", "Back", std::to_string(k + 1), "Enter", "Up"});
    ASSERT_EQ(C().RowEqa[0], "106");
    EXPECT_EQ(In().Steps().UndoSteps(), kUndoSteps);
    for (std::size_t i = 0; i < kUndoSteps; ++i) Do({"Undo"});
    EXPECT_EQ(Io().ErrSounds(), 0);
    EXPECT_EQ(C().RowEqa[0], "6");  // after change 5, the last one forgotten
    EXPECT_EQ(C().TotalWin, "6   ");
    Do({"Undo"});
    EXPECT_EQ(Io().ErrSounds(), 1);
    EXPECT_EQ(C().RowEqa[0], "6");
    for (std::size_t i = 0; i < kUndoSteps; ++i) Do({"Redo"});
    EXPECT_EQ(C().RowEqa[0], "106");
    Do({"Redo"});
    EXPECT_EQ(Io().ErrSounds(), 2);
}

TEST_F(Desk, RefusesInSubtotalModeWithNothingToUndoAndDuringAReadBack) {
    Load(TapeFile(kNine, "141.25"));
    Do({"Undo"});
    Do({"Redo"});
    EXPECT_EQ(Io().ErrSounds(), 2);

    Do({"Down", "Del", "Del"});
    Do({"T"});
    ASSERT_EQ(C().SubMode, kOn);
    const Moment in_mode(C());
    Do({"Undo"});
    EXPECT_EQ(Io().ErrSounds(), 3);
    ExpectSame(in_mode, C(), "subtotal mode");

    Do({"T"});
    C().Reading = kOn;
    const Moment reading(C());
    Do({"Undo"});
    ExpectSame(reading, C(), "read-back");
    EXPECT_EQ(Io().ErrSounds(), 3);
    C().Reading = kOff;
    Do({"Undo"});
    EXPECT_EQ(C().LastRow, 8);
    EXPECT_EQ(C().RowEqa[1], "10");
}

// A change made after an undo ends what could be redone.
TEST_F(Desk, ANewChangeEndsRedo) {
    Load(TapeFile(kNine, "141.25"));
    Do({"Clr", "Undo"});
    EXPECT_EQ(In().Steps().RedoSteps(), 1u);
    Do({"End", "1", "Enter"});
    EXPECT_EQ(In().Steps().RedoSteps(), 0u);
    Do({"Redo"});
    EXPECT_EQ(Io().ErrSounds(), 1);
    EXPECT_EQ(C().LastRow, 9);
}

// A rate set with Ctrl+T stays in use through undo and redo of the changes around it, those
// made before it as well as after.
TEST_F(Desk, UndoAndRedoKeepTheRateSetLast) {
    Load(TapeFile(kNine, "141.25"));
    Do({"Down"});
    In().SetRate("10");
    Do({"Del", "Del", "Clr"});
    for (const char* step : {"Undo", "Undo", "Redo", "Undo", "Undo"}) {
        Do({step});
        EXPECT_EQ(C().TaxRate, ".1") << step;
    }
    EXPECT_EQ(In().Steps().UndoSteps(), 0u);
    EXPECT_EQ(C().LastRow, 8);
    Do({"End", "Tax"});
    EXPECT_EQ(C().RowEqa[9], "141.25*.1");
}

// Nothing is written by undo or redo: the data file keeps what F last saved.
TEST_F(Desk, UndoSavesNothing) {
    const std::string file = TapeFile(kNine, "141.25");
    Load(file);
    Do({"Clr", "Undo", "Redo", "Undo"});
    std::ifstream in(dir_ / "tallimo10.txt", std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, file);
    EXPECT_FALSE(In().Unsaved());
    Do({"Redo"});
    EXPECT_TRUE(In().Unsaved());
}

}  // namespace
}  // namespace tallimo

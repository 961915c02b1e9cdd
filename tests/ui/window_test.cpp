// The window driven by real key and mouse events: captions, focus, Escape, geometry, fonts,
// icon, guide lines, closing, and a session on the tape.
#include "ui/window.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

#include "platform/fixed_face.h"
#include "tests/support/fake_ports.h"
#include "tests/ui/shown_window.h"
#include "ui/icon.h"

using tallimo::FakePorts;
using tallimo::TallimoWindow;

namespace {

// Sixteen blanks are what the answer of the new row and the total of a cleared tape show. This is
// not the same as an empty caption, which is what the lines below the new row have.
const QString kBlankAns(16, ' ');

// The shared shown window, with the steps and looks these tests take of it.
struct Shown : tallimo::ShownWindow {
    // The label must exist: for an unknown name Child only warns and returns null, and the call to
    // text() then goes through that null pointer.
    QString Caption(const char* label) const { return Child<QLabel>(label)->text(); }
    void TypeRow(const QString& text) const {
        Type(text);
        Press(Qt::Key_Return);
    }
    // The click goes straight to the named button, so unlike Type and Press it does not depend on
    // where the keyboard focus is.
    void ClickButton(const char* name) const {
        QTest::mouseClick(Child<QPushButton>(name), Qt::LeftButton);
    }
    // All sixteen captions, for comparing two moments or two windows.
    QStringList Captions() const {
        // The order is fixed, equation then answer for each line from the top and the two total
        // captions last, so equal lists mean equal windows and the index of a difference tells the
        // label.
        QStringList all;
        for (int s = 0; s < 7; ++s) {
            all << Caption(qPrintable(QString("EqaWin%1").arg(s)))
                << Caption(qPrintable(QString("AnsWin%1").arg(s)));
        }
        return all << Caption("TotalWin") << Caption("TotalWin0");
    }
};

// Type and Press send keys to the focus widget of the whole application, which belongs to the
// active window. With two windows open, a test has to call this before it types into either one,
// or the keys land in the other.
bool WaitActive(Shown& s) {
    QApplication::setActiveWindow(s.W.get());
    return QTest::qWaitForWindowActive(s.W.get());
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<Shown> s_;
    // A second window, for comparing two ways to the same result.
    std::unique_ptr<Shown> other_;

    // The new window takes the activation, so s_ has to be made active again before it gets keys.
    // A failing QVERIFY here returns from this helper only, not from the test that called it.
    void OpenOther() {
        other_ = std::make_unique<Shown>();
        QVERIFY(WaitActive(*other_));
    }

  private slots:
    // When the window does not become active, the failure in init keeps the test slot from
    // running, so no keys are sent without a focus to receive them.
    void init() {
        s_ = std::make_unique<Shown>();
        QVERIFY(WaitActive(*s_));
    }

    // No dialog, message box or other top-level window may ever have appeared.
    void cleanup() {
        // The check comes before the resets because it needs both window pointers to tell the
        // expected windows from others. Hidden top-level widgets are passed over.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            if (top == s_->W.get() || (other_ && top == other_->W.get())) continue;
            QFAIL(qPrintable(QString("unexpected window: %1 \"%2\"")
                                 .arg(top->metaObject()->className(), top->windowTitle())));
        }
        QVERIFY(!QApplication::activeModalWidget());
        other_.reset();
        s_.reset();
    }

    void startsWithTheEmptyNewRow() {
        // The title carries the marker of unsaved changes, shown while the tape differs.
        QCOMPARE(s_->W->windowTitle(), QString("Tallimo[*]"));
        QVERIFY(!s_->W->isWindowModified());
        QCOMPARE(s_->Caption("EqaWin0"), QString(" =="));
        QCOMPARE(s_->Caption("AnsWin0"), kBlankAns);
        QCOMPARE(s_->Caption("TotalWin0"), QString("Total         "));
        for (const char* empty : {"EqaWin1", "AnsWin1", "EqaWin6", "AnsWin6", "TotalWin"})
            QCOMPARE(s_->Caption(empty), QString());
        QCOMPARE(s_->Io.Pumps, 1);
        QVERIFY(s_->Io.Samples.empty());
    }

    void typedCharactersShowInTheLine_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("caption");
        QTest::newRow("sum") << "12+3"
                             << " 12+3==";
        QTest::newRow("comma enters a point") << "1,5"
                                              << " 1.5==";
        QTest::newRow("point") << "1.5"
                               << " 1.5==";
        QTest::newRow("parentheses and blank") << "(2 )"
                                               << " (2 )==";
    }
    void typedCharactersShowInTheLine() {
        QFETCH(QString, typed);
        QFETCH(QString, caption);
        // The point case and the comma case expect the same caption, so a comma must be stored as
        // a point and not just accepted.
        s_->Type(typed);
        QCOMPARE(s_->Caption("EqaWin0"), caption);
        QVERIFY(s_->Io.Samples.empty());
    }

    // The "#" stands in place of the character under the cursor, and "==" is shown only with the
    // cursor past the end. From "123", Left puts it on the 3 (" 12#"), Left again on the 2 ("
    // 1#3"), and Right back on the 3. Shift must give the same steps as the plain keys.
    void shiftIsIgnoredOnTheCursorKeys() {
        s_->Type("123");
        s_->Press(Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(s_->Caption("EqaWin0"), QString(" 12#"));
        s_->Press(Qt::Key_Left);
        QCOMPARE(s_->Caption("EqaWin0"), QString(" 1#3"));
        s_->Press(Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(s_->Caption("EqaWin0"), QString(" 12#"));
    }

    void unboundKeysChangeNothing() {
        s_->Type("12");
        const QStringList before = s_->Captions();
        // The stored line is compared besides the captions, so a key that changed the line without
        // redrawing it would be noticed too.
        const std::string line = s_->W->Calculator().CurEqa;
        struct {
            Qt::Key Key;
            Qt::KeyboardModifiers Mods;
        } cases[] = {
            {Qt::Key_Q, Qt::NoModifier},          {Qt::Key_Q, Qt::ShiftModifier},
            {Qt::Key_F5, Qt::NoModifier},         {Qt::Key_Tab, Qt::NoModifier},
            {Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_NumberSign, Qt::ShiftModifier},
            {Qt::Key_7, Qt::AltModifier},
        };
        for (const auto& k : cases) {
            QWidget* focus = QApplication::focusWidget();
            s_->Press(k.Key, k.Mods);
            QCOMPARE(s_->Captions(), before);
            QCOMPARE(s_->W->Calculator().CurEqa, line);
            // Tab is swallowed too: the focus does not move among the buttons.
            QCOMPARE(QApplication::focusWidget(), focus);
        }
        // Unbound keys are ignored silently, unlike refused input, which plays the error sample.
        QVERIFY(s_->Io.Samples.empty());
        QCOMPARE(s_->Io.Beeps, 0);
    }

    void everyClickLeavesTheFocusOnTheScrollBar() {
        auto* vscroll = s_->Child<QScrollBar>("VScroll");
        for (QPushButton* b : s_->W->findChildren<QPushButton*>()) {
            // The focus is first put on the button and checked there. Otherwise it could still be
            // on the scroll bar from the previous click, and the test would pass without the click
            // having moved it.
            b->setFocus();
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(b));
            QTest::mouseClick(b, Qt::LeftButton);
            QVERIFY2(QApplication::focusWidget() == vscroll, qPrintable(b->objectName()));
        }
        // The count keeps the loop from passing on a list that is empty or too short.
        QCOMPARE(s_->W->findChildren<QPushButton*>().size(), 26);
    }

    // The focus holder reaches into the window's bottom-right corner, and nothing of it shows
    // there: every pixel of the window it covers is the window's background, also while it
    // holds the focus after a click.
    void theFocusHolderCannotBeSeen() {
        s_->ClickButton("BtnNum55");
        auto* vscroll = s_->Child<QScrollBar>("VScroll");
        QCOMPARE(QApplication::focusWidget(), vscroll);
        QVERIFY(vscroll->isVisible());
        const QRect covered = vscroll->geometry() & s_->W->rect();
        QVERIFY(!covered.isEmpty());
        const QImage img = s_->W->grab().toImage();
        const qreal ratio = img.devicePixelRatio();
        const QColor back = s_->W->palette().color(QPalette::Window);
        int seen = 0;
        for (int y = qFloor(covered.top() * ratio); y < qCeil((covered.bottom() + 1) * ratio);
             ++y) {
            for (int x = qFloor(covered.left() * ratio); x < qCeil((covered.right() + 1) * ratio);
                 ++x) {
                QVERIFY2(img.pixelColor(x, y) == back,
                         qPrintable(
                             QString("%1, %2: %3").arg(x).arg(y).arg(img.pixelColor(x, y).name())));
                ++seen;
            }
        }
        QVERIFY(seen > 0);
    }

    // Keys reach the dispatch only: a blank after a click enters a blank, it does not press
    // the button again, even when a button holds the focus.
    void keysNeverPressAButton() {
        s_->ClickButton("BtnNum55");
        s_->Press(Qt::Key_Space);
        QCOMPARE(s_->Caption("EqaWin0"), QString(" 7 =="));
        auto* seven = s_->Child<QPushButton>("BtnNum55");
        // The keys are sent to the button itself. Space adds a second blank after the "7" and
        // Return enters the row, which gives "7  ". A button that took Space as a press would have
        // added another 7.
        seven->setFocus();
        QTest::keyClick(seven, Qt::Key_Space);
        QTest::keyClick(seven, Qt::Key_Return);
        QCOMPARE(s_->W->Calculator().RowEqa[0], std::string("7  "));
    }

    void buttonsEnterTheirCharacters() {
        // The number in each name is the code of the character it enters: 49 is "1", 43 is "+", 46
        // is "." and 47 is "/".
        for (const char* b : {"BtnNum49", "BtnOp43", "BtnNum48", "BtnNum46", "BtnNum55", "BtnOp42",
                              "BtnNum50", "BtnOp45", "BtnNum57", "BtnOp47"})
            s_->ClickButton(b);
        QCOMPARE(s_->Caption("EqaWin0"), QString(" 1+0.7*2-9/=="));
        s_->ClickButton("BtnLeft");
        QCOMPARE(s_->Caption("EqaWin0"), QString(" 1+0.7*2-9#"));
        s_->ClickButton("BtnRight");
        QCOMPARE(s_->Caption("EqaWin0"), QString(" 1+0.7*2-9/=="));
    }

    void escapeDoesWhatClrDoes() {
        OpenOther();
        // Both windows get the same rows and end with the focus on a digit button, so Escape must
        // work even when a button holds the focus.
        for (Shown* w : {s_.get(), other_.get()}) {
            QVERIFY(WaitActive(*w));
            w->TypeRow("12+3");
            w->TypeRow("5");
            w->Child<QPushButton>("BtnNum57")->setFocus();
        }
        // The loop leaves the other window active, so without this Escape would clear that one.
        QVERIFY(WaitActive(*s_));
        s_->Press(Qt::Key_Escape);
        QVERIFY(WaitActive(*other_));
        other_->ClickButton("BtnAc");
        QCOMPARE(s_->Captions(), other_->Captions());
        // LastRow is the index of the last entered row, so -1 means an empty tape and 0 a tape of
        // one row.
        QCOMPARE(s_->W->Calculator().LastRow, -1);
        QCOMPARE(s_->Caption("TotalWin"), kBlankAns);
        // QApplication::focusWidget() looks at the active window only, so s_ is activated again
        // before its focus is read.
        QVERIFY(WaitActive(*s_));
        QCOMPARE(QApplication::focusWidget(), s_->Child<QWidget>("VScroll"));
    }

    void geometryAt96Dpi() {
        // The places below are pixels at 96 dpi and do not hold at another resolution, so the test
        // is skipped there.
        if (s_->W->screen()->logicalDotsPerInch() != 96) QSKIP("screen is not at 96 dpi");
        QCOMPARE(s_->W->geometry(), QRect(71, 93, 329, 273));
        // Equal minimum and maximum sizes are what fix the size of the window.
        QCOMPARE(s_->W->minimumSize(), QSize(329, 273));
        QCOMPARE(s_->W->maximumSize(), QSize(329, 273));
        QVERIFY(!(s_->W->windowFlags() & Qt::WindowMaximizeButtonHint));
        // Places are relative to the window. VScroll starts at x 328 in a window 329 wide, so just
        // one column of it lies inside, while it still takes the keyboard focus. The guide lines
        // run from y 8 to 136, from the top of the first answer to the bottom of the total.
        struct {
            const char* Name;
            QRect Place;
        } cases[] = {
            {"EqaWin0", {8, 8, 177, 17}},     {"EqaWin6", {8, 104, 177, 17}},
            {"AnsWin0", {184, 8, 137, 17}},   {"AnsWin3", {184, 56, 137, 17}},
            {"TotalWin0", {8, 120, 177, 17}}, {"TotalWin", {184, 120, 137, 17}},
            {"BtnAc", {16, 144, 33, 25}},     {"BtnNum55", {64, 144, 33, 25}},
            {"BtnIns", {192, 144, 33, 26}},   {"BtnHome", {280, 144, 33, 25}},
            {"BtnNum52", {64, 176, 33, 26}},  {"BtnCk", {16, 208, 33, 27}},
            {"BtnOp42", {192, 208, 33, 25}},  {"BtnDown", {280, 208, 33, 57}},
            {"BtnNum48", {72, 240, 57, 25}},  {"BtnOp45", {232, 240, 33, 25}},
            {"VScroll", {328, 264, 8, 18}},   {"Line1", {247, 8, 1, 129}},
            {"Line2", {271, 8, 1, 129}},
        };
        for (const auto& k : cases) QCOMPARE(s_->Child(k.Name)->geometry(), k.Place);
    }

    void fontsAreMonospacedAtTheirSizes() {
        struct {
            const char* Name;
            qreal Points;
            bool Bold;
        } cases[] = {
            {"EqaWin0", 9.75, true}, {"AnsWin5", 9.75, true}, {"TotalWin", 9.75, true},
            {"TotalWin0", 12, true}, {"BtnAc", 9, false},     {"BtnTax", 9, false},
            {"BtnNum55", 12, false}, {"BtnOp42", 12, false},  {"BtnOp43", 12, false},
        };
        // The face asked for by name, not whatever "Courier" resolves to on this machine.
        qInfo("measured face: %s", qPrintable(QFontInfo(s_->Child("AnsWin0")->font()).family()));
        for (const auto& k : cases) {
            // QFontInfo tells which face the system really matched, while font() holds what was
            // asked for. Family, pitch and weight are checked on the match, the point size on the
            // request.
            const QFontInfo info(s_->Child(k.Name)->font());
            QCOMPARE(info.family(), tallimo::FixedFamily());
            QVERIFY2(info.fixedPitch(), k.Name);
            QCOMPARE(info.bold(), k.Bold);
            QCOMPARE(s_->Child(k.Name)->font().pointSizeF(), k.Points);
        }
        // The guide lines fall between digit cells only when an answer cell is 8 pixels wide.
        if (s_->W->screen()->logicalDotsPerInch() == 96)
            QCOMPARE(QFontMetricsF(s_->Child("AnsWin0")->font()).horizontalAdvance("0000000000"),
                     80.0);
    }

    // The window carries the calculator's icon, drawn for each size it offers (its picture is
    // checked in the icon's own test).
    void iconInTwoSizes() {
        const QIcon icon = s_->W->windowIcon();
        for (int size : {32, 16}) {
            QVERIFY(icon.availableSizes().contains(QSize(size, size)));
            const QImage img = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(img.size(), QSize(size, size));
            QCOMPARE(img, tallimo::IconRaster(size));
        }
    }

    // The dotted lines lie over the answers and the total, and the mouse goes through them.
    void guideLinesAreDrawnOverTheAnswers() {
        const QImage img = s_->W->grab().toImage();
        const QColor line = s_->W->palette().color(QPalette::Active, QPalette::Highlight);
        const int x = s_->Child("Line2")->x();
        int dotted = 0;
        // The column has 127 pixels from y 9 to 135. A solid line would count 127, a missing one 0
        // and every second pixel about 64, so the bounds accept dots and reject both extremes.
        for (int y = 9; y < 136; ++y) dotted += img.pixelColor(x, y) == line;
        QVERIFY(dotted > 40 && dotted < 100);
        // childAt passes over widgets that are transparent to the mouse, so it must find the label
        // under each line at a point on the line.
        QCOMPARE(s_->W->childAt(x, 20), s_->Child("AnsWin0"));
        QCOMPARE(s_->W->childAt(s_->Child("Line1")->x(), 125), s_->Child("TotalWin"));
    }

    // Closing in the middle of a read-back stops it and lets no further sample play.
    void closingSilencesTheCalculator() {
        s_->Press(Qt::Key_Asterisk);  // "*" at the start of a line is refused
        QCOMPARE(s_->Io.ErrSounds(), 1);
        tallimo::Calc& c = s_->W->Calculator();
        // Reading is set by hand, so the window closes as if a read-back were running, without one
        // having to be played.
        c.Reading = tallimo::kOn;
        s_->W->close();
        QCOMPARE(c.StopReq, tallimo::kOn);
        // The same call that would sound in an open window is made after closing, and the count
        // stays at the 1 from the refused "*". The calculator is still there, since close() hides
        // the window and s_ owns it.
        tallimo::ErrSound(c);
        QCOMPARE(s_->Io.ErrSounds(), 1);
    }

    // A running operation that lets events run shows what it has drawn so far.
    void pumpingEventsShowsTheChangedCaptions() {
        tallimo::Calc& c = s_->W->Calculator();
        // The caption fields of the calculator are written directly, without any input. The labels
        // follow when PumpEvents is called, which is what the two captions below show.
        c.EqaWin[3] = " 7*7";
        c.TotalWin = "49   ";
        c.Io.PumpEvents();
        QCOMPARE(s_->Caption("EqaWin3"), QString(" 7*7"));
        QCOMPARE(s_->Caption("TotalWin"), QString("49   "));
        QCOMPARE(s_->Io.Pumps, 2);
    }

    void tapeSession() {
        s_->TypeRow("12+3");
        QCOMPARE(s_->Caption("EqaWin0"), QString(" 12+3"));
        QCOMPARE(s_->Caption("AnsWin0"), QString("15   "));
        QCOMPARE(s_->Caption("EqaWin1"), QString(" =="));
        QCOMPARE(s_->Caption("TotalWin"), QString("15   "));
        // "=" enters the line as Return does: 5*2 gives 10, and the total goes from 15 to 25.
        s_->Type("5*2=");
        QCOMPARE(s_->Caption("AnsWin1"), QString("10   "));
        QCOMPARE(s_->Caption("TotalWin"), QString("25   "));

        // Edit row 1 and leave it upwards: it is evaluated again and the total follows.
        s_->Press(Qt::Key_Up);
        QCOMPARE(s_->Caption("EqaWin1"), QString(" 5*2=="));
        // Backspace takes the 2 off "5*2", and typing makes it "5*4.5". That is 22.50, and with
        // the 15 of row 0 the total is 37.50.
        s_->Press(Qt::Key_Backspace);
        s_->Type("4.5");
        s_->Press(Qt::Key_Up);
        QCOMPARE(s_->Caption("EqaWin1"), QString(" 5*4.5"));
        QCOMPARE(s_->Caption("AnsWin1"), QString("22.50"));
        QCOMPARE(s_->Caption("TotalWin"), QString("37.50"));
        QCOMPARE(s_->Caption("EqaWin0"), QString(" 12+3=="));

        // A release of the right button on an answer appends it to the edited line.
        QTest::mouseClick(s_->Child("AnsWin1"), Qt::RightButton);
        // The answer is appended as text and without its trailing zero: "12+3" and "22.5" become
        // "12+322.5". Nothing is added up at this point.
        QCOMPARE(s_->Caption("EqaWin0"), QString(" 12+322.5=="));

        // Del clears the line, a second Del removes the row; Ins opens a blank in a line.
        s_->Press(Qt::Key_Delete);
        QCOMPARE(s_->Caption("EqaWin0"), QString(" =="));
        s_->Press(Qt::Key_Delete);
        // With row 0 gone the former row 1 moves up into its place and becomes the edited line,
        // and the total loses the 15.
        QCOMPARE(s_->Caption("EqaWin0"), QString(" 5*4.5=="));
        QCOMPARE(s_->Caption("TotalWin"), QString("22.50"));
        QCOMPARE(s_->W->Calculator().LastRow, 0);
        // Left puts the cursor on the last 5, and Ins opens the blank in front of it. The blank
        // does not count in the evaluation, so the answer is still 22.50 after Return.
        s_->Press(Qt::Key_Left);
        s_->ClickButton("BtnIns");
        QCOMPARE(s_->W->Calculator().CurEqa, std::string("5*4. 5"));
        s_->Press(Qt::Key_Return);
        QCOMPARE(s_->Caption("AnsWin0"), QString("22.50"));

        s_->Press(Qt::Key_Escape);
        QCOMPARE(s_->W->Calculator().LastRow, -1);
        QCOMPARE(s_->Caption("EqaWin0"), QString(" =="));
        QCOMPARE(s_->Caption("EqaWin1"), QString());
        QCOMPARE(s_->Caption("TotalWin"), kBlankAns);
        // No step of the whole session may have been refused.
        QCOMPARE(s_->Io.ErrSounds(), 0);
    }

    void mouseReleaseOfAnyButtonRecalls() {
        OpenOther();
        // Both windows need the same tape, so that the two mouse buttons are the only difference
        // when their captions are compared.
        for (Shown* w : {s_.get(), other_.get()}) {
            QVERIFY(WaitActive(*w));
            w->TypeRow("7.25");
        }
        QTest::mouseClick(s_->Child("AnsWin0"), Qt::RightButton);
        QTest::mouseClick(other_->Child("AnsWin0"), Qt::LeftButton);
        QCOMPARE(s_->Caption("EqaWin1"), QString(" 7.25=="));
        QCOMPARE(s_->Captions(), other_->Captions());
        // The total is 7.25 as well, because the line still being edited is not part of it. It is
        // joined on as text, giving "7.257.25".
        QTest::mouseClick(s_->Child("TotalWin"), Qt::MiddleButton);
        QCOMPARE(s_->Caption("EqaWin1"), QString(" 7.257.25=="));
    }
};

// The class with Q_OBJECT stands in a .cpp file, so its moc output has to be included here, after
// the class. Without it the program does not link.
QTEST_MAIN(WindowTest)
#include "window_test.moc"

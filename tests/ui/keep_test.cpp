// The tape people keep, through real key events, the real clipboard and the real dialogs:
// pasting a column (Ctrl+V, Shift+Insert), a row's note (Ctrl+N), the tax rate (Ctrl+T); the
// data file compared byte for byte after F; a refusal seen as a flash of the edited line; the
// title's marker of unsaved changes.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QtTest>
#include <functional>
#include <memory>

#include "tests/ui/modal_answer.h"
#include "tests/ui/shown_window.h"

using tallimo::ShownWindow;

namespace {

// The centre pixel of a label as drawn now.
QRgb Middle(QWidget* w) {
    const QImage image = w->grab().toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}

}  // namespace

class KeepTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<ShownWindow> s_;

    QByteArray DataFile() const {
        QFile f(s_->Dir.filePath("tallimo10.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }
    QByteArray NotesFile() const {
        QFile f(s_->Dir.filePath("tallimo10.notes.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }
    QString Line() const {
        const tallimo::Calc& c = s_->W->Calculator();
        return QString::fromLatin1(c.EqaChr.data(), c.EqaLen);
    }

    // Opens a one-line question with Ctrl+opens and answers it as a person would: text typed
    // over what its line holds, then key pressed on it.
    void Ask(Qt::Key opens, const QString& text, Qt::Key key = Qt::Key_Return) {
        tallimo::ModalAnswer answer(tallimo::TypeIntoLine(text, key));
        s_->Press(opens, Qt::ControlModifier);
        QCOMPARE(answer.Answered, 1);
    }

  private slots:
    void init() {
        s_ = std::make_unique<ShownWindow>();
        QVERIFY(s_->Active());
    }
    void cleanup() { s_.reset(); }

    void ctrlVTypesOneLineAndShiftInsertEntersAColumn() {
        QGuiApplication::clipboard()->setText("$1,234.50");
        s_->Press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Line(), QString("1234.50"));
        s_->Press(Qt::Key_Return);
        QGuiApplication::clipboard()->setText("12.99\n\t-3.20\tbread\n");
        s_->Press(Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(s_->W->Calculator().LastRow, 2);
        QCOMPARE(s_->Child<QLabel>("TotalWin")->text(), QString("1244.29"));
        // A column with a line that is no amount enters nothing.
        QGuiApplication::clipboard()->setText("1\nmilk\n");
        s_->Press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(s_->W->Calculator().LastRow, 2);
        QVERIFY(s_->W->isWindowModified());
        s_->Type("f");
        QVERIFY(!s_->W->isWindowModified());
        QCOMPARE(DataFile(), QByteArray("5\r\n 2 \r\n1234.50\r\n 1234.5 \r\n12.99\r\n 12.99 \r\n"
                                        "-3.20\r\n-3.2 \r\n 1244.29 \r\n"));
    }

    void ctrlTSetsTheRateForTheNextTaxRowAndTheFile() {
        s_->Type("100\r");
        Ask(Qt::Key_T, "7.5");
        QCOMPARE(s_->W->Calculator().TaxRate, std::string(".075"));
        QVERIFY(s_->Child<QPushButton>("BtnTax")->accessibleDescription().contains("7.5 %"));
        // Escape leaves the rate as it is; a rate the file cannot hold is refused.
        Ask(Qt::Key_T, "9", Qt::Key_Escape);
        Ask(Qt::Key_T, "lots");
        QCOMPARE(s_->W->Calculator().TaxRate, std::string(".075"));
        s_->Type("xf");
        QCOMPARE(DataFile(), QByteArray("7.5\r\n 1 \r\n100\r\n 100 \r\n100*.075\r\n 7.5 \r\n"
                                        " 107.5 \r\n"));
    }

    void ctrlNNotesTheRowAndItsLabelShowsIt() {
        s_->Type("12.99\r");
        s_->Press(Qt::Key_Up);
        Ask(Qt::Key_N, "milk");
        QCOMPARE(s_->W->Calculator().RowNote[0], std::string("milk"));
        QLabel* row = s_->Child<QLabel>("EqaWin0");
        QCOMPARE(row->toolTip(), QString("milk"));
        QVERIFY(row->accessibleDescription().startsWith("Note: milk. "));
        QVERIFY(s_->W->isWindowModified());
        // The caption stays as the calculator wrote it: the mark is drawn beside it.
        QCOMPARE(row->text(), QString::fromStdString(s_->W->Calculator().EqaWin[0]));
        // F writes the note into the notes file and leaves the data file as it always was.
        s_->Type("f");
        QVERIFY(!s_->W->isWindowModified());
        QCOMPARE(DataFile(), QByteArray("5\r\n 0 \r\n12.99\r\n 12.99 \r\n 12.99 \r\n"));
        QCOMPARE(NotesFile(), QByteArray("tallimo notes 1\r\n1\t12.99\tmilk\r\n"));
        s_->Press(Qt::Key_Up);
        // Escape keeps the note; an empty line removes it.
        Ask(Qt::Key_N, "bread", Qt::Key_Escape);
        QCOMPARE(s_->W->Calculator().RowNote[0], std::string("milk"));
        Ask(Qt::Key_N, "");
        QCOMPARE(s_->W->Calculator().RowNote[0], std::string());
        QCOMPARE(row->toolTip(), QString());
    }

    // Notes that cannot be read are told at start, seen and heard, and the tape loads.
    void notesThatCannotBeReadAreTold() {
        s_.reset();
        QTemporaryDir dir;
        const auto put = [&](const char* name, const QByteArray& bytes) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        put("tallimo10.txt", "5\r\n 0 \r\n7\r\n 7 \r\n 7 \r\n");
        put("tallimo10.notes.txt", "tallimo notes 1\r\n1\t8\tnot this row\r\n");
        tallimo::FakePorts io;
        tallimo::TallimoWindow w(io, dir.path());
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_VERIFY(w.findChild<QWidget*>("NotesSetAside"));
        auto* box = w.findChild<QMessageBox*>("NotesSetAside");
        QVERIFY(box->text().contains("tallimo10.notes.unreadable.txt"));
        QCOMPARE(w.Calculator().LastRow, 0);
        QCOMPARE(w.Calculator().RowNote[0], std::string());
    }

    // A refused input flashes the edited line for a moment and changes nothing.
    void aRefusalIsSeenAsWellAsHeard() {
        QLabel* row = s_->Child<QLabel>("EqaWin0");
        s_->Type("1+");
        const QRgb plain = Middle(row);
        const tallimo::Labels captions = s_->W->Calculator();
        s_->Press(Qt::Key_Return);
        QVERIFY(Middle(row) != plain);
        // Nothing changed: the line is still there to mend, and every caption as it was.
        QCOMPARE(Line(), QString("1+"));
        QVERIFY(static_cast<const tallimo::Labels&>(s_->W->Calculator()) == captions);
        QTRY_COMPARE_WITH_TIMEOUT(Middle(row), plain, 400);
    }
};

QTEST_MAIN(KeepTest)
#include "keep_test.moc"

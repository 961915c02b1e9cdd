// Closing the window through the real close event (the desktop's close, Alt+F4) and Ctrl+Q,
// with real key events before it: the question comes only when rows would be lost, each
// answer does what it says, and the data file afterwards holds exactly what it should.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>

#include "tests/support/fake_ports.h"
#include "tests/ui/modal_answer.h"
#include "ui/window.h"

using tallimo::ClickButton;
using tallimo::DialogAction;
using tallimo::FakePorts;
using tallimo::ModalAnswer;
using tallimo::PressKey;
using tallimo::TallimoWindow;

namespace {

// The rows 1+2 and 10/4 at 5 %, as the calculator saves them.
const QByteArray kExample = "5\r\n 1 \r\n1+2\r\n 3 \r\n10/4\r\n 2.5 \r\n 5.5 \r\n";

}  // namespace

class CloseTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<FakePorts> io_;
    std::unique_ptr<TallimoWindow> w_;

    QString DataPath() const { return dir_->filePath("tallimo10.txt"); }
    std::optional<QByteArray> DataFile() const {
        QFile f(DataPath());
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        return f.readAll();
    }
    // A window on a program folder holding file (none when empty).
    void Open(const QByteArray& file) {
        dir_ = std::make_unique<QTemporaryDir>();
        io_ = std::make_unique<FakePorts>();
        if (!file.isEmpty()) {
            QFile f(DataPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        w_ = std::make_unique<TallimoWindow>(*io_, dir_->path());
        w_->show();
        QApplication::setActiveWindow(w_.get());
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
    }
    QWidget* KeyTarget() const {
        QWidget* f = QApplication::focusWidget();
        return f ? f : w_.get();
    }

  private slots:
    void cleanup() {
        w_.reset();
        QVERIFY(!QApplication::activeModalWidget());
    }

    void theQuestionAndItsAnswers_data() {
        QTest::addColumn<QByteArray>("file");       // the data file at start; empty: none
        QTest::addColumn<QString>("typed");         // keys typed before closing
        QTest::addColumn<bool>("byCtrlQ");          // Ctrl+Q, else the desktop's close
        QTest::addColumn<QString>("answer");        // "" no question expected, else the answer
        QTest::addColumn<bool>("readOnly");         // the data file cannot be replaced
        QTest::addColumn<bool>("closed");           // the window went away
        QTest::addColumn<QByteArray>("fileAfter");  // empty: no data file afterwards
        QTest::addColumn<int>("errSounds");

        const QByteArray three_rows =
            "5\r\n 2 \r\n1+2\r\n 3 \r\n10/4\r\n 2.5 \r\n7\r\n 7 \r\n 12.5 \r\n";
        QTest::newRow("nothing changed: no question")
            << kExample << "\x12\x12" << false << "" << false << true << kExample << 0;
        QTest::newRow("moved through the tape only: no question")
            << kExample << "==" << true << "" << false << true << kExample << 0;
        QTest::newRow("a row entered, Enter saves")
            << kExample
            << "\x13"
               "7\r"
            << false << "Enter" << false << true << three_rows << 0;
        QTest::newRow("a line typed but not entered: Save enters and saves it")
            << kExample
            << "\x13"
               "7"
            << true << "Enter" << false << true << three_rows << 0;
        QTest::newRow("emptied by Clr, closed without saving: the old file stays")
            << kExample << "\x1b" << false << "CloseWithoutSaving" << false << true << kExample
            << 0;
        QTest::newRow("Escape cancels: the window stays, the file too")
            << kExample << "\x1b" << false << "Escape" << false << false << kExample << 0;
        QTest::newRow("no file yet, rows typed, closed without saving: still no file")
            << QByteArray() << "12+3\r" << true << "CloseWithoutSaving" << false << true
            << QByteArray() << 0;
        QTest::newRow("no file yet, Save writes it")
            << QByteArray() << "12+3\r" << false << "Enter" << false << true
            << QByteArray("5\r\n 0 \r\n12+3\r\n 15 \r\n 15 \r\n") << 0;
        QTest::newRow("a failing save keeps the window open")
            << kExample << "\x1b" << false << "Enter" << true << false << kExample << 1;
        QTest::newRow("a bad line cannot be saved: the window stays")
            << kExample
            << "\x13"
               "2**"
            << false << "Enter" << false << false << kExample << 1;
        QTest::newRow("saved with F: no question")
            << kExample
            << "\x13"
               "7\rF"
            << false << "" << false << true << three_rows << 0;
        QTest::newRow("changed and undone: no question")
            << kExample << "\x1b\x1a" << false << "" << false << true << kExample << 0;
    }

    // In typed: \x12 is Down, \x13 End, \x1b Escape, \x1a Ctrl+Z; anything else is typed.
    void theQuestionAndItsAnswers() {
        QFETCH(QByteArray, file);
        QFETCH(QString, typed);
        QFETCH(bool, byCtrlQ);
        QFETCH(QString, answer);
        QFETCH(bool, readOnly);
        QFETCH(bool, closed);
        QFETCH(QByteArray, fileAfter);
        QFETCH(int, errSounds);
        Open(file);
        for (QChar ch : typed) {
            switch (ch.unicode()) {
                case 0x12:
                    QTest::keyClick(KeyTarget(), Qt::Key_Down);
                    break;
                case 0x13:
                    QTest::keyClick(KeyTarget(), Qt::Key_End);
                    break;
                case 0x1b:
                    QTest::keyClick(KeyTarget(), Qt::Key_Escape);
                    break;
                case 0x1a:
                    QTest::keyClick(KeyTarget(), Qt::Key_Z, Qt::ControlModifier);
                    break;
                default:
                    QTest::keyClicks(KeyTarget(), QString(ch));
            }
        }
        if (readOnly) QVERIFY(QFile::setPermissions(DataPath(), QFileDevice::ReadOwner));
        const tallimo::State before = w_->Calculator();
        const int errs_before = io_->ErrSounds();

        DialogAction act = answer == "Enter"    ? PressKey(Qt::Key_Return)
                           : answer == "Escape" ? PressKey(Qt::Key_Escape)
                                                : ClickButton("CloseWithoutSaving");
        ModalAnswer asked(act);
        if (byCtrlQ) {
            QTest::keyClick(KeyTarget(), Qt::Key_Q, Qt::ControlModifier);
        } else {
            w_->close();
        }
        QCOMPARE(asked.Answered, answer.isEmpty() ? 0 : 1);
        if (!answer.isEmpty()) {
            QCOMPARE(asked.Name, QString("CloseQuestion"));
            QCOMPARE(asked.Text, QString("Save the tape before closing?"));
        }
        QCOMPARE(w_->isVisible(), !closed);
        QCOMPARE(io_->ErrSounds() - errs_before, errSounds);
        if (readOnly)
            QFile::setPermissions(DataPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const std::optional<QByteArray> now = DataFile();
        if (fileAfter.isEmpty()) {
            QVERIFY(!now);
        } else {
            QVERIFY(now);
            QCOMPARE(*now, fileAfter);
        }
        // Cancel leaves the calculator as it was; a refused save leaves the line to mend.
        if (!closed && errSounds == 0) QVERIFY(w_->Calculator() == before);
        if (!closed) {
            // Asked again, the question comes again; this time close without saving.
            ModalAnswer again(ClickButton("CloseWithoutSaving"));
            w_->close();
            QCOMPARE(again.Answered, 1);
            QVERIFY(!w_->isVisible());
        }
    }

    // The question takes the keyboard: keys meant for it never type into the calculator.
    void keysGoToTheQuestion() {
        Open(kExample);
        QTest::keyClicks(KeyTarget(), "9\r");
        const tallimo::State before = w_->Calculator();
        ModalAnswer asked(PressKey(Qt::Key_Escape), [&](QWidget* dialog) {
            QTest::keyClicks(dialog, "12");
            QTest::keyClick(dialog, Qt::Key_Delete);
            // Closed once more while asked (the desktop's close pressed again): no second
            // question over the first, and the window stays until the question is answered.
            w_->close();
        });
        w_->close();
        QCOMPARE(asked.Answered, 1);
        QVERIFY(w_->isVisible());
        QVERIFY(w_->Calculator() == before);
    }
};

QTEST_MAIN(CloseTest)
#include "close_test.moc"

// C in the real window, pressed as a key event: the total, or the subtotal in subtotal mode,
// read back from the desktop clipboard that any other program pastes from.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "platform/desktop_ports.h"
#include "tests/support/fake_ports.h"
#include "ui/window.h"

using tallimo::DesktopPorts;
using tallimo::FakePorts;
using tallimo::TallimoWindow;

namespace {

// Sound and the event pump stay fake (no device is needed, and the count of copies is kept);
// the clipboard goes through the desktop's own service.
class DesktopClipboard : public FakePorts {
  public:
    void SetClipboard(const std::string& text) override {
        FakePorts::SetClipboard(text);
        desktop_.SetClipboard(text);
    }

  private:
    DesktopPorts desktop_;
};

QString Board() { return QGuiApplication::clipboard()->text(); }

}  // namespace

class ClipboardTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;  // an empty program folder: the window starts on an empty tape
    DesktopClipboard io_;
    std::unique_ptr<TallimoWindow> w_;

    void Type(const QString& text) { QTest::keyClicks(w_.get(), text); }
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(w_.get(), key, mods);
    }
    QString Caption(const char* label) const { return w_->findChild<QLabel*>(label)->text(); }

  private slots:
    void init() {
        QVERIFY(dir_.isValid());
        QGuiApplication::clipboard()->setText("left by another program");
        w_ = std::make_unique<TallimoWindow>(io_, dir_.path());
        w_->show();
        QApplication::setActiveWindow(w_.get());
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        Type("12.5\r2\r3.25\r");
        QCOMPARE(Caption("TotalWin"), QString("17.75"));
        io_.ClipboardWrites = 0;
    }

    void cleanup() { w_.reset(); }

    void copiesTheTotal() {
        Press(Qt::Key_C);
        QCOMPARE(Board(), QString("17.75"));
        QCOMPARE(io_.ClipboardWrites, 1);
        // The copy stays there while the calculator goes on.
        Type("4\r");
        QCOMPARE(Caption("TotalWin"), QString("21.75"));
        QCOMPARE(Board(), QString("17.75"));
    }

    void copiesTheShortestText() {
        Type("-7.75\r");
        Press(Qt::Key_C, Qt::ShiftModifier);
        QCOMPARE(Board(), QString("10"));
    }

    void copiesTheSubtotalInTheMode() {
        Press(Qt::Key_T);
        Press(Qt::Key_Up);
        Press(Qt::Key_Up);
        QCOMPARE(Caption("TotalWin0"), QString("Subtotal      "));
        QCOMPARE(Caption("TotalWin"), QString("5.25"));
        Press(Qt::Key_C);
        QCOMPARE(Board(), QString("5.25"));
        // Leaving the mode, C copies the total again.
        Press(Qt::Key_Escape);
        QCOMPARE(Caption("TotalWin0"), QString("Total         "));
        Press(Qt::Key_C);
        QCOMPARE(Board(), QString("17.75"));
        QCOMPARE(io_.ClipboardWrites, 2);
    }

    void aLineNotYetEnteredIsNotCopied() {
        Type("100");
        Press(Qt::Key_C);
        QCOMPARE(Board(), QString("17.75"));
        QCOMPARE(Caption("EqaWin3"), QString(" 100=="));
    }
};

QTEST_MAIN(ClipboardTest)
#include "clipboard_test.moc"

// Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y in the real window: the window after undo is drawn as a
// window that loads that tape, and the refusals sound.
#include <QApplication>
#include <QLabel>
#include <QtTest>
#include <memory>

#include "tests/support/fake_ports.h"
#include "tests/ui/shown_window.h"
#include "ui/window.h"

namespace {

QStringList Captions(const QWidget& w) {
    const auto text = [&w](const QString& name) { return w.findChild<QLabel*>(name)->text(); };
    QStringList all;
    for (int i = 0; i < 7; ++i)
        all << text(QString("EqaWin%1").arg(i)) << text(QString("AnsWin%1").arg(i));
    return all << text("TotalWin") << text("TotalWin0");
}

QStringList Captions(const tallimo::ShownWindow& s) { return Captions(*s.W); }

}  // namespace

class UndoWindowTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<tallimo::ShownWindow> s_;

  private slots:
    void init() {
        s_ = std::make_unique<tallimo::ShownWindow>();
        QVERIFY(s_->Active());
        s_->Type("12+3\r10/4\r7\r8\r9\r1\r2\r3\r");
    }
    void cleanup() { s_.reset(); }

    // After F the file holds the tape; Home, Clr and Ctrl+Z show what a window that loads
    // that file shows.
    void undoDrawsTheWindowAsLoadingDoes() {
        s_->Type("F");
        s_->Press(Qt::Key_Home);
        const QStringList before = Captions(*s_);
        s_->Press(Qt::Key_Escape);
        const QStringList cleared = Captions(*s_);
        QVERIFY(cleared != before);
        s_->Press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Captions(*s_), before);

        // A second window on the same folder loads the file F wrote.
        tallimo::FakePorts io;
        tallimo::TallimoWindow loaded(io, s_->Dir.path());
        QCOMPARE(Captions(loaded), before);

        s_->Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Captions(*s_), cleared);
        s_->Press(Qt::Key_Z, Qt::ControlModifier);
        s_->Press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Captions(*s_), cleared);
        QCOMPARE(s_->Io.ErrSounds(), 0);
    }

    void refusedWithTheErrorSample() {
        s_->Press(Qt::Key_Z, Qt::ControlModifier);  // rows entered are not a change
        QCOMPARE(s_->Io.ErrSounds(), 1);
        s_->Press(Qt::Key_Up);
        s_->Press(Qt::Key_Delete);
        s_->Press(Qt::Key_Delete);
        s_->Press(Qt::Key_T);
        s_->Press(Qt::Key_Z, Qt::ControlModifier);  // subtotal mode
        QCOMPARE(s_->Io.ErrSounds(), 2);
        s_->Press(Qt::Key_T);
        s_->Press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(s_->Io.ErrSounds(), 2);
        QCOMPARE(s_->W->Calculator().LastRow, std::int16_t{7});
        QCOMPARE(s_->W->Calculator().RowEqa[7], std::string("3"));
        s_->Press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(s_->W->Calculator().LastRow, std::int16_t{6});
        s_->Press(Qt::Key_Y, Qt::ControlModifier);  // nothing more to redo
        QCOMPARE(s_->Io.ErrSounds(), 3);
    }
};

QTEST_MAIN(UndoWindowTest)
#include "undo_window_test.moc"

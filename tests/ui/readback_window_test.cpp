// Read-back through the real window and the real event queue: inputs that arrive while a sample
// plays are handled between samples, stop inputs end the read-back, every other input is lost,
// what is heard is what the window shows, and closing the window ends the program.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/ui/event_loop.h"
#include "tests/ui/modal_answer.h"
#include "ui/window.h"

using tallimo::TallimoWindow;

namespace {

// Ports whose samples are logged and whose event pump is the real one, as on the desktop. A
// sample takes no time; what arrives "while it plays" is posted from OnSample and waits in
// the queue for the next pump.
class QueuePorts : public tallimo::Ports {
  public:
    tallimo::Sound PlaySample(const std::string& path) override {
        const auto slash = path.find_last_of('/');
        Heard.push_back(path.substr(slash + 1, path.size() - slash - 5));
        if (OnSample) OnSample(static_cast<int>(Heard.size()) - 1);
        return tallimo::Sound::Played;
    }
    void Beep() override { ++Beeps; }
    void PumpEvents() override { QCoreApplication::processEvents(); }
    void SetClipboard(const std::string&) override { ++ClipboardWrites; }

    std::vector<std::string> Heard;
    int Beeps = 0;
    int ClipboardWrites = 0;
    std::function<void(int index)> OnSample;

    QString HeardText() const {
        QStringList words;
        for (const std::string& w : Heard) words << QString::fromStdString(w);
        return words.join(' ');
    }
};

const char* const kLabelNames[] = {
    "EqaWin0", "EqaWin1", "EqaWin2", "EqaWin3", "EqaWin4", "EqaWin5", "EqaWin6",  "AnsWin0",
    "AnsWin1", "AnsWin2", "AnsWin3", "AnsWin4", "AnsWin5", "AnsWin6", "TotalWin", "TotalWin0"};

// Remembers the text each label last painted: what the user actually sees.
class PaintWatcher : public QObject {
  public:
    std::map<const QObject*, QString> Painted;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            Painted[watched] = static_cast<QLabel*>(watched)->text();
        }
        return false;
    }
};

// A window on QueuePorts in a fresh program folder, shown, active and painted.
struct Session {
    QTemporaryDir Dir;
    QueuePorts Io;
    std::unique_ptr<TallimoWindow> W;
    PaintWatcher Watcher;

    // Runs while sample index plays, after the check that the window shows what is read.
    std::function<void(int index)> During;
    // Every sample that started while a label still showed an older caption.
    QStringList Unshown;

    Session() {
        Io.OnSample = [this](int index) {
            const QStringList wrong = Unpainted();
            if (!wrong.isEmpty())
                Unshown << QString("sample %1: %2").arg(index).arg(wrong.join(","));
            if (During) During(index);
        };
        W = std::make_unique<TallimoWindow>(Io, Dir.path());
        for (const char* name : kLabelNames) Label(name)->installEventFilter(&Watcher);
        W->show();
        QApplication::setActiveWindow(W.get());
        if (!QTest::qWaitForWindowActive(W.get())) qWarning("window not active");
        W->repaint();
    }
    QLabel* Label(const char* name) const { return W->findChild<QLabel*>(name); }
    QPushButton* Button(const char* name) const { return W->findChild<QPushButton*>(name); }
    QWidget* KeyTarget() const {
        QWidget* f = QApplication::focusWidget();
        return f ? f : W.get();
    }
    // A key pressed while the calculator is busy: it waits in the queue like any other event.
    void PostKey(int key, const QString& text) const {
        QCoreApplication::postEvent(KeyTarget(),
                                    new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(KeyTarget(),
                                    new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    }
    void PostDigits(const QString& digits) const {
        for (QChar d : digits) PostKey(Qt::Key_0 + (d.unicode() - '0'), QString(d));
    }
    // A mouse click that the window system delivers at the next pump.
    void PostClick(const char* button) const {
        QPushButton* b = Button(button);
        QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
    }
    // Labels whose painted text differs from the caption the calculator has set.
    QStringList Unpainted() const {
        const tallimo::Calc& c = W->Calculator();
        QStringList wrong;
        for (int i = 0; i < 16; ++i) {
            const std::string& caption = i < 7     ? c.EqaWin[i]
                                         : i < 14  ? c.AnsWin[i - 7]
                                         : i == 14 ? c.TotalWin
                                                   : c.TotalWin0;
            const auto painted = Watcher.Painted.find(Label(kLabelNames[i]));
            const QString shown = painted == Watcher.Painted.end() ? "<never>" : painted->second;
            if (shown != QString::fromLatin1(caption)) wrong << kLabelNames[i];
        }
        return wrong;
    }
};

// Runs an action when its window receives the close event.
class CloseSpy : public QObject {
  public:
    explicit CloseSpy(std::function<void()> on_close) : on_close_(std::move(on_close)) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) on_close_();
        return false;
    }

  private:
    std::function<void()> on_close_;
};

}  // namespace

class ReadBackWindowTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<Session> s_;

    // Two rows, 12 and 34, and the editor on the empty new row.
    void TwoRows() {
        QTest::keyClicks(s_->KeyTarget(), "12\r34\r");
        QCOMPARE(s_->W->Calculator().LastRow, std::int16_t{1});
        QVERIFY(s_->Io.Heard.empty());
    }

  private slots:
    void init() { s_ = std::make_unique<Session>(); }
    void cleanup() { s_.reset(); }

    void aQueuedKeyStopsAfterTheSampleAndDigitsAreLost_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("Enter") << int(Qt::Key_Return) << "\r";
        QTest::newRow("=") << int(Qt::Key_Equal) << "=";
        QTest::newRow("Down") << int(Qt::Key_Down) << "";
        QTest::newRow("S") << int(Qt::Key_S) << "S";
        QTest::newRow("s") << int(Qt::Key_S) << "s";
        QTest::newRow("Escape") << int(Qt::Key_Escape) << "\x1b";
    }

    // A stop key pressed while the "3" of the second row plays stops the read-back after that
    // sample; the digits typed while the "2" played are lost, now and later; every sample is
    // heard with the window showing the row being read.
    void aQueuedKeyStopsAfterTheSampleAndDigitsAreLost() {
        QFETCH(int, key);
        QFETCH(QString, text);
        TwoRows();
        s_->During = [&](int index) {
            if (index == 1) s_->PostDigits("78");
            if (index == 3) s_->PostKey(key, text);
        };
        QTest::keyClick(s_->KeyTarget(), Qt::Key_S);
        QCOMPARE(s_->Io.HeardText(), QString("1 2 ma 3"));
        QCOMPARE(s_->Unshown, QStringList());
        const tallimo::Calc& c = s_->W->Calculator();
        QCOMPARE(c.Reading, tallimo::kOff);
        QCOMPARE(c.CurRow, std::int16_t{1});
        QCOMPARE(c.CurEqa, std::string("34"));
        QCOMPARE(s_->Label("EqaWin1")->text(), QString(" 34=="));

        // Nothing typed during the read-back turns up once it is over.
        QTest::qWait(50);
        QCOMPARE(c.CurEqa, std::string("34"));
        QCOMPARE(s_->Io.HeardText(), QString("1 2 ma 3"));
        QCOMPARE(s_->Io.Beeps, 0);
        QVERIFY(s_->Unpainted().isEmpty());
    }

    // A read-back started by the Sd button, a digit button clicked during it, then Dn.
    void clicksDuringAReadBackStartedByAClick() {
        TwoRows();
        s_->During = [&](int index) {
            if (index == 0) s_->PostClick("BtnNum55");
            if (index == 2) s_->PostClick("BtnDown");
        };
        QTest::mouseClick(s_->Button("BtnCk"), Qt::LeftButton);
        QCOMPARE(s_->Io.HeardText(), QString("1 2 ma 3"));
        QTest::qWait(50);
        const tallimo::Calc& c = s_->W->Calculator();
        QCOMPARE(c.Reading, tallimo::kOff);
        QCOMPARE(c.CurRow, std::int16_t{1});
        QCOMPARE(c.CurEqa, std::string("34"));
        QCOMPARE(QApplication::focusWidget(), s_->W->findChild<QWidget*>("VScroll"));
        QCOMPARE(s_->Unshown, QStringList());
    }

    // A read-back that is not stopped ends on the new row with everything painted.
    void aWholeReadBackEndsOnTheNewRow() {
        TwoRows();
        QTest::keyClick(s_->KeyTarget(), Qt::Key_S);
        QCOMPARE(s_->Io.HeardText(), QString("1 2 ma 3 4 ma 4 6 ma"));
        QCOMPARE(s_->Unshown, QStringList());
        QCOMPARE(s_->W->Calculator().CurRow, std::int16_t{2});
        QCOMPARE(s_->Label("EqaWin2")->text(), QString(" =="));
    }

    // The window closed by the desktop while the "2" plays: no sample starts after the close,
    // the read-back unwinds, then the question on unsaved rows comes; closing without saving
    // (or closing a saved tape, which asks nothing) ends the event loop, and nothing is saved.
    void closingDuringAReadBackEndsTheEventLoop_data() {
        QTest::addColumn<bool>("saved");
        QTest::newRow("rows not saved: asked, closed without saving") << false;
        QTest::newRow("rows saved with F: no question") << true;
    }
    void closingDuringAReadBackEndsTheEventLoop() {
        QFETCH(bool, saved);
        TwoRows();
        const QString data = QDir(s_->Dir.path()).filePath("tallimo10.txt");
        if (saved) QTest::keyClick(s_->KeyTarget(), Qt::Key_F);
        QCOMPARE(QFile::exists(data), saved);
        int heard_at_question = -1;
        bool reading_at_question = true;
        tallimo::ModalAnswer answer(tallimo::ClickButton("CloseWithoutSaving"), [&](QWidget*) {
            heard_at_question = static_cast<int>(s_->Io.Heard.size());
            reading_at_question = s_->W->Calculator().Reading != tallimo::kOff;
        });
        int heard_at_close = -1;
        s_->During = [&](int index) {
            if (index != 1) return;
            heard_at_close = index + 1;
            QMetaObject::invokeMethod(s_->W.get(), "close", Qt::QueuedConnection);
        };
        // Keys the user presses as the window goes away, still queued when the read-back has
        // unwound: they must neither type, nor save, nor start another read-back.
        CloseSpy spy([&] {
            s_->PostDigits("5");
            s_->PostKey(Qt::Key_F, "F");
            s_->PostKey(Qt::Key_S, "S");
        });
        s_->W->installEventFilter(&spy);
        QTimer::singleShot(0, s_->W.get(), [&] { QTest::keyClick(s_->KeyTarget(), Qt::Key_S); });
        QVERIFY(QApplication::quitOnLastWindowClosed());
        QCOMPARE(tallimo::RunEventLoop(std::chrono::seconds(10)), std::optional<int>(0));
        QCOMPARE(static_cast<int>(s_->Io.Heard.size()), heard_at_close);
        QCOMPARE(answer.Answered, saved ? 0 : 1);
        if (!saved) {
            QCOMPARE(answer.Text, QString("Save the tape before closing?"));
            QCOMPARE(heard_at_question, heard_at_close);
            QVERIFY(!reading_at_question);
        }
        QVERIFY(!s_->W->isVisible());
        const tallimo::Calc& c = s_->W->Calculator();
        QCOMPARE(c.Reading, tallimo::kOff);
        QCOMPARE(c.CurRow, std::int16_t{0});
        QCOMPARE(c.CurEqa, std::string("12"));
        QCOMPARE(QFile::exists(data), saved);
        if (saved) {
            QFile f(data);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("5\r\n 1 \r\n12\r\n 12 \r\n34\r\n 34 \r\n 46 \r\n"));
        }
    }
};

QTEST_MAIN(ReadBackWindowTest)
#include "readback_window_test.moc"

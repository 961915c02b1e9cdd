// A read-back whose samples take time, as the sound device's do, through the real window and its
// event queue: the window's close button and Ctrl+Q, pressed while a sample plays, give that
// sample up and end the program without waiting for it, while every other input pressed then
// waits for the sample's end and is handled between samples, as it always was.
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fake_ports.h"
#include "tests/ui/event_loop.h"
#include "tests/ui/modal_answer.h"
#include "ui/window.h"

using tallimo::TallimoWindow;

namespace {

using namespace std::chrono_literals;

// FakePorts whose read-back samples each last SampleLength on the real clock, lending the wait
// to the window as the desktop's player does. What arrives "while a sample plays" is posted
// from OnSample and waits in the queue until the window's events run. The event pump runs no
// window events, so an input reaches the calculator only through what the window took while a
// sample played.
class LongSamples : public tallimo::FakePorts {
  public:
    tallimo::Sound PlayWhile(const std::string& path, bool first_of_run,
                             const Meanwhile& meanwhile) override {
        const tallimo::Sound sound = first_of_run ? PlayFirstOfRun(path) : PlaySample(path);
        const std::size_t index = Samples.size() - 1;
        const auto end = std::chrono::steady_clock::now() + SampleLength;
        do {
            if (!meanwhile()) {
                GivenUp.push_back(index);
                return tallimo::Sound::Skipped;
            }
            std::this_thread::sleep_for(1ms);
        } while (std::chrono::steady_clock::now() < end);
        if (OnEnd) OnEnd(index);
        return sound;
    }

    // The samples the window gave up before their end.
    std::vector<std::size_t> GivenUp;
    // Runs as a sample has played to its end, before the call returns.
    std::function<void(std::size_t index)> OnEnd;

    std::size_t Playing() const { return Samples.size() - 1; }
    QString Heard() const {
        QStringList names;
        for (const std::string& s : Samples)
            names << QString::fromStdString(s.substr(0, s.size() - 4));
        return names.join(' ');
    }
};

// The calculator as a sample ended.
struct AtEnd {
    bool StopAsked;
    std::string Line;
    int Row;
};

}  // namespace

class SampleWaitTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<LongSamples> io_;
    std::unique_ptr<TallimoWindow> w_;
    std::vector<AtEnd> ends_;

    QWidget* KeyTarget() const {
        QWidget* f = QApplication::focusWidget();
        return f ? f : w_.get();
    }
    // A key pressed while the calculator is busy: it waits in the queue like any other event.
    void PostKey(int key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QCoreApplication::postEvent(KeyTarget(), new QKeyEvent(QEvent::KeyPress, key, mods, text));
        QCoreApplication::postEvent(KeyTarget(),
                                    new QKeyEvent(QEvent::KeyRelease, key, mods, text));
    }
    // A click on a button, delivered when the window's events next run.
    void PostClick(const char* name) {
        auto* b = w_->findChild<QPushButton*>(name);
        QVERIFY(b);
        QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
    }
    // Runs when sample index begins to play.
    void During(std::function<void(std::size_t index)> act) {
        io_->OnSample = [this, act = std::move(act)](const std::string&) { act(io_->Playing()); };
    }

  private slots:
    // A window with two rows, 12 and 34, typed and entered; the editor on the empty new row.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        io_ = std::make_unique<LongSamples>();
        ends_.clear();
        w_ = std::make_unique<TallimoWindow>(*io_, dir_->path());
        w_->show();
        QApplication::setActiveWindow(w_.get());
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        QTest::keyClicks(KeyTarget(), "12\r34\r");
        QCOMPARE(w_->Calculator().LastRow, std::int16_t{1});
        QVERIFY(io_->Samples.empty());
        io_->OnEnd = [this](std::size_t) {
            const tallimo::Calc& c = w_->Calculator();
            ends_.push_back({c.StopReq != tallimo::kOff, c.CurEqa, c.CurRow});
        };
    }
    void cleanup() {
        w_.reset();
        QVERIFY(!QApplication::activeModalWidget());
    }

    void aCloseGivesTheSampleUpAndEndsTheProgram_data() {
        QTest::addColumn<bool>("byCtrlQ");  // else the window's close button
        QTest::addColumn<int>("at");        // the sample playing when it comes
        QTest::addColumn<bool>("saved");    // the rows saved with F before the read-back
        QTest::newRow("close button during the 2, rows unsaved: asked once the reading unwound")
            << false << 1 << false;
        QTest::newRow("Ctrl+Q during the 2, rows saved: no question") << true << 1 << true;
        QTest::newRow("Ctrl+Q during the 2, rows unsaved") << true << 1 << false;
        QTest::newRow("close button during the first sample, which waits for the device")
            << false << 0 << true;
        QTest::newRow("Ctrl+Q during the first sample") << true << 0 << true;
    }

    // The sample the close comes in lasts ten seconds: longer than the watchdog waits, so only
    // a close that gives it up ends the event loop in time.
    void aCloseGivesTheSampleUpAndEndsTheProgram() {
        QFETCH(bool, byCtrlQ);
        QFETCH(int, at);
        QFETCH(bool, saved);
        const QString data = QDir(dir_->path()).filePath("tallimo10.txt");
        if (saved) QTest::keyClick(KeyTarget(), Qt::Key_F);
        QCOMPARE(QFile::exists(data), saved);
        io_->SampleLength = 50ms;
        int heard_at_question = -1;
        bool reading_at_question = true;
        tallimo::ModalAnswer answer(tallimo::ClickButton("CloseWithoutSaving"), [&](QWidget*) {
            heard_at_question = static_cast<int>(io_->Samples.size());
            reading_at_question = w_->Calculator().Reading != tallimo::kOff;
        });
        During([&](std::size_t index) {
            if (index != static_cast<std::size_t>(at)) return;
            io_->SampleLength = 10s;
            if (byCtrlQ) {
                PostKey(Qt::Key_Q, "\x11", Qt::ControlModifier);
            } else {
                // What the window manager sends for the close button.
                QCoreApplication::postEvent(w_->windowHandle(), new QCloseEvent);
            }
        });
        QTimer::singleShot(0, w_.get(), [&] { QTest::keyClick(KeyTarget(), Qt::Key_S); });
        QCOMPARE(tallimo::RunEventLoop(8s), std::optional<int>(0));
        QCOMPARE(io_->GivenUp, std::vector<std::size_t>{static_cast<std::size_t>(at)});
        QCOMPARE(static_cast<int>(io_->Samples.size()), at + 1);
        QCOMPARE(io_->FirstOfRun, std::vector<std::size_t>{0});
        QCOMPARE(answer.Answered, saved ? 0 : 1);
        if (!saved) {
            QCOMPARE(answer.Text, QString("Save the tape before closing?"));
            QCOMPARE(heard_at_question, at + 1);
            QVERIFY(!reading_at_question);
        }
        QVERIFY(!w_->isVisible());
        const tallimo::Calc& c = w_->Calculator();
        QCOMPARE(c.Reading, tallimo::kOff);
        QCOMPARE(c.CurRow, std::int16_t{0});
        QCOMPARE(c.CurEqa, std::string("12"));
        QCOMPARE(QFile::exists(data), saved);
    }

    void anInputWaitsForTheSamplesEnd_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("S") << "S";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("a click on Dn") << "BtnDown";
        QTest::newRow("a click on Clr") << "BtnAc";
    }

    // Digits typed while the 2 plays and a stop pressed while the 3 of the second row plays:
    // the calculator sees neither before the sample it came in has ended; then the digits are
    // lost and the read-back stops, with nothing given up and every sample heard whole.
    void anInputWaitsForTheSamplesEnd() {
        QFETCH(QString, input);
        io_->SampleLength = 100ms;
        During([&](std::size_t index) {
            if (index == 1) {
                PostKey(Qt::Key_7, "7");
                PostKey(Qt::Key_8, "8");
            }
            if (index != 3) return;
            if (input == "S") PostKey(Qt::Key_S, "s");
            if (input == "Escape") PostKey(Qt::Key_Escape, "\x1b");
            if (input == "Enter") PostKey(Qt::Key_Return, "\r");
            if (input.startsWith("Btn")) PostClick(qPrintable(input));
        });
        QTest::keyClick(KeyTarget(), Qt::Key_S);
        QCOMPARE(io_->Heard(), QString("1 2 ma 3"));
        QVERIFY(io_->GivenUp.empty());
        QCOMPARE(ends_.size(), std::size_t{4});
        for (const AtEnd& end : ends_) {
            QVERIFY(!end.StopAsked);
            QCOMPARE(end.Line, std::string(end.Row == 0 ? "12" : "34"));
        }
        const tallimo::Calc& c = w_->Calculator();
        QCOMPARE(c.Reading, tallimo::kOff);
        QCOMPARE(c.CurRow, std::int16_t{1});
        QCOMPARE(c.CurEqa, std::string("34"));
        // Nothing typed during the read-back turns up once it is over.
        QTest::qWait(50);
        QCOMPARE(c.CurEqa, std::string("34"));
        QCOMPARE(io_->Heard(), QString("1 2 ma 3"));
    }

    // A digit typed during the read-back's last sample, the pause after the total: no pump
    // comes after it, and it is typed once the read-back has ended, as it always was.
    void aKeyDuringTheLastSampleIsTypedAfterTheReadBack() {
        io_->SampleLength = 50ms;
        During([&](std::size_t index) {
            if (index == 8) PostKey(Qt::Key_7, "7");
        });
        QTest::keyClick(KeyTarget(), Qt::Key_S);
        QCOMPARE(io_->Heard(), QString("1 2 ma 3 4 ma 4 6 ma"));
        QCOMPARE(ends_.size(), std::size_t{9});
        QCOMPARE(ends_.back().Line, std::string());
        const tallimo::Calc& c = w_->Calculator();
        QCOMPARE(c.Reading, tallimo::kOff);
        QCOMPARE(c.CurRow, std::int16_t{2});
        QCOMPARE(c.CurEqa, std::string("7"));
    }
};

QTEST_MAIN(SampleWaitTest)
#include "sample_wait_test.moc"

// Benchmark of the first painted frame: the calculator's window against a bare Qt window of the
// same size, each started as a fresh process of this program, side by side and in turns. For
// each it prints the median time from starting the process to the application object being
// made, to the window being mapped (its first expose) and to its first complete frame (every
// widget painted and the frame handed to the window system), and the ratio of the frames.
// A third window, plain Qt widgets in the calculator's places, faces and first captions with
// nothing behind them, shows how much of the difference is Qt drawing those widgets and how
// much is the calculator's own.
// Prints figures; it is not a test.
// Usage: bench_first_frame [RUNS]   (under a running X server: tools/bench-first-frame.sh)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/fixed_face.h"
#include "ui/window.h"

extern char** environ;

namespace {

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Notes the first expose of the window (mapped) and, after the first paint of anything in it,
// the moment control is back in the event loop: by then the whole frame has been painted and
// flushed. Prints the clock readings, the application's first, and ends the program.
class FirstFrame : public QObject {
  public:
    FirstFrame(QWidget* window, double app_made) : window_(window), app_made_(app_made) {
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && mapped_ == 0 &&
            watched == static_cast<QObject*>(window_->windowHandle()))
            mapped_ = Now();
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QTimer::singleShot(0, [this] {
                std::printf("%.3f %.3f %.3f\n", app_made_, mapped_, Now());
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

  private:
    QWidget* window_;
    double app_made_;
    double mapped_ = 0;
    bool painted_ = false;
};

// A face of the calculator's fixed-pitch family as its window hints and smooths it.
QFont PlainFace(qreal points, bool bold) {
    QFont f = tallimo::FixedFont(points, bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleStrategy(QFont::NoSubpixelAntialias);
    return f;
}

// The calculator's labels and keys as plain widgets, in its pixels at 96 dpi, with the
// captions its first frame shows for an empty tape.
QWidget* PlainWidgets() {
    auto* window = new QWidget;
    window->setWindowTitle("Plain");
    window->setGeometry(71, 93, 329, 273);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, QColor(192, 255, 255));
    window->setPalette(pal);
    window->setAutoFillBackground(true);
    window->setFont(PlainFace(12, false));
    const auto label = [window](int x, int y, int w, const QString& text, qreal points,
                                const QColor& back, Qt::Alignment align) {
        auto* l = new QLabel(text, window);
        l->setGeometry(x, y, w, 17);
        l->setFont(PlainFace(points, true));
        l->setFrameStyle(QFrame::Box | QFrame::Plain);
        l->setAlignment(align | Qt::AlignVCenter);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, back);
        l->setPalette(p);
        l->setAutoFillBackground(true);
    };
    for (int s = 0; s < 7; ++s) {
        const QColor back = s % 2 == 0 ? QColor(255, 255, 224) : pal.color(QPalette::Base);
        label(8, 8 + 16 * s, 177, s == 0 ? " ==" : "", 9.75, back, Qt::AlignLeft);
        label(184, 8 + 16 * s, 137, s == 0 ? QString(16, ' ') : "", 9.75, back, Qt::AlignRight);
    }
    label(184, 120, 137, "", 9.75, QColor(192, 255, 255), Qt::AlignRight);
    label(8, 120, 177, "Total         ", 12, QColor(192, 255, 255), Qt::AlignRight);
    struct Key {
        const char* Caption;
        int X, Y, W, H;
    };
    const Key keys[] = {
        {"Clr", 16, 144, 33, 25},  {"7", 64, 144, 33, 25},    {"8", 104, 144, 33, 25},
        {"9", 144, 144, 33, 25},   {"Ins", 192, 144, 33, 26}, {"Del", 232, 144, 33, 25},
        {"End", 280, 144, 33, 25}, {"F", 16, 176, 33, 25},    {"4", 64, 176, 33, 26},
        {"5", 104, 176, 33, 25},   {"6", 144, 176, 33, 25},   {"Lt", 192, 176, 33, 25},
        {"Rt", 232, 176, 33, 25},  {"Up", 280, 176, 33, 25},  {"Sd", 16, 208, 33, 27},
        {"1", 64, 208, 33, 25},    {"2", 104, 208, 33, 25},   {"3", 144, 208, 33, 25},
        {"*", 192, 208, 33, 25},   {"/", 232, 208, 33, 25},   {"Dn", 280, 208, 33, 57},
        {"Tax", 16, 240, 33, 25},  {"0", 72, 240, 57, 25},    {".", 144, 240, 33, 25},
        {"+", 192, 240, 33, 25},   {"-", 232, 240, 33, 25},
    };
    for (const Key& k : keys) {
        auto* b = new QPushButton(k.Caption, window);
        b->setGeometry(k.X, k.Y, k.W, k.H);
        if (std::strlen(k.Caption) == 3) b->setFont(PlainFace(9, false));
    }
    return window;
}

// One process: the window of the given kind, shown as the program shows it.
int Child(int argc, char** argv, const std::string& kind) {
    // What the program does before its application object, and a bare window does not.
    if (kind != "bare") tallimo::PrepareFixedFace();
    QApplication app(argc, argv);
    const double app_made = Now();
    QTemporaryDir dir;
    QWidget* window = nullptr;
    if (kind == "tallimo") {
        // As the program makes it: the desktop's ports, an empty data folder, the voice
        // folder beside this program.
        window = new tallimo::TallimoWindow(
            dir.path(), QCoreApplication::applicationDirPath() + "/tallimowave");
    } else if (kind == "widgets") {
        window = PlainWidgets();
    } else {
        window = new QWidget;
        window->setWindowTitle("Bare");
        window->setGeometry(71, 93, 329, 273);
    }
    FirstFrame watch(window, app_made);
    window->show();
    return app.exec();
}

struct Times {
    double App, Mapped, Frame;  // milliseconds from the process's start
};

Times RunOnce(const char* self, const char* kind) {
    int out[2];
    if (pipe(out) != 0) std::exit(2);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* args[] = {const_cast<char*>(self), const_cast<char*>("--child"), const_cast<char*>(kind),
                    nullptr};
    pid_t pid = 0;
    const double start = Now();
    if (posix_spawn(&pid, self, &actions, nullptr, args, environ) != 0) std::exit(2);
    close(out[1]);
    char buf[128] = {};
    size_t got = 0;
    ssize_t n = 0;
    while (got < sizeof buf - 1 && (n = read(out[0], buf + got, sizeof buf - 1 - got)) > 0)
        got += static_cast<size_t>(n);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    double app = 0, mapped = 0, frame = 0;
    if (std::sscanf(buf, "%lf %lf %lf", &app, &mapped, &frame) != 3) {
        std::fprintf(stderr, "bench_first_frame: the %s window painted no frame\n", kind);
        std::exit(2);
    }
    return {app - start, mapped - start, frame - start};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--child") return Child(argc, argv, argv[2]);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    constexpr int kKinds = 3;
    const char* kinds[kKinds] = {"bare", "widgets", "tallimo"};
    std::vector<double> app[kKinds], mapped[kKinds], frame[kKinds], own[kKinds];
    for (const char* kind : kinds) RunOnce(argv[0], kind);  // warms the disk cache, the server
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < kKinds; ++k) {
            // Turning the order round each run, so that none always follows another.
            const int which = (k + i) % kKinds;
            const Times t = RunOnce(argv[0], kinds[which]);
            app[which].push_back(t.App);
            mapped[which].push_back(t.Mapped);
            frame[which].push_back(t.Frame);
            own[which].push_back(t.Frame - t.App);
        }
    }
    std::printf("first frame over %d runs each (median ms from process start)\n", runs);
    for (int k = 0; k < kKinds; ++k) {
        std::printf(
            "  %-8s application %6.2f  mapped %6.2f  painted frame %6.2f  (frame after the "
            "application %5.2f, after mapping %5.2f)\n",
            kinds[k], Median(app[k]), Median(mapped[k]), Median(frame[k]), Median(own[k]),
            Median(frame[k]) - Median(mapped[k]));
    }
    std::printf("  ratio of painted frames, tallimo / bare: %.3f\n",
                Median(frame[2]) / Median(frame[0]));
    std::printf(
        "  ratio of painted frames, plain widgets / bare: %.3f, tallimo / plain widgets: %.3f\n",
        Median(frame[1]) / Median(frame[0]), Median(frame[2]) / Median(frame[1]));
    return 0;
}

// The session bus connected ahead on a worker, on a bus of its own, while the application
// object is made: the program's own thread stays Qt's main thread, and no start hangs before
// its event loop runs. A hang there is a race, seen in a few starts in a hundred at most; so
// the start is made two hundred times, each in a process of its own with a time limit.
#include "platform/session_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

// One start as the program makes it: the bus ahead, then at once the application and a window.
int StartOnce(int argc, char** argv) {
    const tallimo::SessionBusAhead bus;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget window;
    window.show();
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        app.quit();
    });
    app.exec();
    return ran && QThread::currentThread() == app.thread() ? 0 : 1;
}

// Whether one start, in a child process, ends well within a few seconds.
bool StartsWell(const char* self) {
    char* args[] = {const_cast<char*>(self), const_cast<char*>("--once"), nullptr};
    // What Qt says on the way (no runtime folder, no session bus) is of no interest here.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &quiet, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return false;
    int status = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > give_up) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            std::fprintf(stderr, "a start hung\n");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--once") == 0) return StartOnce(argc, argv);
    // The worker runs only for a bus the desktop names (the suite runs this on a private one).
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        std::printf("skipped: no session bus\n");
        return 77;
    }
    int failed = 0;
    constexpr int kStarts = 200;
    for (int i = 0; i < kStarts; ++i) failed += !StartsWell(argv[0]);
    std::printf("%d of %d starts failed\n", failed, kStarts);
    return failed == 0 ? 0 : 1;
}

// Runs the application's event loop as the program does, with a watchdog, so that a window
// that never closes fails its test instead of hanging it.
#pragma once

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <optional>

namespace tallimo {

// The event loop's exit code once the last window has closed; nothing when the watchdog ended
// it after the limit.
inline std::optional<int> RunEventLoop(std::chrono::milliseconds limit) {
    bool timed_out = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timed_out = true;
        QCoreApplication::exit(1);
    });
    watchdog.start(limit);
    const int code = QApplication::exec();
    if (timed_out) return std::nullopt;
    return code;
}

}  // namespace tallimo

// Opening the session bus connection ahead of the accessibility bridge.
#include "platform/session_bus.h"

#include <QDBusConnection>
#include <QThread>

namespace tallimo {

SessionBusAhead::SessionBusAhead() {
    // The first thread that touches Qt becomes its main thread: this one must, before the
    // worker does, or the application object made here afterwards would not be on the main
    // thread and its window would never be painted.
    (void)QThread::currentThread();
    // Qt keeps the connection for the whole run; a bus that cannot be reached is found so
    // here once, as the bridge would find it.
    worker_ = std::thread([] { (void)QDBusConnection::sessionBus().isConnected(); });
}

SessionBusAhead::~SessionBusAhead() { worker_.join(); }

}  // namespace tallimo

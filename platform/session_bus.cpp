// Opening the session bus connection ahead of the accessibility bridge.
#include "platform/session_bus.h"

#include <QDBusConnection>
#include <QThread>

namespace tallimo {

SessionBusAhead::SessionBusAhead() {
    // The first thread that touches Qt is taken for its main thread: this one must, before
    // the worker does. Otherwise the two race while the application object is made, and now
    // and then its event loop hangs before the first frame.
    (void)QThread::currentThread();
    // Qt keeps the connection for the whole run; a bus that cannot be reached is found so
    // here once, as the bridge would find it.
    worker_ = std::thread([] { (void)QDBusConnection::sessionBus().isConnected(); });
}

SessionBusAhead::~SessionBusAhead() { worker_.join(); }

}  // namespace tallimo

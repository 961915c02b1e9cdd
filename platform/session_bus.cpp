// Opening the session bus connection ahead of the accessibility bridge.
#include "platform/session_bus.h"

#include <QDBusConnection>
#include <QThread>
#include <QtGlobal>

namespace tallimo {

SessionBusAhead::SessionBusAhead() {
    // Only a bus the desktop names is connected ahead. Without one, the bus library would go
    // looking for it by starting a helper process, and a fork while the application object is
    // being made on the main thread can leave the child stuck before it ever runs the helper,
    // and this worker, and then the bridge, waiting for it for good (seen under the address
    // sanitizer). The bridge looks for such a bus itself then, as it always did.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
    // The first thread that touches Qt is taken for its main thread: this one must, before
    // the worker does. Otherwise the two race while the application object is made, and now
    // and then its event loop hangs before the first frame.
    (void)QThread::currentThread();
    // Qt keeps the connection for the whole run; a bus that cannot be reached is found so
    // here once, as the bridge would find it.
    worker_ = std::thread([] { (void)QDBusConnection::sessionBus().isConnected(); });
}

SessionBusAhead::~SessionBusAhead() {
    if (worker_.joinable()) worker_.join();
}

}  // namespace tallimo

// The desktop's session bus, connected on a worker thread while the application object is made.
#pragma once

#include <thread>

namespace tallimo {

// The accessibility bridge that the first window starts asks the session bus whether a screen
// reader listens, and would otherwise wait on the main thread while the connection to the bus
// is opened. Made on the main thread before the application object, this opens that connection
// on a worker meanwhile, when the desktop names its bus (DBUS_SESSION_BUS_ADDRESS); the bridge
// then finds it open. Going, it waits for the worker.
class SessionBusAhead {
  public:
    SessionBusAhead();
    ~SessionBusAhead();
    SessionBusAhead(const SessionBusAhead&) = delete;
    SessionBusAhead& operator=(const SessionBusAhead&) = delete;

  private:
    std::thread worker_;
};

}  // namespace tallimo

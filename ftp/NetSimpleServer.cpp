// One-connection listener for active-mode data transfers.
#include "ftp/NetSimpleServer.h"

#include <algorithm>
#include <chrono>

#include "ftp/NetException.h"

namespace orvella {

// Listens for one active-mode data connection. BeginListen opens, binds and queues the listener;
// Listen waits under one deadline, accepts into the inherited Endpoint and drops peers other than
// AcceptFrom; BreakOff interrupts that wait from another thread. The destructor closes a listener
// that Listen never closed.
TNetSimpleServer::~TNetSimpleServer() {
  if (Listener.IsOpen) Listener.ShutSocket(true);
}

void TNetSimpleServer::BeginListen() {
  Listener.OpenSocket(kSocketTypeStream, 0);
  try {
    Listener.IP = BoundIP;
    Listener.Port = BoundPort;
    Listener.BindLocal();
    Listener.ListenQueue(1);
  } catch (...) {
    // Closes the half-set-up listener before passing the failure on, so a failed bind or listen
    // leaves no socket open.
    Listener.ShutSocket(true);
    throw;
  }
}

void TNetSimpleServer::Listen() {
  if (Endpoint.IsOpen) throw ENetAlreadyConnected();
  ClearSession();
  using Clock = std::chrono::steady_clock;
  // Computed once, so a refused peer does not restart the wait.
  const auto deadline = Clock::now() + std::chrono::milliseconds(ReadTimeout == kWaitForever ? 0 : ReadTimeout);
  for (;;) {
    CheckBrokenOff();
    int wait = kWaitForever;
    if (ReadTimeout != kWaitForever) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // Clamped at 0 so an expired deadline polls once; a negative count such as -2 would read as
      // kWaitForever.
      wait = static_cast<int>(std::max<int64_t>(left, 0));
    }
    if (!Listener.WaitReadable(wait)) {
      // A BreakOff during the wait is checked before the timeout is raised.
      CheckBrokenOff();
      RaiseTimeout();
    }
    CheckBrokenOff();
    try {
      Endpoint.AcceptInto(Listener.SocketId);
    } catch (...) {
      CheckBrokenOff();
      throw;
    }
    if (AcceptFrom.empty() || Endpoint.RemoteIP == AcceptFrom) break;
    // Anyone who can reach the port could otherwise take the transfer.
    Endpoint.ShutSocket(true);
  }
  // The connection has been taken; the listener is no longer needed.
  Listener.ShutSocket(true);
  CheckBrokenOff();
}

void TNetSimpleServer::BreakOff() {
  TNetTCPConnection::BreakOff();
  Listener.Interrupt();
}

}  // namespace orvella

// One-connection listener for active-mode data transfers.
#include "ftp/NetSimpleServer.h"

#include "ftp/NetException.h"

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
    Listener.ShutSocket(true);
    throw;
  }
}

void TNetSimpleServer::Listen() {
  if (Endpoint.IsOpen) throw ENetAlreadyConnected();
  ClearSession();
  CheckBrokenOff();
  try {
    Endpoint.AcceptInto(Listener.SocketId);
  } catch (...) {
    CheckBrokenOff();
    throw;
  }
  Listener.ShutSocket(true);
  CheckBrokenOff();
}

void TNetSimpleServer::BreakOff() {
  TNetTCPConnection::BreakOff();
  Listener.Interrupt();
}

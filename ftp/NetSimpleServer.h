// The listening side of an active-mode FTP data connection: listens on
// BoundIP:BoundPort, takes one incoming connection as its own, then behaves as
// any TNetTCPConnection.
//
// Threading: as TNetTCPConnection.
#pragma once

#include <string>

#include "ftp/NetTCPConnection.h"

namespace orvella {

class TNetSimpleServer : public TNetTCPConnection {
 public:
  TNetSimpleServer() = default;
  ~TNetSimpleServer() override;

  std::string BoundIP;  // empty for any address
  int BoundPort = 0;    // 0 lets the platform choose
  // When set, only a peer with this address is taken; others are closed and
  // the wait goes on.
  std::string AcceptFrom;
  // The listening socket; after BeginListen its IP and Port say where it listens.
  TNetSocketHandle Listener;

  // Opens the listening socket with a queue of one. Raises ENetSocketError or
  // ENetCouldNotBindSocket.
  void BeginListen();
  // Waits for the one connection (from AcceptFrom, when set), makes it this
  // connection's endpoint and closes the listening socket. The whole wait is
  // bounded by ReadTimeout; running out raises ENetReadTimeout.
  void Listen();
  // Also interrupts a wait for the incoming connection.
  void BreakOff() override;
};

}  // namespace orvella

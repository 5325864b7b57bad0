// A TCP connection that connects out to Host:Port.
//
// Typical use: set Host (a name or a dotted address) and Port, call
// OpenConnection, send and receive (NetTCPConnection.h), then HangUp.
//
// Threading: as TNetTCPConnection.
#pragma once

#include <string>

#include "ftp/NetTCPConnection.h"

namespace orvella {

enum TSocksVersion { svNoSocks, svSocks4, svSocks4A, svSocks5 };
enum TSocksAuthentication { saNoAuthentication, saUsernamePassword };

// Proxy settings. Only svNoSocks (a direct connection) is supported; any other
// version makes OpenConnection fail.
struct TSocksInfo {
  TSocksAuthentication Authentication = saNoAuthentication;
  std::string Host;
  std::string Password;
  int Port = 0;
  std::string UserID;
  TSocksVersion Version = svNoSocks;
};

class TNetTCPClient : public TNetTCPConnection {
 public:
  TNetTCPClient() = default;

  std::string BoundIP;  // local address to bind before connecting; empty for any
  std::string Host;
  TNetNotifyEvent OnConnected;
  int Port = 0;
  TSocksInfo SocksInfo;
  bool UseNagle = true;

  virtual void FireConnected();
  // Connects to Host:Port. Raises ENetAlreadyConnected when open (the
  // connection is then untouched); ENetSocketError (two-line text, e.g.
  // "Socket Error # 10061\r\nConnection refused.") or ENetCouldNotBindSocket
  // when the lookup, bind or connect fails, after closing the connection.
  virtual void OpenConnection();
  // OpenConnection, ReceiveAll, and HangUp in any case.
  virtual std::string FetchAll();
};

}  // namespace orvella

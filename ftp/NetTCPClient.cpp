// Connecting out: bind, resolve, connect, with the status events of a connection.
#include "ftp/NetTCPClient.h"

#include "ftp/NetException.h"

namespace orvella {

void TNetTCPClient::FireConnected() {
  if (OnConnected) OnConnected(this);
}

void TNetTCPClient::OpenConnection() {
  if (Endpoint.IsOpen) throw ENetAlreadyConnected();
  ClearSession();
  Endpoint.OpenSocket(kSocketTypeStream, 0);
  try {
    // Checked once the socket exists: a BreakOff from now on reaches it.
    CheckBrokenOff();
    Endpoint.IP = BoundIP;
    Endpoint.Port = 0;
    Endpoint.BindLocal();
    const bool viaProxy = SocksInfo.Version != svNoSocks;
    const std::string host = viaProxy ? SocksInfo.Host : Host;
    const int port = viaProxy ? SocksInfo.Port : Port;
    if (!TNetStack::IsDottedQuad(host)) ReportStatus(stResolving, host);
    Endpoint.SetRemote(SharedStack()->LookupHost(host), port);
    if (!UseNagle) {
      const int on = 1;
      Endpoint.SetOption(kLevelTcp, kOptionTcpNoDelay, &on, sizeof on);
    }
    ReportStatus(stConnecting, Endpoint.RemoteIP);
    const int connected = Endpoint.ConnectRemote(kAddressFamilyInet);
    CheckBrokenOff();
    SharedStack()->CheckResult(connected);
  } catch (...) {
    try {
      HangUp();
    } catch (...) {
    }
    throw;
  }
  if (InterceptEnabled()) Intercept->Connect(Endpoint);
  if (SocksInfo.Version != svNoSocks) {
    // Talking to a proxy as if it were the server would send the session to
    // the wrong peer; refuse instead.
    HangUp();
    throw ENetException("Proxy connections are not supported.");
  }
  ReportStatus(stConnected, Endpoint.RemoteIP);
  FireConnected();
}

std::string TNetTCPClient::FetchAll() {
  try {
    OpenConnection();
    std::string text = ReceiveAll();
    HangUp();
    return text;
  } catch (...) {
    HangUp();
    throw;
  }
}

}  // namespace orvella

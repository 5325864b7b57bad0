// One socket with its local and remote address: the piece of the socket layer
// a connection owns. All calls go through SharedStack (NetStack.h), so a
// handle may only be used while a network component keeps the stack alive.
//
// Threading: a handle is used by one thread at a time, except Interrupt, which
// any thread may call while the owner works: opening, accepting and closing
// the socket happen under a lock that Interrupt takes too, so it never reaches
// a socket number that was closed and handed out again.
#pragma once

#include <mutex>
#include <string>

#include "ftp/NetStack.h"

namespace orvella {

class TNetSocketHandle {
 public:
  TNetSocketHandle();
  // Freeing an open handle shuts and closes its socket.
  virtual ~TNetSocketHandle();
  TNetSocketHandle(const TNetSocketHandle&) = delete;
  TNetSocketHandle& operator=(const TNetSocketHandle&) = delete;

  // Copies the addresses (IP, Port, RemoteIP, RemotePort), never the socket.
  void Assign(const TNetSocketHandle& source);

  TNetSocket SocketId = kInvalidSocket;  // -1 when none
  bool IsOpen = false;
  std::string IP;          // local address; empty means any
  std::string RemoteIP;
  int Port = 0;            // local port; 0 means any
  int RemotePort = 0;

  // Closes any open socket first, then opens a new one. Raises ENetInvalidSocket.
  void OpenSocket(int type = kSocketTypeStream, int protocol = 0);
  // Nothing when not open. Otherwise shuts sending down, closes the socket
  // (results not looked at) and clears the addresses.
  virtual void ShutSocket(bool clearLocal);
  void ClearAddresses(bool clearLocal);
  // Shuts sending down (the peer reads an end of data) and keeps the socket
  // open for reading. Nothing when not open.
  void ShutSending();
  // Binds to IP:Port. Raises ENetCouldNotBindSocket when the address is in
  // use, ENetSocketError for other failures.
  void BindLocal();
  // Connects to RemoteIP:RemotePort; returns the platform result unchecked
  // (-1 on failure; the caller checks it with CheckResult).
  virtual int ConnectRemote(int family = kAddressFamilyInet);
  void SetRemote(const std::string& address, int port);
  // The platform results, unchecked.
  int SendBytes(const void* buffer, int length, int flags = 0);
  int ReceiveBytes(void* buffer, int length, int flags = 0);
  // Sends up to length bytes of the file from offset (TNetStack::SockSendFile).
  int SendFileBytes(intptr_t file, int64_t offset, int length, int timeout);
  virtual int ReceiveBytesFrom(void* buffer, int length, int flags, std::string& fromIP, int& fromPort);
  // Raises ENetSocketError on failure.
  void SetOption(int level, int option, const void* value, int length);
  void ListenQueue(int queueLength);
  void AcceptInto(TNetSocket listener);
  // True when the socket has something to read (or was closed by the peer)
  // within the timeout (ms, or kWaitForever). A timeout or failed wait gives
  // false. REQUIRES: open, otherwise raises ENetConnClosedGracefully.
  bool WaitReadable(int timeout);
  // True when a send would not wait (or would fail at once) within the
  // timeout. REQUIRES: open, otherwise raises ENetConnClosedGracefully.
  bool WaitWritable(int timeout);
  void RefreshLocal();
  void RefreshRemote();
  // Shuts the open socket down in both directions without closing it, so that
  // a call blocked on it in another thread (a wait, a receive, a send, a
  // connect or an accept) returns at once. Nothing when the handle is closed.
  // The owner still closes the socket as usual.
  void Interrupt();
  // Like Interrupt, but the peer is told by a reset, never by an end of data
  // (SockAbort): for a connection whose work did not finish.
  void Abort();
  // Nothing when not open. Otherwise closes the socket with a reset (zero
  // linger, no shutdown) and clears the addresses: the peer sees the
  // connection fail, not end.
  void ResetSocket(bool clearLocal);

 private:
  // Makes `socket` the handle's open socket.
  void adopt(TNetSocket socket);
  std::mutex FLock;
};

}  // namespace orvella

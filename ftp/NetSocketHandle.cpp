// A socket with its addresses over the shared socket layer.
#include "ftp/NetSocketHandle.h"

#include "ftp/NetException.h"

namespace orvella {

namespace {

// Wraps one socket of the shared stack with its local and remote addresses. OpenSocket and
// AcceptInto install a socket through adopt, ShutSocket and ResetSocket close it with an end of
// data or a reset, and Interrupt and Abort reach it from another thread. SocketId and IsOpen are
// changed under FLock, which the cross-thread calls take too. Local and remote addresses are read
// back from the stack after a bind, a successful connect or an accept.
TNetStack& stack() { return *SharedStack(); }

}  // namespace

// Starts with no socket and every address cleared.
TNetSocketHandle::TNetSocketHandle() { ClearAddresses(true); }

TNetSocketHandle::~TNetSocketHandle() {
  // Only a live stack can close the socket; a handle outlives it only when it
  // was never opened.
  if (IsOpen && SharedStack()) ShutSocket(true);
}

void TNetSocketHandle::Assign(const TNetSocketHandle& source) {
  IP = source.IP;
  Port = source.Port;
  RemoteIP = source.RemoteIP;
  RemotePort = source.RemotePort;
}

void TNetSocketHandle::OpenSocket(int type, int protocol) {
  // Any previous socket is closed and its local address cleared before the new one is adopted.
  ShutSocket(true);
  adopt(stack().NewStreamSocket(type, protocol));
}

void TNetSocketHandle::adopt(TNetSocket socket) {
  std::lock_guard<std::mutex> guard(FLock);
  SocketId = socket;
  IsOpen = true;
}

void TNetSocketHandle::ShutSocket(bool clearLocal) {
  if (!IsOpen) return;
  {
    std::lock_guard<std::mutex> guard(FLock);
    // IsOpen and SocketId change under the same lock as the close, so an Interrupt waiting on
    // FLock then finds the handle closed.
    IsOpen = false;
    stack().SockShutdown(SocketId, 1);
    stack().SockClose(SocketId);
    SocketId = kInvalidSocket;
  }
  ClearAddresses(clearLocal);
}

void TNetSocketHandle::ShutSending() {
  std::lock_guard<std::mutex> guard(FLock);
  if (IsOpen) stack().SockShutdown(SocketId, 1);
}

void TNetSocketHandle::ResetSocket(bool clearLocal) {
  if (!IsOpen) return;
  {
    std::lock_guard<std::mutex> guard(FLock);
    IsOpen = false;
    // Aborting before the close makes the close send a reset instead of an end of data.
    stack().SockAbort(SocketId);
    stack().SockClose(SocketId);
    SocketId = kInvalidSocket;
  }
  ClearAddresses(clearLocal);
}

void TNetSocketHandle::Abort() {
  std::lock_guard<std::mutex> guard(FLock);
  // Uses SharedStack directly, unlike stack(), so a handle that outlives the stack does nothing
  // instead of dereferencing a null pointer.
  if (IsOpen && SharedStack()) SharedStack()->SockAbort(SocketId);
}

void TNetSocketHandle::Interrupt() {
  std::lock_guard<std::mutex> guard(FLock);
  // Direction 2 shuts both ways, which also makes a pending connect fail at once.
  if (IsOpen && SharedStack()) SharedStack()->SockShutdown(SocketId, 2);
}

void TNetSocketHandle::ClearAddresses(bool clearLocal) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    IsOpen = false;
    SocketId = kInvalidSocket;
  }
  // With clearLocal false, IP and Port survive; the remote address is always cleared.
  if (clearLocal) {
    IP.clear();
    Port = 0;
  }
  RemoteIP.clear();
  RemotePort = 0;
}

void TNetSocketHandle::BindLocal() {
  // Address-in-use is tolerated by CheckResult only to be raised as ENetCouldNotBindSocket; any
  // other failure raises ENetSocketError inside CheckResult.
  if (stack().CheckResult(stack().SockBind(SocketId, kAddressFamilyInet, IP, Port), {kErrorAddressInUse}))
    throw ENetCouldNotBindSocket();
  // After a bind to port 0, Port holds the port the platform chose.
  RefreshLocal();
}

int TNetSocketHandle::ConnectRemote(int family) {
  int result = stack().SockConnect(SocketId, family, RemoteIP, RemotePort);
  // Addresses are read back only on success; the result goes back unchecked.
  if (result != -1) {
    RefreshLocal();
    RefreshRemote();
  }
  return result;
}

void TNetSocketHandle::SetRemote(const std::string& address, int port) {
  RemoteIP = address;
  RemotePort = port;
}

int TNetSocketHandle::SendBytes(const void* buffer, int length, int flags) {
  return stack().SockSend(SocketId, buffer, length, flags);
}

int TNetSocketHandle::SendFileBytes(intptr_t file, int64_t offset, int length, int timeout) {
  return stack().SockSendFile(SocketId, file, offset, length, timeout);
}

int TNetSocketHandle::ReceiveBytes(void* buffer, int length, int flags) {
  return stack().SockReceive(SocketId, buffer, length, flags);
}

int TNetSocketHandle::ReceiveBytesFrom(void* buffer, int length, int flags, std::string& fromIP, int& fromPort) {
  return stack().SockReceiveFrom(SocketId, buffer, length, flags, fromIP, fromPort);
}

void TNetSocketHandle::SetOption(int level, int option, const void* value, int length) {
  stack().CheckResult(stack().SockSetOption(SocketId, level, option, value, length));
}

void TNetSocketHandle::ListenQueue(int queueLength) { stack().CheckResult(stack().SockListen(SocketId, queueLength)); }

void TNetSocketHandle::AcceptInto(TNetSocket listener) {
  std::string remoteIP;
  int remotePort = 0;
  TNetSocket accepted = stack().SockAccept(listener, remoteIP, remotePort);
  // A failed accept raises before adopt, so the handle keeps its former state.
  stack().CheckResult(accepted);
  adopt(accepted);
  RefreshLocal();
  RefreshRemote();
}

bool TNetSocketHandle::WaitReadable(int timeout) {
  if (!IsOpen) throw ENetConnClosedGracefully();
  std::vector<TNetSocket> readList{SocketId};
  // Only 1 means ready: 0 is a timeout and -1 a failed wait, both give false.
  return stack().SockSelect(&readList, nullptr, nullptr, timeout) == 1;
}

bool TNetSocketHandle::WaitWritable(int timeout) {
  if (!IsOpen) throw ENetConnClosedGracefully();
  std::vector<TNetSocket> writeList{SocketId};
  return stack().SockSelect(nullptr, &writeList, nullptr, timeout) == 1;
}

void TNetSocketHandle::RefreshLocal() { stack().LocalAddress(SocketId, IP, Port); }

void TNetSocketHandle::RefreshRemote() { stack().PeerAddress(SocketId, RemoteIP, RemotePort); }

}  // namespace orvella

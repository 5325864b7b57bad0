// The Windows binding of the socket layer: "wsock32.dll" loaded by name, its
// calls looked up by name, started with WSAStartup 1.1. Its error numbers are
// the layer's codes as they are; waits use select on sets of at most 64.
#include "ftp/NetStackWinsock.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>

#include "ftp/NetException.h"
#include "ftp/NetGlobal.h"
#include "platform/Text.h"

namespace orvella {

namespace {

thread_local int tLastError = 0;

// The platform's sets hold this many sockets.
constexpr size_t kMaxSetSize = 64;
static_assert(FD_SETSIZE >= kMaxSetSize, "a set must hold the 64 sockets the layer allows");

SOCKET platformSocket(TNetSocket socket) { return static_cast<SOCKET>(static_cast<intptr_t>(socket)); }

TNetSocket layerSocket(SOCKET socket) {
  return socket == INVALID_SOCKET ? kInvalidSocket : static_cast<TNetSocket>(socket);
}

// Sockets whose owner stopped them for good (shutdown of both directions)
// while another thread may be waiting in a connect: shutdown alone does not
// end a connect on Windows, so the connect looks here between short waits.
std::mutex gStoppedLock;
std::set<SOCKET> gStopped;

bool isStopped(SOCKET socket) {
  std::lock_guard<std::mutex> guard(gStoppedLock);
  return gStopped.count(socket) != 0;
}

void forgetStopped(SOCKET socket) {
  std::lock_guard<std::mutex> guard(gStoppedLock);
  gStopped.erase(socket);
}

// A socket handle is not passed on to programs started later (the product
// started from the window must not hold a data connection).
void keepToThisProcess(SOCKET socket) {
  SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}

bool inSet(SOCKET socket, const fd_set& set) {
  for (u_int i = 0; i < set.fd_count; ++i)
    if (set.fd_array[i] == socket) return true;
  return false;
}

// The Windows Sockets code of a system error that an overlapped send ends with.
int socketCodeOfSystemError(DWORD error) {
  switch (error) {
    case ERROR_NETNAME_DELETED: return 10054;      // the peer reset the connection
    case ERROR_CONNECTION_ABORTED: return 10053;
    case ERROR_OPERATION_ABORTED: return 10004;    // cancelled
    case ERROR_GRACEFUL_DISCONNECT: return 10058;
    default: return static_cast<int>(error);
  }
}

}  // namespace

TNetStackWinsock::TNetStackWinsock(const std::string& libraryName) {
  FLibrary = LoadModule(libraryName);
  if (!FLibrary) throw ENetStackCanNotLoadWinsock(libraryName);
  WSADATA data{};
  if (!BindSocketCalls(FLibrary, FCalls) || FCalls.WSAStartup(0x0101, &data) != 0) {
    FreeModule(FLibrary);
    throw ENetStackInitializationFailed();
  }
  FVersionInfo.Name = "Winsock stack";
  FVersionInfo.Version = data.wVersion;
  FVersionInfo.HighVersion = data.wHighVersion;
  FVersionInfo.Description = std::string(data.szDescription, strnlen(data.szDescription, 256));
  FVersionInfo.SystemStatus = std::string(data.szSystemStatus, strnlen(data.szSystemStatus, 128));
  FVersionInfo.MaxSockets = data.iMaxSockets;
  FVersionInfo.MaxDatagramSize = data.iMaxUdpDg;
}

TNetStackWinsock::~TNetStackWinsock() {
  if (FCalls.WSACancelBlockingCall) FCalls.WSACancelBlockingCall();
  FCalls.WSACleanup();
  FreeModule(FLibrary);
}

int TNetStackWinsock::fail() { return failWithCode(FCalls.WSAGetLastError()); }

int TNetStackWinsock::failWithCode(int code) {
  tLastError = code;
  return -1;
}

void TNetStackWinsock::makeAddress(const std::string& address, int port, sockaddr_in& record) {
  std::memset(&record, 0, sizeof record);
  record.sin_family = AF_INET;
  record.sin_port = FCalls.hostToNetShort(static_cast<u_short>(port));
  uint8_t bytes[4] = {0, 0, 0, 0};
  if (!address.empty()) TextToAddress(address, bytes);
  std::memcpy(&record.sin_addr, bytes, 4);
}

void TNetStackWinsock::readAddress(const sockaddr_in& record, std::string& address, int& port) {
  uint8_t bytes[4];
  std::memcpy(bytes, &record.sin_addr, 4);
  address = AddressToText(bytes);
  port = FCalls.netToHostShort(record.sin_port);
}

TNetSocket TNetStackWinsock::SockAccept(TNetSocket listener, std::string& remoteIP, int& remotePort) {
  if (isStopped(platformSocket(listener))) return failWithCode(10004);  // WSAEINTR: stopped by its owner
  sockaddr_in record{};
  int length = sizeof record;
  const SOCKET socket = FCalls.accept(platformSocket(listener), reinterpret_cast<sockaddr*>(&record), &length);
  if (socket == INVALID_SOCKET) return fail();
  keepToThisProcess(socket);
  readAddress(record, remoteIP, remotePort);
  return layerSocket(socket);
}

int TNetStackWinsock::SockBind(TNetSocket socket, int, const std::string& address, int port) {
  sockaddr_in record;
  makeAddress(address, port, record);
  return FCalls.bind(platformSocket(socket), reinterpret_cast<sockaddr*>(&record), sizeof record) == 0 ? 0 : fail();
}

int TNetStackWinsock::SockClose(TNetSocket socket) {
  forgetStopped(platformSocket(socket));
  return FCalls.closesocket(platformSocket(socket)) == 0 ? 0 : fail();
}

int TNetStackWinsock::SockConnect(TNetSocket socket, int, const std::string& address, int port) {
  const SOCKET s = platformSocket(socket);
  sockaddr_in record;
  makeAddress(address, port, record);
  // The connect runs in the background while this thread waits in short
  // steps, so that a stop from another thread (SockShutdown) ends the wait.
  u_long on = 1, off = 0;
  if (FCalls.ioctlsocket(s, FIONBIO, &on) != 0) return fail();
  int result = FCalls.connect(s, reinterpret_cast<sockaddr*>(&record), sizeof record) == 0 ? 0 : fail();
  while (result != 0 && LastErrorCode() == kErrorWouldBlock) {
    if (isStopped(s)) {
      result = failWithCode(10004);  // WSAEINTR: the wait was given up
      break;
    }
    fd_set writable, failed;
    writable.fd_count = failed.fd_count = 1;
    writable.fd_array[0] = failed.fd_array[0] = s;
    timeval step{0, 100 * 1000};
    const int ready = FCalls.select(0, nullptr, &writable, &failed, &step);
    if (ready == SOCKET_ERROR) {
      result = fail();
    } else if (ready > 0 && inSet(s, failed)) {
      int error = 0;
      int length = sizeof error;
      FCalls.getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
      result = failWithCode(error != 0 ? error : 10061);
    } else if (ready > 0) {
      result = 0;
    }
  }
  FCalls.ioctlsocket(s, FIONBIO, &off);
  return result;
}

std::string TNetStackWinsock::HostToAddress(const std::string& host) { return HostToAddresses(host).front(); }

std::vector<std::string> TNetStackWinsock::HostToAddresses(const std::string& host) {
  // The library keeps the result per thread, so threads do not disturb each other.
  const hostent* entry = FCalls.gethostbyname(host.c_str());
  if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list || !entry->h_addr_list[0])
    CheckResult(entry ? failWithCode(11004) : fail());
  std::vector<std::string> addresses;
  for (char** item = entry->h_addr_list; *item; ++item) {
    const std::string address = AddressToText(reinterpret_cast<const uint8_t*>(*item));
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
  }
  return addresses;
}

std::string TNetStackWinsock::LocalHostName() {
  char name[251] = {};
  FCalls.gethostname(name, 250);
  return std::string(name);
}

std::string TNetStackWinsock::AddressToHostName(const std::string& address) {
  uint8_t bytes[4];
  TextToAddress(address, bytes);
  const hostent* entry = FCalls.gethostbyaddr(reinterpret_cast<const char*>(bytes), 4, AF_INET);
  if (!entry) CheckResult(fail());
  return std::string(entry->h_name);
}

int TNetStackWinsock::ServiceToPort(const std::string& service) {
  if (const servent* found = FCalls.getservbyname(service.c_str(), nullptr))
    return FCalls.netToHostShort(static_cast<u_short>(found->s_port));
  int32_t port;
  if (!TryStrToInt(service, port)) throw ENetInvalidServiceName(service);
  return port;
}

std::vector<std::string> TNetStackWinsock::PortToServices(int port) {
  std::vector<std::string> names;
  if (const servent* found = FCalls.getservbyport(FCalls.hostToNetShort(static_cast<u_short>(port)), nullptr)) {
    names.emplace_back(found->s_name);
    for (char** alias = found->s_aliases; alias && *alias; ++alias) names.emplace_back(*alias);
  }
  return names;
}

uint16_t TNetStackWinsock::HostToNetShort(uint16_t value) { return FCalls.hostToNetShort(value); }
uint16_t TNetStackWinsock::NetToHostShort(uint16_t value) { return FCalls.netToHostShort(value); }
uint32_t TNetStackWinsock::HostToNetLong(uint32_t value) { return FCalls.hostToNetLong(value); }
uint32_t TNetStackWinsock::NetToHostLong(uint32_t value) { return FCalls.netToHostLong(value); }

int TNetStackWinsock::SockListen(TNetSocket socket, int queueLength) {
  return FCalls.listen(platformSocket(socket), queueLength) == 0 ? 0 : fail();
}

int TNetStackWinsock::SockReceive(TNetSocket socket, void* buffer, int length, int flags) {
  // A socket stopped without a shutdown (SockAbort) would let the call wait.
  const SOCKET s = platformSocket(socket);
  if (isStopped(s)) return failWithCode(10004);
  const bool noWait = (flags & kReceiveNoWait) != 0;
  // As for a send: non-blocking for this one receive only.
  u_long on = 1, off = 0;
  if (noWait && FCalls.ioctlsocket(s, FIONBIO, &on) != 0) return fail();
  const int n = FCalls.recv(s, static_cast<char*>(buffer), length, flags & ~kReceiveNoWait);
  const int error = n == SOCKET_ERROR ? FCalls.WSAGetLastError() : 0;
  if (noWait) FCalls.ioctlsocket(s, FIONBIO, &off);
  return n == SOCKET_ERROR ? failWithCode(error) : n;
}

int TNetStackWinsock::SockReceiveFrom(TNetSocket socket, void* buffer, int length, int flags, std::string& fromIP,
                                      int& fromPort) {
  sockaddr_in record{};
  int size = sizeof record;
  const int n = FCalls.recvfrom(platformSocket(socket), static_cast<char*>(buffer), length, flags,
                                reinterpret_cast<sockaddr*>(&record), &size);
  if (n == SOCKET_ERROR) return fail();
  readAddress(record, fromIP, fromPort);
  return n;
}

int TNetStackWinsock::SockSelect(std::vector<TNetSocket>* readList, std::vector<TNetSocket>* writeList,
                                 std::vector<TNetSocket>* errorList, int timeout) {
  std::vector<TNetSocket>* lists[3] = {readList, writeList, errorList};
  size_t total = 0;
  for (std::vector<TNetSocket>* list : lists) {
    if (!list) continue;
    if (list->size() > kMaxSetSize) throw ENetStackSetSizeExceeded();
    total += list->size();
  }
  // Windows refuses a wait on three empty sets; there is nothing to wait for.
  if (total == 0) return 0;

  // The wait goes in short steps: a socket stopped from another thread
  // (shutdown does not wake a waiting select on Windows) then counts as
  // ready, as it does on Linux, and the caller sees the stop.
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout < 0 ? 0 : timeout);
  fd_set sets[3];
  int result = 0;
  for (;;) {
    std::vector<TNetSocket> stopped[3];
    int stoppedCount = 0;
    for (int l = 0; l < 3; ++l) {
      if (!lists[l]) continue;
      for (TNetSocket s : *lists[l])
        if (isStopped(platformSocket(s))) {
          stopped[l].push_back(s);
          ++stoppedCount;
        }
    }
    if (stoppedCount > 0) {
      for (int l = 0; l < 3; ++l)
        if (lists[l]) *lists[l] = std::move(stopped[l]);
      return stoppedCount;
    }
    long step = 100;
    if (timeout != kWaitForever) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      step = std::max<long>(0, std::min<long>(step, static_cast<long>(left)));
    }
    for (int l = 0; l < 3; ++l) {
      sets[l].fd_count = 0;
      if (lists[l])
        for (TNetSocket s : *lists[l]) sets[l].fd_array[sets[l].fd_count++] = platformSocket(s);
    }
    timeval limit{step / 1000, (step % 1000) * 1000};
    result = FCalls.select(0, lists[0] ? &sets[0] : nullptr, lists[1] ? &sets[1] : nullptr,
                           lists[2] ? &sets[2] : nullptr, &limit);
    if (result != 0) break;
    if (timeout != kWaitForever && Clock::now() >= deadline) break;
  }
  if (result == SOCKET_ERROR) return fail();
  for (int l = 0; l < 3; ++l) {
    if (!lists[l]) continue;
    std::vector<TNetSocket> readySockets;
    for (TNetSocket s : *lists[l])
      if (inSet(platformSocket(s), sets[l])) readySockets.push_back(s);
    *lists[l] = std::move(readySockets);
  }
  return result;
}

int TNetStackWinsock::SockSend(TNetSocket socket, const void* buffer, int length, int flags) {
  const SOCKET s = platformSocket(socket);
  if (isStopped(s)) return failWithCode(10004);  // stopped by its owner (SockAbort)
  const bool noWait = (flags & kSendNoWait) != 0;
  // Windows has no per-call flag for it: the socket is non-blocking for this
  // one send only.
  u_long on = 1, off = 0;
  if (noWait && FCalls.ioctlsocket(s, FIONBIO, &on) != 0) return fail();
  const int n = FCalls.send(s, static_cast<const char*>(buffer), length, flags & ~kSendNoWait);
  const int error = n == SOCKET_ERROR ? FCalls.WSAGetLastError() : 0;
  if (noWait) FCalls.ioctlsocket(s, FIONBIO, &off);
  return n == SOCKET_ERROR ? failWithCode(error) : n;
}

int TNetStackWinsock::peerEnded(SOCKET s) {
  fd_set readable;
  readable.fd_count = 1;
  readable.fd_array[0] = s;
  const timeval now{0, 0};
  if (FCalls.select(0, &readable, nullptr, nullptr, &now) != 1) return 0;
  char byte;
  const int n = FCalls.recv(s, &byte, 1, MSG_PEEK);
  if (n == 0) return 10058;
  if (n == SOCKET_ERROR) {
    const int error = FCalls.WSAGetLastError();
    return error == WSAEWOULDBLOCK ? 0 : error;
  }
  return 0;  // the peer sent something; that is no reason to stop
}

int TNetStackWinsock::SockSendFile(TNetSocket socket, intptr_t file, int64_t offset, int length, int timeout) {
  if (!FCalls.TransmitFile) return failWithCode(kErrorOperationNotSupported);
  const SOCKET s = platformSocket(socket);
  if (isStopped(s)) return failWithCode(10004);  // stopped by its owner (SockAbort)
  // The piece goes out as a whole, so it is sent overlapped and waited for
  // in short steps: a stop from another thread then ends the wait, and the
  // timeout bounds it, as the waits of this layer do.
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
  overlapped.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!overlapped.hEvent) return failWithCode(kErrorOperationNotSupported);
  const HANDLE socketHandle = reinterpret_cast<HANDLE>(s);
  int error = 0;
  if (!FCalls.TransmitFile(s, reinterpret_cast<HANDLE>(file), static_cast<DWORD>(length), 0, &overlapped,
                           nullptr, 0)) {
    error = FCalls.WSAGetLastError();
    if (error == WSA_IO_PENDING) error = 0;
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout < 0 ? 0 : timeout);
  while (error == 0 && WaitForSingleObject(overlapped.hEvent, 50) == WAIT_TIMEOUT) {
    if (isStopped(s)) error = 10004;
    else if (timeout != kWaitForever && Clock::now() >= deadline) error = kErrorTimedOut;
    else error = peerEnded(s);
    if (error == 0) continue;
    CancelIo(socketHandle);
    WaitForSingleObject(overlapped.hEvent, INFINITE);
  }
  DWORD sent = 0;
  if (error == 0 && !GetOverlappedResult(socketHandle, &overlapped, &sent, FALSE))
    error = socketCodeOfSystemError(GetLastError());
  CloseHandle(overlapped.hEvent);
  // A file the system cannot send this way goes the ordinary way.
  if (error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED)
    return failWithCode(kErrorOperationNotSupported);
  if (error != 0) return failWithCode(error);
  return static_cast<int>(sent);
}

int TNetStackWinsock::SockSendTo(TNetSocket socket, const void* buffer, int length, int flags,
                                 const std::string& address, int port) {
  sockaddr_in record;
  makeAddress(address, port, record);
  const int n = FCalls.sendto(platformSocket(socket), static_cast<const char*>(buffer), length, flags,
                              reinterpret_cast<sockaddr*>(&record), sizeof record);
  return n == SOCKET_ERROR ? fail() : n;
}

int TNetStackWinsock::SockSetOption(TNetSocket socket, int level, int option, const void* value, int length) {
  return FCalls.setsockopt(platformSocket(socket), level, option, static_cast<const char*>(value), length) == 0
             ? 0
             : fail();
}

TNetSocket TNetStackWinsock::SockCreate(int family, int type, int protocol) {
  const SOCKET socket = FCalls.socket(family, type, protocol);
  if (socket == INVALID_SOCKET) return fail();
  keepToThisProcess(socket);
  return layerSocket(socket);
}

int TNetStackWinsock::SockShutdown(TNetSocket socket, int how) {
  if (how == 2) {
    std::lock_guard<std::mutex> guard(gStoppedLock);
    gStopped.insert(platformSocket(socket));
  }
  return FCalls.shutdown(platformSocket(socket), how) == 0 ? 0 : fail();
}

int TNetStackWinsock::SockAbort(TNetSocket socket) {
  // No shutdown: it would tell the peer "end of data" first. The waits of
  // this layer look for stopped sockets between their short steps, and the
  // zero linger makes the owner's close a reset.
  {
    std::lock_guard<std::mutex> guard(gStoppedLock);
    gStopped.insert(platformSocket(socket));
  }
  const linger immediate{1, 0};
  return FCalls.setsockopt(platformSocket(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&immediate),
                           sizeof immediate) == 0
             ? 0
             : fail();
}

int TNetStackWinsock::LastErrorCode() { return tLastError; }

void TNetStackWinsock::PeerAddress(TNetSocket socket, std::string& address, int& port) {
  sockaddr_in record{};
  int length = sizeof record;
  CheckResult(FCalls.getpeername(platformSocket(socket), reinterpret_cast<sockaddr*>(&record), &length) == 0 ? 0
                                                                                                           : fail());
  readAddress(record, address, port);
}

void TNetStackWinsock::LocalAddress(TNetSocket socket, std::string& address, int& port) {
  sockaddr_in record{};
  int length = sizeof record;
  CheckResult(FCalls.getsockname(platformSocket(socket), reinterpret_cast<sockaddr*>(&record), &length) == 0 ? 0
                                                                                                           : fail());
  readAddress(record, address, port);
}

}  // namespace orvella

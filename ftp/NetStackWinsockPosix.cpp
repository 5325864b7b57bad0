// The Linux binding of the socket layer: the C library's calls, looked up by
// name. Sends never raise SIGPIPE (MSG_NOSIGNAL), waits use poll, lookups use
// getaddrinfo, and every socket is closed on exec. A connect runs without
// blocking and is waited on together with a wake-up descriptor, so that a stop
// from another thread ends it wherever it stands.
#include "ftp/NetStackWinsock.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "ftp/NetException.h"
#include "ftp/NetGlobal.h"

namespace orvella {

namespace {

thread_local int tLastError = 0;

// Keeps a send into a connection the peer has closed from ending the process
// with SIGPIPE where the call has no MSG_NOSIGNAL (sending a file): the signal
// is held back on this thread while the call runs, and one it raised is taken
// away unseen, unless one was pending already.
class QuietBrokenPipe {
 public:
  QuietBrokenPipe() {
    sigemptyset(&FPipe);
    sigaddset(&FPipe, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    FWasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &FPipe, &FBefore);
  }
  ~QuietBrokenPipe() { pthread_sigmask(SIG_SETMASK, &FBefore, nullptr); }
  QuietBrokenPipe(const QuietBrokenPipe&) = delete;
  QuietBrokenPipe& operator=(const QuietBrokenPipe&) = delete;

  // brokenPipe: the call failed with EPIPE, so the system raised the signal.
  void Settle(bool brokenPipe) const {
    if (!brokenPipe || FWasPending) return;
    const timespec none{};
    while (sigtimedwait(&FPipe, nullptr, &none) < 0 && errno == EINTR) {
    }
  }

 private:
  sigset_t FPipe;
  sigset_t FBefore;
  bool FWasPending = false;
};

// Sets of more sockets than this are refused, as the fixed-size sets of the
// Windows Sockets interface are; poll itself has no such limit.
constexpr size_t kMaxSetSize = 64;

// The code of a connect that its owner stopped (WSAEINTR).
constexpr int kErrorInterrupted = 10004;

// Sockets their owner stopped for good (SockShutdown of both directions or
// SockAbort), and the wake-up descriptor of each connect that waits. A stop
// that comes before the connect starts is found in the set; one that comes
// while it waits signals its descriptor. A socket leaves the set when closed.
std::mutex gStopLock;
std::set<int> gStopped;
std::map<int, int> gConnectWakeUps;

void markStopped(int socket) {
  std::lock_guard<std::mutex> guard(gStopLock);
  gStopped.insert(socket);
  const auto waiting = gConnectWakeUps.find(socket);
  if (waiting != gConnectWakeUps.end()) {
    const uint64_t one = 1;
    // An eventfd write of 1 cannot fail short of a counter overflow.
    (void)!::write(waiting->second, &one, sizeof one);
  }
}

// Registers a wake-up descriptor for a connect on the socket; -1 with the
// error code in `code` when the socket was stopped already or no descriptor
// could be had.
int beginConnectWait(int socket, int& code) {
  std::lock_guard<std::mutex> guard(gStopLock);
  if (gStopped.count(socket) != 0) {
    code = kErrorInterrupted;
    return -1;
  }
  const int wakeUp = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeUp < 0) {
    code = SocketCodeFromErrno(errno);
    return -1;
  }
  gConnectWakeUps[socket] = wakeUp;
  return wakeUp;
}

// True when the socket was stopped meanwhile.
bool endConnectWait(int socket, int wakeUp) {
  std::lock_guard<std::mutex> guard(gStopLock);
  gConnectWakeUps.erase(socket);
  ::close(wakeUp);
  return gStopped.count(socket) != 0;
}

}  // namespace

TNetStackWinsock::TNetStackWinsock(const std::string& libraryName) {
  FLibrary = LoadModule(libraryName);
  if (!FLibrary) throw ENetStackCanNotLoadWinsock(libraryName);
  if (!BindSocketCalls(FLibrary, FCalls)) {
    FreeModule(FLibrary);
    throw ENetStackInitializationFailed();
  }
  FVersionInfo.Name = libraryName;
  FVersionInfo.Version = 0x0101;
  FVersionInfo.HighVersion = 0x0101;
  FVersionInfo.Description = "Berkeley sockets through " + libraryName;
  FVersionInfo.SystemStatus = "Running";
  FVersionInfo.MaxSockets = 32767;
  FVersionInfo.MaxDatagramSize = 65507;
}

TNetStackWinsock::~TNetStackWinsock() { FreeModule(FLibrary); }

int TNetStackWinsock::fail() { return failWithCode(SocketCodeFromErrno(errno)); }

int TNetStackWinsock::failWithCode(int code) {
  tLastError = code;
  return -1;
}

void TNetStackWinsock::makeAddress(const std::string& address, int port, sockaddr_in& record) {
  std::memset(&record, 0, sizeof record);
  record.sin_family = AF_INET;
  record.sin_port = FCalls.hostToNetShort(static_cast<uint16_t>(port));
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
  sockaddr_in record{};
  socklen_t length = sizeof record;
  int socket;
  // Close-on-exec from the start, like every other socket: a product started
  // from the window must not inherit a data connection.
  do socket = FCalls.accept4(listener, reinterpret_cast<sockaddr*>(&record), &length, SOCK_CLOEXEC);
  while (socket < 0 && errno == EINTR);
  if (socket < 0) return fail();
  readAddress(record, remoteIP, remotePort);
  return socket;
}

int TNetStackWinsock::SockBind(TNetSocket socket, int, const std::string& address, int port) {
  sockaddr_in record;
  makeAddress(address, port, record);
  if (FCalls.bind(socket, reinterpret_cast<sockaddr*>(&record), sizeof record) != 0) return fail();
  return 0;
}

int TNetStackWinsock::SockClose(TNetSocket socket) {
  {
    std::lock_guard<std::mutex> guard(gStopLock);
    gStopped.erase(socket);
  }
  return FCalls.close(socket) == 0 ? 0 : fail();
}

int TNetStackWinsock::SockConnect(TNetSocket socket, int, const std::string& address, int port) {
  sockaddr_in record;
  makeAddress(address, port, record);
  int code = 0;
  const int wakeUp = beginConnectWait(socket, code);
  if (wakeUp < 0) return failWithCode(code);
  const int flags = FCalls.fcntl(socket, F_GETFL);
  if (flags < 0 || FCalls.fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) {
    code = SocketCodeFromErrno(errno);
  } else {
    code = connectAndWait(socket, record, wakeUp);
    FCalls.fcntl(socket, F_SETFL, flags);
  }
  // A stop that came at any point wins over whatever the connect did.
  if (endConnectWait(socket, wakeUp)) code = kErrorInterrupted;
  return code == 0 ? 0 : failWithCode(code);
}

int TNetStackWinsock::connectAndWait(int socket, const sockaddr_in& record, int wakeUp) {
  if (FCalls.connect(socket, reinterpret_cast<const sockaddr*>(&record), sizeof record) == 0) return 0;
  // A signal during the connect leaves it going on in the background, as
  // EINPROGRESS does: both are waited for.
  if (errno != EINPROGRESS && errno != EINTR) return SocketCodeFromErrno(errno);
  pollfd entries[2] = {{socket, POLLOUT, 0}, {wakeUp, POLLIN, 0}};
  for (;;) {
    if (FCalls.poll(entries, 2, -1) >= 0) break;
    if (errno != EINTR) return SocketCodeFromErrno(errno);
  }
  if (entries[1].revents != 0) return kErrorInterrupted;
  int error = 0;
  socklen_t length = sizeof error;
  if (FCalls.getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return SocketCodeFromErrno(errno);
  return error == 0 ? 0 : SocketCodeFromErrno(error);
}

std::string TNetStackWinsock::HostToAddress(const std::string& host) { return HostToAddresses(host).front(); }

std::vector<std::string> TNetStackWinsock::HostToAddresses(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  int status = FCalls.getaddrinfo(host.c_str(), nullptr, &hints, &result);
  if (status != 0 || !result) {
    CheckResult(failWithCode(status != 0 ? SocketCodeFromLookup(status, errno) : 11004));
  }
  std::vector<std::string> addresses;
  for (const addrinfo* entry = result; entry; entry = entry->ai_next) {
    std::string address;
    int port;
    readAddress(*reinterpret_cast<const sockaddr_in*>(entry->ai_addr), address, port);
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
  }
  FCalls.freeaddrinfo(result);
  return addresses;
}

std::string TNetStackWinsock::LocalHostName() {
  char name[251] = {};
  FCalls.gethostname(name, 250);
  return std::string(name);
}

std::string TNetStackWinsock::AddressToHostName(const std::string& address) {
  sockaddr_in record;
  makeAddress(address, 0, record);
  char name[NI_MAXHOST] = {};
  int status = FCalls.getnameinfo(reinterpret_cast<sockaddr*>(&record), sizeof record, name, sizeof name,
                                  nullptr, 0, NI_NAMEREQD);
  if (status != 0) CheckResult(failWithCode(SocketCodeFromLookup(status, errno)));
  return std::string(name);
}

int TNetStackWinsock::ServiceToPort(const std::string& service) {
  servent entry;
  servent* found = nullptr;
  char scratch[1024];
  if (FCalls.getservbyname_r(service.c_str(), nullptr, &entry, scratch, sizeof scratch, &found) == 0 && found)
    return FCalls.netToHostShort(static_cast<uint16_t>(found->s_port));
  int32_t port;
  if (!TryStrToInt(service, port)) throw ENetInvalidServiceName(service);
  return port;
}

std::vector<std::string> TNetStackWinsock::PortToServices(int port) {
  servent entry;
  servent* found = nullptr;
  char scratch[1024];
  std::vector<std::string> names;
  if (FCalls.getservbyport_r(FCalls.hostToNetShort(static_cast<uint16_t>(port)), nullptr, &entry, scratch, sizeof scratch,
                             &found) == 0 &&
      found) {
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
  return FCalls.listen(socket, queueLength) == 0 ? 0 : fail();
}

int TNetStackWinsock::SockReceive(TNetSocket socket, void* buffer, int length, int flags) {
  ssize_t n;
  const int platformFlags = (flags & ~kReceiveNoWait) | ((flags & kReceiveNoWait) ? MSG_DONTWAIT : 0);
  do n = FCalls.recv(socket, buffer, static_cast<size_t>(length), platformFlags);
  while (n < 0 && errno == EINTR);
  return n < 0 ? fail() : static_cast<int>(n);
}

int TNetStackWinsock::SockReceiveFrom(TNetSocket socket, void* buffer, int length, int flags, std::string& fromIP,
                                      int& fromPort) {
  sockaddr_in record{};
  socklen_t size = sizeof record;
  ssize_t n;
  do n = FCalls.recvfrom(socket, buffer, static_cast<size_t>(length), flags, reinterpret_cast<sockaddr*>(&record),
                         &size);
  while (n < 0 && errno == EINTR);
  if (n < 0) return fail();
  readAddress(record, fromIP, fromPort);
  return static_cast<int>(n);
}

int TNetStackWinsock::SockSelect(std::vector<TNetSocket>* readList, std::vector<TNetSocket>* writeList,
                                 std::vector<TNetSocket>* errorList, int timeout) {
  std::vector<TNetSocket>* lists[3] = {readList, writeList, errorList};
  const short wanted[3] = {POLLIN, POLLOUT, POLLPRI};
  const short ready[3] = {POLLIN | POLLHUP | POLLERR, POLLOUT | POLLHUP | POLLERR, POLLPRI | POLLERR};
  std::vector<pollfd> entries;
  for (int l = 0; l < 3; ++l) {
    if (!lists[l]) continue;
    if (lists[l]->size() > kMaxSetSize) throw ENetStackSetSizeExceeded();
    for (TNetSocket s : *lists[l]) entries.push_back(pollfd{s, wanted[l], 0});
  }

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout < 0 ? 0 : timeout);
  int result;
  for (;;) {
    int wait = timeout == kWaitForever ? -1 : timeout < 0 ? 0 : timeout;
    if (timeout >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left < 0 ? 0 : static_cast<int>(left);
    }
    result = FCalls.poll(entries.data(), entries.size(), wait);
    if (result >= 0 || errno != EINTR) break;
  }
  if (result < 0) return fail();

  int count = 0;
  size_t index = 0;
  for (int l = 0; l < 3; ++l) {
    if (!lists[l]) continue;
    std::vector<TNetSocket> readySockets;
    for (size_t i = 0; i < lists[l]->size(); ++i, ++index)
      if (entries[index].revents & (ready[l] | POLLNVAL)) readySockets.push_back(entries[index].fd);
    count += static_cast<int>(readySockets.size());
    *lists[l] = std::move(readySockets);
  }
  return count;
}

int TNetStackWinsock::SockSend(TNetSocket socket, const void* buffer, int length, int flags) {
  ssize_t n;
  const int platformFlags = (flags & ~kSendNoWait) | ((flags & kSendNoWait) ? MSG_DONTWAIT : 0);
  do n = FCalls.send(socket, buffer, static_cast<size_t>(length), platformFlags | MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  return n < 0 ? fail() : static_cast<int>(n);
}

int TNetStackWinsock::SockSendFile(TNetSocket socket, intptr_t file, int64_t offset, int length, int) {
  if (!FCalls.sendfile64) return failWithCode(kErrorOperationNotSupported);
  // The file call has no flag for "only what fits now", so the socket does
  // not wait for this one call. It never waits anyway: the caller waited
  // for room first, so the timeout has no use here.
  const int flags = FCalls.fcntl(socket, F_GETFL);
  if (flags < 0) return fail();
  const bool blocking = (flags & O_NONBLOCK) == 0;
  if (blocking && FCalls.fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) return fail();
  int64_t position = offset;
  ssize_t n;
  int error;
  {
    const QuietBrokenPipe quiet;
    do n = FCalls.sendfile64(socket, static_cast<int>(file), &position, static_cast<size_t>(length));
    while (n < 0 && errno == EINTR);
    error = errno;
    quiet.Settle(n < 0 && error == EPIPE);
  }
  if (blocking) FCalls.fcntl(socket, F_SETFL, flags);
  if (n >= 0) return static_cast<int>(n);
  // A file the system cannot send this way (a pipe, some file systems)
  // goes the ordinary way.
  if (error == EINVAL || error == ENOSYS) return failWithCode(kErrorOperationNotSupported);
  return failWithCode(SocketCodeFromErrno(error));
}

int TNetStackWinsock::SockSendTo(TNetSocket socket, const void* buffer, int length, int flags,
                                 const std::string& address, int port) {
  sockaddr_in record;
  makeAddress(address, port, record);
  ssize_t n;
  do n = FCalls.sendto(socket, buffer, static_cast<size_t>(length), flags | MSG_NOSIGNAL,
                       reinterpret_cast<sockaddr*>(&record), sizeof record);
  while (n < 0 && errno == EINTR);
  return n < 0 ? fail() : static_cast<int>(n);
}

int TNetStackWinsock::SockSetOption(TNetSocket socket, int level, int option, const void* value, int length) {
  return FCalls.setsockopt(socket, level, option, value, static_cast<socklen_t>(length)) == 0 ? 0 : fail();
}

TNetSocket TNetStackWinsock::SockCreate(int family, int type, int protocol) {
  int socket = FCalls.socket(family, type | SOCK_CLOEXEC, protocol);
  return socket < 0 ? fail() : socket;
}

int TNetStackWinsock::SockShutdown(TNetSocket socket, int how) {
  if (how == SHUT_RDWR) markStopped(socket);
  return FCalls.shutdown(socket, how) == 0 ? 0 : fail();
}

int TNetStackWinsock::SockAbort(TNetSocket socket) {
  markStopped(socket);
  const linger immediate{1, 0};
  if (FCalls.setsockopt(socket, SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate) != 0) return fail();
  // Dissolving the association resets the connection at once and wakes every
  // wait on the socket, without the end-of-data signal a shutdown would send
  // first (which a server takes as a complete file).
  sockaddr none{};
  none.sa_family = AF_UNSPEC;
  return FCalls.connect(socket, &none, sizeof none) == 0 ? 0 : fail();
}

int TNetStackWinsock::LastErrorCode() { return tLastError; }

void TNetStackWinsock::PeerAddress(TNetSocket socket, std::string& address, int& port) {
  sockaddr_in record{};
  socklen_t length = sizeof record;
  int result = FCalls.getpeername(socket, reinterpret_cast<sockaddr*>(&record), &length) == 0 ? 0 : fail();
  CheckResult(result);
  readAddress(record, address, port);
}

void TNetStackWinsock::LocalAddress(TNetSocket socket, std::string& address, int& port) {
  sockaddr_in record{};
  socklen_t length = sizeof record;
  int result = FCalls.getsockname(socket, reinterpret_cast<sockaddr*>(&record), &length) == 0 ? 0 : fail();
  CheckResult(result);
  readAddress(record, address, port);
}

}  // namespace orvella

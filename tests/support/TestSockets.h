// The few socket calls the tests' own peers make, the same on Linux and on
// Windows (where the tests link the system's ws2_32 directly; the client
// under test binds its library at run time as always).
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#undef FreeModule
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstddef>

namespace orvella {

namespace testsockets {

#ifdef _WIN32
using socklen_t = int;
constexpr int kNoSignal = 0;

// The system's sockets are started once per test program.
inline bool started() {
  static const bool ok = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ok;
}

// A new socket that no started program inherits.
inline int newSocket(bool nonBlocking = false) {
  started();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return -1;
  if (nonBlocking) {
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
  }
  return static_cast<int>(s);
}
inline int acceptOn(int listener) { return static_cast<int>(::accept(static_cast<SOCKET>(listener), nullptr, nullptr)); }
inline void closeSocket(int s) { ::closesocket(static_cast<SOCKET>(s)); }
inline bool waitReadable(int s, int milliseconds) {
  WSAPOLLFD entry{static_cast<SOCKET>(s), POLLRDNORM, 0};
  return WSAPoll(&entry, 1, milliseconds) == 1;
}
inline long sendBytes(int s, const void* data, size_t length) {
  return ::send(static_cast<SOCKET>(s), static_cast<const char*>(data), static_cast<int>(length), 0);
}
inline long receiveBytes(int s, void* data, size_t length) {
  return ::recv(static_cast<SOCKET>(s), static_cast<char*>(data), static_cast<int>(length), 0);
}
#else
inline int newSocket(bool nonBlocking = false) {
  return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
}
inline int acceptOn(int listener) { return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }
inline void closeSocket(int s) { ::close(s); }
inline bool waitReadable(int s, int milliseconds) {
  pollfd entry{s, POLLIN, 0};
  return ::poll(&entry, 1, milliseconds) == 1;
}
inline long sendBytes(int s, const void* data, size_t length) { return ::send(s, data, length, MSG_NOSIGNAL); }
inline long receiveBytes(int s, void* data, size_t length) { return ::recv(s, data, length, 0); }
#endif

}  // namespace testsockets

}  // namespace orvella

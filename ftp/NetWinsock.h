// The platform socket library as a table of functions looked up by name at run
// time, and the mapping of the platform's error numbers to the Windows Sockets
// codes the rest of the client speaks. On Linux the library is the C library;
// the calls are the POSIX ones (getaddrinfo for lookups, poll for waits).
//
// Threading: a bound table is read-only and may be used from every thread.
#pragma once

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>

#include "platform/Module.h"

// The library the socket layer binds by default.
extern const char* const kSocketLibraryName;

struct TNetSocketCalls {
  int (*accept)(int, sockaddr*, socklen_t*) = nullptr;
  int (*accept4)(int, sockaddr*, socklen_t*, int) = nullptr;
  int (*bind)(int, const sockaddr*, socklen_t) = nullptr;
  int (*close)(int) = nullptr;
  int (*connect)(int, const sockaddr*, socklen_t) = nullptr;
  int (*getpeername)(int, sockaddr*, socklen_t*) = nullptr;
  int (*getsockname)(int, sockaddr*, socklen_t*) = nullptr;
  int (*getsockopt)(int, int, int, void*, socklen_t*) = nullptr;
  uint32_t (*hostToNetLong)(uint32_t) = nullptr;
  uint16_t (*hostToNetShort)(uint16_t) = nullptr;
  int (*listen)(int, int) = nullptr;
  uint32_t (*netToHostLong)(uint32_t) = nullptr;
  uint16_t (*netToHostShort)(uint16_t) = nullptr;
  ssize_t (*recv)(int, void*, size_t, int) = nullptr;
  ssize_t (*recvfrom)(int, void*, size_t, int, sockaddr*, socklen_t*) = nullptr;
  int (*poll)(pollfd*, nfds_t, int) = nullptr;
  ssize_t (*send)(int, const void*, size_t, int) = nullptr;
  ssize_t (*sendto)(int, const void*, size_t, int, const sockaddr*, socklen_t) = nullptr;
  int (*setsockopt)(int, int, int, const void*, socklen_t) = nullptr;
  int (*shutdown)(int, int) = nullptr;
  int (*socket)(int, int, int) = nullptr;
  int (*getaddrinfo)(const char*, const char*, const addrinfo*, addrinfo**) = nullptr;
  void (*freeaddrinfo)(addrinfo*) = nullptr;
  int (*getnameinfo)(const sockaddr*, socklen_t, char*, socklen_t, char*, socklen_t, int) = nullptr;
  int (*gethostname)(char*, size_t) = nullptr;
  int (*getservbyname_r)(const char*, const char*, servent*, char*, size_t, servent**) = nullptr;
  int (*getservbyport_r)(int, const char*, servent*, char*, size_t, servent**) = nullptr;
};

// Looks every function up in the module. Returns false when any is missing
// (the table is then unusable: calling a missing entry would crash).
bool BindSocketCalls(ModuleHandle module, TNetSocketCalls& calls);

// The Windows Sockets code for an errno value (ECONNREFUSED -> 10061, ...);
// a value without a counterpart is passed through unchanged.
int SocketCodeFromErrno(int errnoValue);

// The Windows Sockets code for a failed getaddrinfo / getnameinfo result:
// 11001 host not found, 11002 try again, 11003 non-recoverable, 11004 no data.
int SocketCodeFromLookup(int lookupResult, int errnoValue);

// The platform socket library as a table of functions looked up by name at run
// time. On Windows the library is "wsock32.dll" with its Windows Sockets 1.1
// calls, whose error numbers are already the codes the rest of the client
// speaks. On Linux the library is the C library; the calls are the POSIX ones
// (getaddrinfo for lookups, poll for waits), and the platform's error numbers
// are mapped to the Windows Sockets codes.
//
// Threading: a bound table is read-only and may be used from every thread.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
// The system's headers define a macro of the module layer's name.
#undef FreeModule
#else
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#endif

#include <cstdint>
#include <string>

#include "platform/Module.h"

namespace orvella {

// The library the socket layer binds by default.
extern const char* const kSocketLibraryName;

#ifdef _WIN32

// The 51 names looked up in the library, in the order the library's users
// have always looked them up; a missing one leaves its entry empty.
constexpr int kWinsockNameCount = 51;
extern const char* const kWinsockNames[kWinsockNameCount];

struct TNetSocketCalls {
  void* entries[kWinsockNameCount] = {};
  // The calls the layer makes, typed.
  SOCKET(WSAAPI* accept)(SOCKET, sockaddr*, int*) = nullptr;
  int(WSAAPI* bind)(SOCKET, const sockaddr*, int) = nullptr;
  int(WSAAPI* closesocket)(SOCKET) = nullptr;
  int(WSAAPI* connect)(SOCKET, const sockaddr*, int) = nullptr;
  int(WSAAPI* getpeername)(SOCKET, sockaddr*, int*) = nullptr;
  int(WSAAPI* getsockname)(SOCKET, sockaddr*, int*) = nullptr;
  int(WSAAPI* getsockopt)(SOCKET, int, int, char*, int*) = nullptr;
  u_long(WSAAPI* hostToNetLong)(u_long) = nullptr;
  u_short(WSAAPI* hostToNetShort)(u_short) = nullptr;
  int(WSAAPI* ioctlsocket)(SOCKET, long, u_long*) = nullptr;
  int(WSAAPI* listen)(SOCKET, int) = nullptr;
  u_long(WSAAPI* netToHostLong)(u_long) = nullptr;
  u_short(WSAAPI* netToHostShort)(u_short) = nullptr;
  int(WSAAPI* recv)(SOCKET, char*, int, int) = nullptr;
  int(WSAAPI* recvfrom)(SOCKET, char*, int, int, sockaddr*, int*) = nullptr;
  int(WSAAPI* select)(int, fd_set*, fd_set*, fd_set*, const timeval*) = nullptr;
  int(WSAAPI* send)(SOCKET, const char*, int, int) = nullptr;
  int(WSAAPI* sendto)(SOCKET, const char*, int, int, const sockaddr*, int) = nullptr;
  int(WSAAPI* setsockopt)(SOCKET, int, int, const char*, int) = nullptr;
  int(WSAAPI* shutdown)(SOCKET, int) = nullptr;
  SOCKET(WSAAPI* socket)(int, int, int) = nullptr;
  hostent*(WSAAPI* gethostbyaddr)(const char*, int, int) = nullptr;
  hostent*(WSAAPI* gethostbyname)(const char*) = nullptr;
  servent*(WSAAPI* getservbyname)(const char*, const char*) = nullptr;
  servent*(WSAAPI* getservbyport)(int, const char*) = nullptr;
  int(WSAAPI* gethostname)(char*, int) = nullptr;
  int(WSAAPI* WSAGetLastError)() = nullptr;
  int(WSAAPI* WSAStartup)(WORD, WSADATA*) = nullptr;
  int(WSAAPI* WSACleanup)() = nullptr;
  int(WSAAPI* WSACancelBlockingCall)() = nullptr;
  // Absent from some libraries; the layer then sends files by copying.
  BOOL(WSAAPI* TransmitFile)(SOCKET, HANDLE, DWORD, DWORD, OVERLAPPED*, void*, DWORD) = nullptr;
};

#else

struct TNetSocketCalls {
  int (*accept)(int, sockaddr*, socklen_t*) = nullptr;
  int (*accept4)(int, sockaddr*, socklen_t*, int) = nullptr;
  int (*bind)(int, const sockaddr*, socklen_t) = nullptr;
  int (*close)(int) = nullptr;
  int (*connect)(int, const sockaddr*, socklen_t) = nullptr;
  int (*fcntl)(int, int, ...) = nullptr;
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
  // Absent from some libraries; the layer then sends files by copying.
  ssize_t (*sendfile64)(int, int, int64_t*, size_t) = nullptr;
};

#endif

// Looks every function up in the module. Returns false when a function the
// layer calls is missing (the table is then unusable: calling a missing entry
// would crash).
bool BindSocketCalls(ModuleHandle module, TNetSocketCalls& calls);

#ifndef _WIN32

// The Windows Sockets code for an errno value (ECONNREFUSED -> 10061, ...);
// a value without a counterpart is passed through unchanged.
int SocketCodeFromErrno(int errnoValue);

// The Windows Sockets code for a failed getaddrinfo / getnameinfo result:
// 11001 host not found, 11002 try again, 11003 non-recoverable, 11004 no data.
int SocketCodeFromLookup(int lookupResult, int errnoValue);

#endif

}  // namespace orvella

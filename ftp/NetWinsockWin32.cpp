// Binding of the Windows Sockets 1.1 library by name.
#include "ftp/NetWinsock.h"

namespace orvella {

// Bound by default; its error numbers are already the Windows Sockets codes, so no mapping is
// needed here as there is on Linux.
const char* const kSocketLibraryName = "wsock32.dll";

// Index i here is slot i of TNetSocketCalls::entries; names with no typed field (inet_addr, the
// WSAAsync calls, AcceptEx) are still looked up and kept there untyped.
const char* const kWinsockNames[kWinsockNameCount] = {
    "accept", "bind", "closesocket", "connect", "getpeername", "getsockname", "getsockopt", "htonl", "htons",
    "inet_addr", "inet_ntoa", "ioctlsocket", "listen", "ntohl", "ntohs", "recv", "recvfrom", "select", "send",
    "sendto", "setsockopt", "shutdown", "socket", "gethostbyaddr", "gethostbyname", "getprotobyname",
    "getprotobynumber", "getservbyname", "getservbyport", "gethostname", "WSAAsyncSelect", "WSARecvEx",
    "WSAAsyncGetHostByAddr", "WSAAsyncGetHostByName", "WSAAsyncGetProtoByNumber", "WSAAsyncGetProtoByName",
    "WSAAsyncGetServByPort", "WSAAsyncGetServByName", "WSACancelAsyncRequest", "WSASetBlockingHook",
    "WSAUnhookBlockingHook", "WSAGetLastError", "WSASetLastError", "WSACancelBlockingCall", "WSAIsBlocking",
    "WSAStartup", "WSACleanup", "__WSAFDIsSet", "TransmitFile", "AcceptEx", "GetAcceptExSockaddrs"};

namespace {

// Linear search by string equality; -1 when the name is not in the table.
int indexOf(const char* name) {
  for (int i = 0; i < kWinsockNameCount; ++i)
    if (std::string(kWinsockNames[i]) == name) return i;
  return -1;
}

// Types the looked-up entry; false when the library lacks it.
template <typename Function>
bool typed(const TNetSocketCalls& c, const char* name, Function& entry) {
  // indexOf's result is used as the index unchecked, so every name passed here must appear in
  // kWinsockNames.
  entry = reinterpret_cast<Function>(c.entries[indexOf(name)]);
  return entry != nullptr;
}

// ntdll.dll is mapped into every Windows process, so GetModuleHandleW finds it without loading
// anything; only Wine's ntdll exports wine_get_version.
bool runningUnderWine() {
  const HMODULE system = GetModuleHandleW(L"ntdll.dll");
  return system && GetProcAddress(system, "wine_get_version") != nullptr;
}

}  // namespace

bool BindSocketCalls(ModuleHandle module, TNetSocketCalls& c) {
  // All 51 slots are filled first, missing ones as null; the typed fields below then only read
  // these slots.
  for (int i = 0; i < kWinsockNameCount; ++i) c.entries[i] = FindModuleSymbol(module, kWinsockNames[i]);
  // &= keeps going past a failure, so every typed field that can be filled is filled before false
  // is returned.
  bool all = true;
  all &= typed(c, "accept", c.accept);
  all &= typed(c, "bind", c.bind);
  all &= typed(c, "closesocket", c.closesocket);
  all &= typed(c, "connect", c.connect);
  all &= typed(c, "getpeername", c.getpeername);
  all &= typed(c, "getsockname", c.getsockname);
  all &= typed(c, "getsockopt", c.getsockopt);
  all &= typed(c, "htonl", c.hostToNetLong);
  all &= typed(c, "htons", c.hostToNetShort);
  all &= typed(c, "ioctlsocket", c.ioctlsocket);
  all &= typed(c, "listen", c.listen);
  all &= typed(c, "ntohl", c.netToHostLong);
  all &= typed(c, "ntohs", c.netToHostShort);
  all &= typed(c, "recv", c.recv);
  all &= typed(c, "recvfrom", c.recvfrom);
  all &= typed(c, "select", c.select);
  all &= typed(c, "send", c.send);
  all &= typed(c, "sendto", c.sendto);
  all &= typed(c, "setsockopt", c.setsockopt);
  all &= typed(c, "shutdown", c.shutdown);
  all &= typed(c, "socket", c.socket);
  all &= typed(c, "gethostbyaddr", c.gethostbyaddr);
  all &= typed(c, "gethostbyname", c.gethostbyname);
  all &= typed(c, "getservbyname", c.getservbyname);
  all &= typed(c, "getservbyport", c.getservbyport);
  all &= typed(c, "gethostname", c.gethostname);
  all &= typed(c, "WSAGetLastError", c.WSAGetLastError);
  all &= typed(c, "WSAStartup", c.WSAStartup);
  all &= typed(c, "WSACleanup", c.WSACleanup);
  typed(c, "WSACancelBlockingCall", c.WSACancelBlockingCall);  // gone from later libraries; not needed
  typed(c, "TransmitFile", c.TransmitFile);  // optional: files are copied without it
  // Wine's TransmitFile keeps what it sent in the process's memory, which
  // then grows with the file: there the files are copied.
  if (runningUnderWine()) c.TransmitFile = nullptr;
  // True only when all 29 required calls were found; WSACancelBlockingCall and TransmitFile never
  // affect it.
  return all;
}

}  // namespace orvella

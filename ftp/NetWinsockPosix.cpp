// Binding of the C library's socket calls and the error-number mapping.
#include "ftp/NetWinsock.h"

#include <cerrno>

namespace orvella {

// The socket layer binds this by default: on Linux the socket, lookup and poll calls all live in
// the C library itself.
const char* const kSocketLibraryName = "libc.so.6";

namespace {

// Stores the symbol whatever it finds, so a missing call leaves its entry null, and reports
// whether it was found so required calls can be counted while optional ones ignore the result.
template <typename Function>
bool lookUp(ModuleHandle module, const char* name, Function& entry) {
  entry = reinterpret_cast<Function>(FindModuleSymbol(module, name));
  return entry != nullptr;
}

struct ErrnoMapping {
  int errnoValue;
  int socketCode;
};

// Searched front to back, so the first row with a matching errno decides. Several errno values
// share one code (EACCES and EPERM both give 10013, ENOMEM and ENOBUFS give 10055), and on Linux
// EAGAIN has EWOULDBLOCK's value, so it also becomes 10035.
const ErrnoMapping kErrnoMappings[] = {
    {EINTR, 10004},           {EBADF, 10009},           {EACCES, 10013},          {EPERM, 10013},
    {EFAULT, 10014},          {EINVAL, 10022},          {EMFILE, 10024},          {ENFILE, 10024},
    {EWOULDBLOCK, 10035},     {EINPROGRESS, 10036},     {EALREADY, 10037},        {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039},    {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},      {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},      {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047},    {EADDRINUSE, 10048},      {EADDRNOTAVAIL, 10049},   {ENETDOWN, 10050},
    {ENETUNREACH, 10051},     {ENETRESET, 10052},       {ECONNABORTED, 10053},    {ECONNRESET, 10054},
    {ENOBUFS, 10055},         {ENOMEM, 10055},          {EISCONN, 10056},         {ENOTCONN, 10057},
    {ESHUTDOWN, 10058},       {EPIPE, 10058},           {ETOOMANYREFS, 10059},    {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061},    {ELOOP, 10062},           {ENAMETOOLONG, 10063},    {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065},    {ENOTEMPTY, 10066},
};

}  // namespace

bool BindSocketCalls(ModuleHandle module, TNetSocketCalls& c) {
  // Every lookup runs even after one fails, since &= does not short-circuit, so each call that is
  // found is in the table whatever the result.
  bool all = true;
  all &= lookUp(module, "accept", c.accept);
  all &= lookUp(module, "accept4", c.accept4);
  all &= lookUp(module, "bind", c.bind);
  all &= lookUp(module, "close", c.close);
  all &= lookUp(module, "connect", c.connect);
  all &= lookUp(module, "fcntl", c.fcntl);
  all &= lookUp(module, "getpeername", c.getpeername);
  all &= lookUp(module, "getsockname", c.getsockname);
  all &= lookUp(module, "getsockopt", c.getsockopt);
  all &= lookUp(module, "htonl", c.hostToNetLong);
  all &= lookUp(module, "htons", c.hostToNetShort);
  all &= lookUp(module, "listen", c.listen);
  all &= lookUp(module, "ntohl", c.netToHostLong);
  all &= lookUp(module, "ntohs", c.netToHostShort);
  all &= lookUp(module, "recv", c.recv);
  all &= lookUp(module, "recvfrom", c.recvfrom);
  all &= lookUp(module, "poll", c.poll);
  all &= lookUp(module, "send", c.send);
  all &= lookUp(module, "sendto", c.sendto);
  all &= lookUp(module, "setsockopt", c.setsockopt);
  all &= lookUp(module, "shutdown", c.shutdown);
  all &= lookUp(module, "socket", c.socket);
  all &= lookUp(module, "getaddrinfo", c.getaddrinfo);
  all &= lookUp(module, "freeaddrinfo", c.freeaddrinfo);
  all &= lookUp(module, "getnameinfo", c.getnameinfo);
  all &= lookUp(module, "gethostname", c.gethostname);
  all &= lookUp(module, "getservbyname_r", c.getservbyname_r);
  all &= lookUp(module, "getservbyport_r", c.getservbyport_r);
  lookUp(module, "sendfile64", c.sendfile64);  // optional: files are copied without it
  return all;
}

int SocketCodeFromErrno(int errnoValue) {
  for (const ErrnoMapping& m : kErrnoMappings)
    if (m.errnoValue == errnoValue) return m.socketCode;
  // An errno with no row, such as ENOENT, comes back as its own number.
  return errnoValue;
}

// EAI_SYSTEM carries its reason in errno, so the caller must pass errno as it stood right after
// the failed lookup; any result not named here, such as EAI_FAIL or EAI_MEMORY, becomes 11003.
int SocketCodeFromLookup(int lookupResult, int errnoValue) {
  switch (lookupResult) {
    case EAI_NONAME:
      return 11001;
#ifdef EAI_NODATA
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
      return 11004;
#endif
    case EAI_AGAIN:
      return 11002;
    case EAI_SYSTEM:
      return SocketCodeFromErrno(errnoValue);
    case EAI_FAMILY:
    case EAI_SERVICE:
      return 11004;
    default:
      return 11003;
  }
}

}  // namespace orvella

// The socket layer: blocking IPv4 TCP operations over the platform's socket
// library, which is bound at run time (see NetStackWinsock.h). `TNetStack` is
// the interface; its operations are virtual so that tests can put a wrapper in
// front of the real binding that fails a chosen call.
//
// One instance, `SharedStack`, serves the whole process. It exists exactly
// while at least one network component (NetComponent.h) is alive: the first
// component creates it, the last one frees it.
//
// Threading: every operation may be called from any thread at the same time;
// the last socket error is kept per thread. Creating and freeing the shared
// instance happens under one process-wide lock.
//
// Error codes are the Windows Sockets numbers (10061 connection refused,
// 10054 reset, 10058 shut down, 11001 host not found, ...), whatever the
// platform reports underneath.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace orvella {

using TNetSocket = int;
constexpr TNetSocket kInvalidSocket = -1;

// Address family, socket type and the options the connections use.
constexpr int kAddressFamilyInet = 2;  // AF_INET
constexpr int kSocketTypeStream = 1;   // SOCK_STREAM
constexpr int kLevelTcp = 6;           // IPPROTO_TCP
constexpr int kOptionTcpNoDelay = 1;   // TCP_NODELAY

// Windows Sockets error numbers the logic names.
constexpr int kErrorWouldBlock = 10035;   // WSAEWOULDBLOCK
constexpr int kErrorNotSocket = 10038;    // WSAENOTSOCK
constexpr int kErrorOperationNotSupported = 10045;  // WSAEOPNOTSUPP
constexpr int kErrorAddressInUse = 10048;  // WSAEADDRINUSE
constexpr int kErrorShutDown = 10058;      // WSAESHUTDOWN
constexpr int kErrorTimedOut = 10060;      // WSAETIMEDOUT

// Send flag: send what fits now instead of waiting for room (the call then
// fails with kErrorWouldBlock when nothing fits).
constexpr int kSendNoWait = 0x40;
// Receive flag: take what has arrived instead of waiting for it (the call
// then fails with kErrorWouldBlock when nothing has).
constexpr int kReceiveNoWait = 0x40;

// Timeout value meaning "wait without limit".
constexpr int kWaitForever = -2;

class TNetStack {
 public:
  TNetStack() = default;
  virtual ~TNetStack();
  TNetStack(const TNetStack&) = delete;
  TNetStack& operator=(const TNetStack&) = delete;

  // --- Local addresses (never used by the program; built for completeness).
  // Every address of the local host name; a failed lookup raises ENetSocketError.
  virtual void RefreshLocalAddresses();
  virtual std::string FirstLocalAddress();  // "" when the host has none
  virtual const std::vector<std::string>& LocalAddressList();

  // --- The socket calls. Results are the platform's (-1 on failure, see
  // LastErrorCode) unless a line says otherwise.
  // Returns the new socket or -1; fills the peer's address and port.
  virtual TNetSocket SockAccept(TNetSocket listener, std::string& remoteIP, int& remotePort) = 0;
  // An empty address text binds to any address.
  virtual int SockBind(TNetSocket socket, int family, const std::string& address, int port) = 0;
  virtual int SockClose(TNetSocket socket) = 0;
  virtual int SockConnect(TNetSocket socket, int family, const std::string& address, int port) = 0;
  // First address of the host as dotted text; raises ENetSocketError when the
  // lookup fails (11001 for an unknown host).
  virtual std::string HostToAddress(const std::string& host) = 0;
  // Every IPv4 address of the host as dotted text, in the platform's order,
  // each once; raises as HostToAddress. The default asks HostToAddress.
  virtual std::vector<std::string> HostToAddresses(const std::string& host);
  virtual std::string LocalHostName() = 0;
  // Raises ENetSocketError when the address has no name.
  virtual std::string AddressToHostName(const std::string& address) = 0;
  // A known service name gives its port, otherwise the text must be an
  // integer; raises ENetInvalidServiceName for anything else.
  virtual int ServiceToPort(const std::string& service) = 0;
  // The service's name and its aliases; empty for an unknown port.
  virtual std::vector<std::string> PortToServices(int port) = 0;
  virtual uint16_t HostToNetShort(uint16_t value) = 0;
  virtual int SockListen(TNetSocket socket, int queueLength) = 0;
  virtual uint16_t NetToHostShort(uint16_t value) = 0;
  virtual uint32_t HostToNetLong(uint32_t value) = 0;
  virtual uint32_t NetToHostLong(uint32_t value) = 0;
  virtual int SockReceive(TNetSocket socket, void* buffer, int length, int flags) = 0;
  virtual int SockReceiveFrom(TNetSocket socket, void* buffer, int length, int flags,
                              std::string& fromIP, int& fromPort) = 0;
  // Waits until a socket of a list is ready. Lists that are given are rewritten
  // to hold the ready sockets; nullptr stands for no list. Timeout in
  // milliseconds, kWaitForever for no limit. More than 64 sockets in a list
  // raise ENetStackSetSizeExceeded. Returns the number of ready sockets, 0 on
  // timeout, -1 on failure.
  virtual int SockSelect(std::vector<TNetSocket>* readList, std::vector<TNetSocket>* writeList,
                         std::vector<TNetSocket>* errorList, int timeout) = 0;
  virtual int SockSend(TNetSocket socket, const void* buffer, int length, int flags) = 0;
  // Sends up to length bytes of an open file from offset straight from the
  // file to the socket, without passing them through the caller's memory;
  // the file is the system's handle (a descriptor on Linux, a HANDLE on
  // Windows) and its own position is left alone. Sends what fits now, as
  // SockSend with kSendNoWait does (failing with kErrorWouldBlock when
  // nothing fits); where the system sends such a piece only as a whole, it
  // waits at most timeout ms (kWaitForever: without limit) and fails with
  // kErrorTimedOut. Returns the count, 0 only at the file's end, or -1. A
  // library without such a call fails with kErrorOperationNotSupported: the
  // caller then reads and sends the bytes itself.
  virtual int SockSendFile(TNetSocket socket, intptr_t file, int64_t offset, int length, int timeout) = 0;
  virtual int SockSendTo(TNetSocket socket, const void* buffer, int length, int flags,
                         const std::string& address, int port) = 0;
  virtual int SockSetOption(TNetSocket socket, int level, int option, const void* value, int length) = 0;
  virtual TNetSocket SockCreate(int family, int type, int protocol) = 0;
  // how 2 (both directions) also marks the socket as stopped for good: a
  // connect on it, started or not yet started, fails at once with 10004.
  virtual int SockShutdown(TNetSocket socket, int how) = 0;
  // Stops a connected or connecting socket for good from any thread, the
  // peer being told by a reset, never by an end of data: a connect, a wait, a
  // receive or a send on it ends at once (with a failure, or the wait seeing
  // the socket ready), and the socket's close sends a reset (zero linger).
  // The owner still closes the socket as usual.
  virtual int SockAbort(TNetSocket socket) = 0;
  // "Socket Error # <code>\r\n<text>", the text from the table of Windows
  // Sockets codes, empty for a code outside it.
  virtual std::string ErrorText(int code);
  // The calling thread's last socket error.
  virtual int LastErrorCode() = 0;
  // Raise ENetSocketError when the call fails.
  virtual void PeerAddress(TNetSocket socket, std::string& address, int& port) = 0;
  virtual void LocalAddress(TNetSocket socket, std::string& address, int& port) = 0;
  virtual std::string AddressToText(const uint8_t address[4]);
  // Four dot-separated integers (anything after a fourth dot is ignored); each
  // byte is the low 8 bits of its number. Raises EConvertError.
  virtual void TextToAddress(const std::string& text, uint8_t address[4]);

  // --- Error rules.
  // False when result is not -1. Otherwise true when the thread's last error is
  // one of the tolerated codes; any other error raises ENetSocketError.
  bool CheckResult(int result, std::initializer_list<int> tolerated = {});
  // Raises ENetSocketError with code and ErrorText(code).
  [[noreturn]] void RaiseFailure(int code);

  // A stream socket of the IPv4 family; raises ENetInvalidSocket when none can
  // be had.
  TNetSocket NewStreamSocket(int type, int protocol);
  // "localhost" in any case gives 127.0.0.1, a dotted literal is kept, any
  // other name is looked up (HostToAddress).
  std::string LookupHost(const std::string& host);
  // True for four dot-separated integers 0..255 (the fourth part is all text
  // after the third dot).
  static bool IsDottedQuad(const std::string& text);

 protected:
  std::unique_ptr<std::vector<std::string>> AddressCache;
};

// The process's socket layer, or nullptr while no network component lives.
// Components read it freely: it cannot change while they are alive.
TNetStack* SharedStack();

// The number of live network components.
int StackUsers();

// Called by every network component when it is created / freed. Acquire
// creates the shared instance when there is none, and raises (leaving the
// count unchanged) when that fails.
void AcquireSharedStack();
void ReleaseSharedStack();

// Which socket layer the first component creates. The default makes the
// platform binding (TNetStackWinsock); tests install a wrapper. An empty
// function restores the default. Takes effect at the next creation.
using TNetStackFactory = std::function<std::unique_ptr<TNetStack>()>;
void SetStackFactory(TNetStackFactory factory);

}  // namespace orvella

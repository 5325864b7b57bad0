// The socket layer bound to the platform's socket library, loaded by name when
// the object is created and released when it is freed. Normally created only
// through SharedStack (NetStack.h); tests may create one with another library
// name to see the load fail.
//
// Threading: as TNetStack; the last error is kept per thread.
#pragma once

#include <string>

#include "ftp/NetStack.h"
#include "ftp/NetWinsock.h"

namespace orvella {

// A read-only description of the started library. Nothing in the program reads it.
class TNetStackVersion {
 public:
  virtual ~TNetStackVersion() = default;
  std::string Name;
  int Version = 0;
  int HighVersion = 0;
  std::string Description;
  std::string SystemStatus;
  int MaxSockets = 0;
  int MaxDatagramSize = 0;
};

class TNetStackVersionWinsock : public TNetStackVersion {};

class TNetStackWinsock : public TNetStack {
 public:
  // Loads the library and looks its calls up. Raises
  // ENetStackCanNotLoadWinsock ("<library> could not be loaded.") when it
  // cannot be loaded and ENetStackInitializationFailed ("Winsock
  // Initialization Error.") when it lacks a call the layer needs.
  explicit TNetStackWinsock(const std::string& libraryName = kSocketLibraryName);
  ~TNetStackWinsock() override;

  TNetSocket SockAccept(TNetSocket listener, std::string& remoteIP, int& remotePort) override;
  int SockBind(TNetSocket socket, int family, const std::string& address, int port) override;
  int SockClose(TNetSocket socket) override;
  int SockConnect(TNetSocket socket, int family, const std::string& address, int port) override;
  std::string HostToAddress(const std::string& host) override;
  std::vector<std::string> HostToAddresses(const std::string& host) override;
  std::string LocalHostName() override;
  std::string AddressToHostName(const std::string& address) override;
  int ServiceToPort(const std::string& service) override;
  std::vector<std::string> PortToServices(int port) override;
  uint16_t HostToNetShort(uint16_t value) override;
  int SockListen(TNetSocket socket, int queueLength) override;
  uint16_t NetToHostShort(uint16_t value) override;
  uint32_t HostToNetLong(uint32_t value) override;
  uint32_t NetToHostLong(uint32_t value) override;
  int SockReceive(TNetSocket socket, void* buffer, int length, int flags) override;
  int SockReceiveFrom(TNetSocket socket, void* buffer, int length, int flags, std::string& fromIP,
                      int& fromPort) override;
  int SockSelect(std::vector<TNetSocket>* readList, std::vector<TNetSocket>* writeList,
                 std::vector<TNetSocket>* errorList, int timeout) override;
  int SockSend(TNetSocket socket, const void* buffer, int length, int flags) override;
  int SockSendFile(TNetSocket socket, intptr_t file, int64_t offset, int length, int timeout) override;
  int SockSendTo(TNetSocket socket, const void* buffer, int length, int flags, const std::string& address,
                 int port) override;
  int SockSetOption(TNetSocket socket, int level, int option, const void* value, int length) override;
  TNetSocket SockCreate(int family, int type, int protocol) override;
  int SockShutdown(TNetSocket socket, int how) override;
  int SockAbort(TNetSocket socket) override;
  int LastErrorCode() override;
  void PeerAddress(TNetSocket socket, std::string& address, int& port) override;
  void LocalAddress(TNetSocket socket, std::string& address, int& port) override;

  const TNetStackVersionWinsock& VersionInfo() const { return FVersionInfo; }

 private:
  int fail();  // records the platform's error as the thread's last error, returns -1
  int failWithCode(int code);
#ifndef _WIN32
  // Connects the non-blocking socket and waits for the outcome or the
  // wake-up descriptor; returns 0 or a Windows Sockets code.
  int connectAndWait(int socket, const struct sockaddr_in& record, int wakeUp);
#endif
#ifdef _WIN32
  // A send that waits for its whole piece would wait for good on a
  // connection the peer has ended (reset or closed), which some systems
  // never report to the pending send: 0 while the connection stands,
  // otherwise the Windows Sockets code of its end.
  int peerEnded(SOCKET s);
#endif
  void makeAddress(const std::string& address, int port, struct sockaddr_in& record);
  void readAddress(const struct sockaddr_in& record, std::string& address, int& port);

  ModuleHandle FLibrary = nullptr;
  TNetSocketCalls FCalls;
  TNetStackVersionWinsock FVersionInfo;
};

}  // namespace orvella

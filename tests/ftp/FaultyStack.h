// A socket layer that passes every call to the real binding but can fail a
// chosen call with a chosen Windows Sockets code, and counts what it was asked.
// Installed with SetStackFactory while no network component lives.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "ftp/NetStack.h"
#include "ftp/NetStackWinsock.h"

class FaultyStack : public TNetStackWinsock {
 public:
  // What the most recent instance saw; tests read these after the work.
  static inline std::atomic<int> created{0};
  static inline std::atomic<int> hostLookups{0};
  static inline std::atomic<int> sends{0};
  static inline std::atomic<int> receives{0};
  static inline std::atomic<int> failSendNumber{0};  // 1-based; 0 never
  static inline std::atomic<int> failSendCode{10054};
  static inline std::string failLookupFor;          // a host whose lookup fails with 11001
  // When set, answers every lookup instead of the real binding (and may do
  // what happens meanwhile, such as a break-off).
  static inline std::function<std::string(const std::string&)> lookUp;
  // The Windows Sockets code of the last connect (0 for success).
  static inline std::atomic<int> lastConnectCode{-1};

  FaultyStack() { ++created; }

  static void reset() {
    created = 0;
    hostLookups = 0;
    sends = 0;
    receives = 0;
    failSendNumber = 0;
    failSendCode = 10054;
    failLookupFor.clear();
    lookUp = nullptr;
    lastConnectCode = -1;
  }

  int SockConnect(TNetSocket socket, int family, const std::string& address, int port) override {
    const int result = TNetStackWinsock::SockConnect(socket, family, address, port);
    lastConnectCode = result == 0 ? 0 : TNetStackWinsock::LastErrorCode();
    return result;
  }

  int SockSend(TNetSocket socket, const void* buffer, int length, int flags) override {
    if (++sends == failSendNumber) return injectFailure(failSendCode);
    return TNetStackWinsock::SockSend(socket, buffer, length, flags);
  }

  int SockReceive(TNetSocket socket, void* buffer, int length, int flags) override {
    ++receives;
    return TNetStackWinsock::SockReceive(socket, buffer, length, flags);
  }

  std::string HostToAddress(const std::string& host) override {
    ++hostLookups;
    if (host == failLookupFor) CheckResult(injectFailure(11001));
    if (lookUp) return lookUp(host);
    return TNetStackWinsock::HostToAddress(host);
  }

  int LastErrorCode() override {
    if (injected != 0) {
      int code = injected;
      injected = 0;
      return code;
    }
    return TNetStackWinsock::LastErrorCode();
  }

 private:
  static int injectFailure(int code) {
    injected = code;
    return -1;
  }
  static inline thread_local int injected = 0;
};

// Installs FaultyStack for the life of the object.
struct FaultyStackScope {
  FaultyStackScope() {
    FaultyStack::reset();
    SetStackFactory([] { return std::make_unique<FaultyStack>(); });
  }
  ~FaultyStackScope() { SetStackFactory(nullptr); }
};

// A socket layer that passes every call to the real binding but can fail a
// chosen call with a chosen Windows Sockets code, and counts what it was asked.
// Installed with SetStackFactory while no network component lives.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "ftp/NetStack.h"
#include "ftp/NetStackWinsock.h"

namespace orvella {

class FaultyStack : public TNetStackWinsock {
 public:
  // What the most recent instance saw; tests read these after the work.
  static inline std::atomic<int> created{0};
  static inline std::atomic<int> hostLookups{0};
  static inline std::atomic<int> sends{0};
  static inline std::atomic<int> receives{0};
  static inline std::atomic<int> waits{0};  // SockSelect calls
  static inline std::atomic<int> failSendNumber{0};  // 1-based; 0 never
  static inline std::atomic<int> failSendCode{10054};
  // Sends of a file straight from the system (SockSendFile): how many came,
  // the bytes they moved, one to fail (1-based; 0 never) with a code, and at
  // most how many bytes each may move (0: no limit), as a short send does.
  static inline std::atomic<int> fileSends{0};
  static inline std::atomic<int64_t> fileSendBytes{0};
  static inline std::atomic<int> failFileSendNumber{0};
  static inline std::atomic<int> failFileSendCode{10035};
  static inline std::atomic<int> fileSendLimit{0};
  // Runs at each file send before it goes out (the file may change meanwhile).
  static inline std::function<void(int)> beforeFileSend;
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
    waits = 0;
    failSendNumber = 0;
    failSendCode = 10054;
    fileSends = 0;
    fileSendBytes = 0;
    failFileSendNumber = 0;
    failFileSendCode = 10035;
    fileSendLimit = 0;
    beforeFileSend = nullptr;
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

  int SockSendFile(TNetSocket socket, intptr_t file, int64_t offset, int length, int timeout) override {
    const int number = ++fileSends;
    if (beforeFileSend) beforeFileSend(number);
    if (number == failFileSendNumber) return injectFailure(failFileSendCode);
    if (fileSendLimit > 0) length = std::min(length, fileSendLimit.load());
    const int n = TNetStackWinsock::SockSendFile(socket, file, offset, length, timeout);
    if (n > 0) fileSendBytes += n;
    return n;
  }

  int SockReceive(TNetSocket socket, void* buffer, int length, int flags) override {
    ++receives;
    return TNetStackWinsock::SockReceive(socket, buffer, length, flags);
  }

  int SockSelect(std::vector<TNetSocket>* readList, std::vector<TNetSocket>* writeList,
                 std::vector<TNetSocket>* errorList, int timeout) override {
    ++waits;
    return TNetStackWinsock::SockSelect(readList, writeList, errorList, timeout);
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

}  // namespace orvella

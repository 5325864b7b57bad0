// The parts of the socket layer that do not depend on the platform: the error
// rules, address texts, host lookup shortcuts and the shared instance.
#include "ftp/NetStack.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "ftp/NetException.h"
#include "ftp/NetGlobal.h"
#include "ftp/NetStackWinsock.h"

namespace orvella {

namespace {

// Holds the platform-independent parts of TNetStack and the shared instance's lifetime. Error
// codes map to texts by a table scan, addresses convert between four bytes and dotted text, and
// LookupHost answers localhost and dotted literals before asking the platform. AcquireSharedStack
// and ReleaseSharedStack count users under gStackLock, creating the instance from the factory on
// the first acquire and freeing it when the count reaches zero, while SharedStack reads the
// published pointer without the lock.
struct ErrorEntry {
  int code;
  const char* text;
};

const ErrorEntry kErrorTexts[] = {
    {10004, "Interrupted system call."},
    {10009, "Bad file number."},
    {10013, "Access denied."},
    {10014, "Bad address."},
    {10022, "Invalid argument."},
    {10024, "Too many open files."},
    {10035, "Operation would block. "},
    {10036, "Operation now in progress."},
    {10037, "Operation already in progress."},
    {10038, "Socket operation on non-socket."},
    {10039, "Destination address required."},
    {10040, "Message too long."},
    {10041, "Protocol wrong type for socket."},
    {10042, "Bad protocol option."},
    {10043, "Protocol not supported."},
    {10044, "Socket type not supported."},
    {10045, "Operation not supported on socket."},
    {10046, "Protocol family not supported."},
    {10047, "Address family not supported by protocol family."},
    {10048, "Address already in use."},
    {10049, "Cannot assign requested address."},
    {10050, "Network is down."},
    {10051, "Network is unreachable."},
    {10052, "Net dropped connection or reset."},
    {10053, "Software caused connection abort."},
    {10054, "Connection reset by peer."},
    {10055, "No buffer space available."},
    {10056, "Socket is already connected."},
    {10057, "Socket is not connected."},
    {10058, "Cannot send or receive after socket is closed."},
    {10059, "Too many references, cannot splice."},
    {10060, "Connection timed out."},
    {10061, "Connection refused."},
    {10062, "Too many levels of symbolic links."},
    {10063, "File name too long."},
    {10064, "Host is down."},
    {10065, "No route to host."},
    {10066, "Directory not empty"},
};

// The shared instance, its user count and the lock that guards creating and
// freeing it. The pointer is also kept in an atomic so that components can
// read it without the lock.
std::mutex gStackLock;
std::unique_ptr<TNetStack> gStackOwner;
std::atomic<TNetStack*> gSharedStack{nullptr};
// Acquires not yet matched by a release.
int gStackUsers = 0;
// Empty means the platform binding is created.
TNetStackFactory gStackFactory;

// Splits text at its first three dots; the fourth part keeps any further dots.
bool splitDottedQuad(const std::string& text, std::string parts[4]) {
  // "1.2.3.4.5" splits into "1", "2", "3" and "4.5"; text with fewer than three dots gives false.
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    size_t dot = text.find('.', start);
    if (dot == std::string::npos) return false;
    parts[i] = text.substr(start, dot - start);
    start = dot + 1;
  }
  parts[3] = text.substr(start);
  return true;
}

}  // namespace

TNetStack::~TNetStack() = default;

void TNetStack::RefreshLocalAddresses() {
  if (!AddressCache) AddressCache = std::make_unique<std::vector<std::string>>();
  AddressCache->clear();
  *AddressCache = HostToAddresses(LocalHostName());
}

// The default gives a one-element list.
std::vector<std::string> TNetStack::HostToAddresses(const std::string& host) { return {HostToAddress(host)}; }

std::string TNetStack::FirstLocalAddress() {
  const std::vector<std::string>& list = LocalAddressList();
  return list.empty() ? std::string() : list.front();
}

const std::vector<std::string>& TNetStack::LocalAddressList() {
  if (!AddressCache) AddressCache = std::make_unique<std::vector<std::string>>();
  // Refreshed on every call, so each call does a host lookup and the returned reference shows
  // whatever the next call puts in the cache.
  RefreshLocalAddresses();
  return *AddressCache;
}

std::string TNetStack::ErrorText(int code) {
  const char* text = "";
  // A code outside the table leaves the text empty; ErrorText(10061) gives "Socket Error #
  // 10061\r\nConnection refused.".
  for (const ErrorEntry& entry : kErrorTexts)
    if (entry.code == code) text = entry.text;
  return "Socket Error # " + std::to_string(code) + "\r\n" + text;
}

std::string TNetStack::AddressToText(const uint8_t address[4]) {
  return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." + std::to_string(address[2]) +
         "." + std::to_string(address[3]);
}

void TNetStack::TextToAddress(const std::string& text, uint8_t address[4]) {
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    size_t dot = text.find('.', start);
    std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    address[i] = static_cast<uint8_t>(StrToInt(part) & 0xFF);
    // Once no dot is left, start moves to the end, so any further parts read empty text.
    start = dot == std::string::npos ? text.size() : dot + 1;
  }
}

bool TNetStack::CheckResult(int result, std::initializer_list<int> tolerated) {
  // Any result other than -1, including 0 or a socket number, is success.
  if (result != -1) return false;
  int code = LastErrorCode();
  for (int allowed : tolerated)
    if (allowed == code) return true;
  // RaiseFailure never returns, so no value is returned after it.
  RaiseFailure(code);
}

void TNetStack::RaiseFailure(int code) { throw ENetSocketError(code, ErrorText(code)); }

TNetSocket TNetStack::NewStreamSocket(int type, int protocol) {
  TNetSocket socket = SockCreate(kAddressFamilyInet, type, protocol);
  // A failed create becomes ENetInvalidSocket rather than ENetSocketError.
  if (socket == kInvalidSocket) throw ENetInvalidSocket();
  return socket;
}

std::string TNetStack::LookupHost(const std::string& host) {
  if (SameText(host, "LOCALHOST")) return "127.0.0.1";
  // A literal is returned unchanged, without a lookup.
  if (IsDottedQuad(host)) return host;
  return HostToAddress(host);
}

bool TNetStack::IsDottedQuad(const std::string& text) {
  std::string parts[4];
  if (!splitDottedQuad(text, parts)) return false;
  for (const std::string& part : parts) {
    int32_t value;
    // "256" and negative numbers are refused, as is any part that is no integer.
    if (!TryStrToInt(part, value) || value < 0 || value > 255) return false;
  }
  return true;
}

// The acquire load pairs with the release stores in AcquireSharedStack and ReleaseSharedStack, so
// a reader sees a fully built instance.
TNetStack* SharedStack() { return gSharedStack.load(std::memory_order_acquire); }

int StackUsers() {
  std::lock_guard<std::mutex> guard(gStackLock);
  return gStackUsers;
}

void AcquireSharedStack() {
  std::lock_guard<std::mutex> guard(gStackLock);
  if (!gStackOwner) {
    // When the factory throws, the count below is never raised, so a failed creation leaves it
    // unchanged.
    gStackOwner = gStackFactory ? gStackFactory() : std::make_unique<TNetStackWinsock>();
    gSharedStack.store(gStackOwner.get(), std::memory_order_release);
  }
  ++gStackUsers;
}

void ReleaseSharedStack() {
  std::unique_ptr<TNetStack> freed;
  {
    std::lock_guard<std::mutex> guard(gStackLock);
    // The count check keeps an unmatched release from driving it below zero.
    if (gStackUsers > 0 && --gStackUsers == 0) {
      gSharedStack.store(nullptr, std::memory_order_release);
      // Moved out so the instance is destroyed when freed leaves scope, after the lock is
      // released.
      freed = std::move(gStackOwner);
    }
  }
  // Freed outside the lock; no other component can reach it any more, and a
  // component created meanwhile makes a fresh instance.
}

void SetStackFactory(TNetStackFactory factory) {
  std::lock_guard<std::mutex> guard(gStackLock);
  // The instance already alive is kept; the new factory serves only the next creation.
  gStackFactory = std::move(factory);
}

}  // namespace orvella

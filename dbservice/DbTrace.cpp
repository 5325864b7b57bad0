#include "dbservice/DbTrace.h"

#include "dbservice/DbServices.h"

TDbTraceHook& TDbTraceHook::Instance() {
  // A function-local static is created exactly once, under the runtime's lock.
  static TDbTraceHook hook;
  return hook;
}

bool TDbTraceHook::Enabled() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FEnabled;
}

void TDbTraceHook::SetEnabled(bool enabled) {
  std::lock_guard<std::mutex> guard(FLock);
  FEnabled = enabled;
}

TTraceFlags TDbTraceHook::Flags() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FFlags;
}

void TDbTraceHook::SetFlags(TTraceFlags flags) {
  std::lock_guard<std::mutex> guard(FLock);
  FFlags = flags;
}

void TDbTraceHook::SetChannel(TTraceChannel channel) {
  std::lock_guard<std::mutex> guard(FLock);
  FChannel = std::move(channel);
}

void TDbTraceHook::ServiceAttach(const TDbCustomService& service) { notice(service, ": [Attach]"); }
void TDbTraceHook::ServiceDetach(const TDbCustomService& service) { notice(service, ": [Detach]"); }
void TDbTraceHook::ServiceStart(const TDbCustomService& service) { notice(service, ": [Start]"); }

void TDbTraceHook::notice(const TDbCustomService& service, const char* event) {
  std::lock_guard<std::mutex> guard(FLock);
  if (!FEnabled || !FFlags.Contains(tfService) || !service.TraceFlags().Contains(tfService)) return;
  if (FChannel) FChannel(service.Name() + event);
}

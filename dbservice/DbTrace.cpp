/*
 * Implements the process-wide trace hook. Every setting is read and written under FLock. A notice
 * checks the filters and copies the channel under that lock, counts itself as in flight, and then
 * calls the copy outside the lock. SetChannel swaps the channel and waits until no call is in
 * flight, except on a thread that is itself inside a channel call.
 */
#include "dbservice/DbTrace.h"

#include <utility>

#include "dbservice/DbServices.h"

namespace orvella {

namespace {

// How many channel calls the current thread is inside of.
thread_local int channelDepth = 0;

}  // namespace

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
  TTraceChannel previous;
  std::unique_lock<std::mutex> guard(FLock);
  previous = std::exchange(FChannel, std::move(channel));
  // A thread inside a channel would wait for its own call forever, so only a thread at depth 0
  // waits. The wait releases FLock, so running notices can still lower the count.
  if (channelDepth == 0) FChannelIdle.wait(guard, [this] { return FCallsInFlight == 0; });
  guard.unlock();
  // The previous channel is destroyed outside the lock: its captures may use
  // the hook too.
}

void TDbTraceHook::ServiceAttach(const TDbCustomService& service) { notice(service, ": [Attach]"); }
void TDbTraceHook::ServiceDetach(const TDbCustomService& service) { notice(service, ": [Detach]"); }
void TDbTraceHook::ServiceStart(const TDbCustomService& service) { notice(service, ": [Start]"); }

void TDbTraceHook::notice(const TDbCustomService& service, const char* event) {
  TTraceChannel channel;
  {
    std::lock_guard<std::mutex> guard(FLock);
    // A filtered notice returns before the count rises, so it never holds up SetChannel.
    if (!FEnabled || !FFlags.Contains(tfService) || !service.TraceFlags().Contains(tfService)) return;
    if (!FChannel) return;
    // The copy lets SetChannel replace FChannel while this call runs.
    channel = FChannel;
    ++FCallsInFlight;
  }
  // The destructor lowers both counts even when the channel raises, and the last call out wakes a
  // waiting SetChannel.
  struct CallInFlight {
    TDbTraceHook& hook;
    explicit CallInFlight(TDbTraceHook& h) : hook(h) { ++channelDepth; }
    ~CallInFlight() {
      --channelDepth;
      std::lock_guard<std::mutex> guard(hook.FLock);
      if (--hook.FCallsInFlight == 0) hook.FChannelIdle.notify_all();
    }
  } inFlight(*this);
  // For example, Name "Backup1" with a start notice gives "Backup1: [Start]".
  channel(service.Name() + event);
}

}  // namespace orvella

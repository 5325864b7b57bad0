// The process-wide trace hook of the database components. A service component
// hands itself to the hook after a successful attach, detach or start; the
// hook writes the component's name and the event to its trace channel only when
// it is enabled and tfService is both in its own flags and in the component's
// TraceFlags. The channel writes nowhere unless one is set.
//
// Threading: the hook is created once per process under a lock; its notices
// and settings may come from any thread (one lock guards them). The channel
// is called outside that lock, so a channel may itself use the hook (read its
// settings, replace the channel) without blocking.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>

namespace orvella {

enum TTraceFlag {
  tfQPrepare,
  tfQExecute,
  tfQFetch,
  tfError,
  tfStmt,
  tfConnect,
  tfTransact,
  tfBlob,
  tfService,
  tfMisc,
};

// A set of TTraceFlag.
class TTraceFlags {
 public:
  TTraceFlags() = default;
  TTraceFlags(std::initializer_list<TTraceFlag> flags) {
    for (TTraceFlag f : flags) Include(f);
  }
  static TTraceFlags All() {
    TTraceFlags all;
    all.FBits = (1u << (tfMisc + 1)) - 1;
    return all;
  }
  bool Contains(TTraceFlag f) const { return FBits & (1u << f); }
  void Include(TTraceFlag f) { FBits |= 1u << f; }
  void Exclude(TTraceFlag f) { FBits &= ~(1u << f); }
  bool Empty() const { return FBits == 0; }
  bool operator==(const TTraceFlags&) const = default;

 private:
  std::uint16_t FBits = 0;
};

class TDbCustomService;

class TDbTraceHook {
 public:
  using TTraceChannel = std::function<void(const std::string& text)>;

  // The hook, created on first use: enabled, all ten flags set, no channel.
  static TDbTraceHook& Instance();

  bool Enabled() const;
  void SetEnabled(bool enabled);
  TTraceFlags Flags() const;
  void SetFlags(TTraceFlags flags);
  // Where trace texts go; an empty channel writes nowhere. Once it returns,
  // the previous channel is no longer running on any other thread, so its
  // owner may free what it uses. (Called from inside a channel it cannot wait
  // for the call it is part of, and does not wait.)
  void SetChannel(TTraceChannel channel);

  // Notices: write Name + ": [Attach]", ": [Detach]" or ": [Start]".
  void ServiceAttach(const TDbCustomService& service);
  void ServiceDetach(const TDbCustomService& service);
  void ServiceStart(const TDbCustomService& service);

 private:
  TDbTraceHook() = default;
  void notice(const TDbCustomService& service, const char* event);

  mutable std::mutex FLock;
  std::condition_variable FChannelIdle;  // signalled when FCallsInFlight drops
  int FCallsInFlight = 0;                // channel calls running outside the lock
  bool FEnabled = true;
  TTraceFlags FFlags = TTraceFlags::All();
  TTraceChannel FChannel;
};

}  // namespace orvella

// Work spans, status events and the shared socket layer's user count.
#include "ftp/NetComponent.h"

#include "ftp/NetStack.h"

namespace orvella {

TNetComponent::TNetComponent() { AcquireSharedStack(); }

TNetComponent::~TNetComponent() { ReleaseSharedStack(); }

void TNetComponent::StartWork(TWorkMode mode, int64_t max) {
  TWorkStateRecord& state = WorkState[mode];
  // Only the outermost span resets Count and Max and fires OnWorkBegin. A nested StartWork(mode,
  // 100) inside one begun with 500 keeps Max at 500.
  if (++state.Level == 1) {
    state.Max = max;
    state.Count = 0;
    if (OnWorkBegin) OnWorkBegin(this, mode, max);
  }
}

void TNetComponent::AddWork(TWorkMode mode, int64_t n) {
  TWorkStateRecord& state = WorkState[mode];
  // Outside any span, bytes are dropped and OnWork stays silent.
  if (state.Level <= 0) return;
  state.Count += n;
  // Count is cumulative: AddWork 10 then 20 reports 10, then 30.
  if (OnWork) OnWork(this, mode, state.Count);
}

void TNetComponent::FinishWork(TWorkMode mode) {
  TWorkStateRecord& state = WorkState[mode];
  // The level drops even when the handler raises, so the next span starts clean.
  struct LevelDrop {
    int& level;
    ~LevelDrop() { --level; }
  } drop{state.Level};
  // Level is still 1 for the outermost span here; the guard lowers it after the handler runs.
  if (state.Level == 1 && OnWorkEnd) OnWorkEnd(this, mode);
}

void TNetComponent::ReportStatus(TNetStatus status, const std::string& argument) {
  if (!OnStatus) return;
  std::string text;
  switch (status) {
    case stResolving: text = "Resolving hostname " + argument + "."; break;
    case stConnecting: text = "Connecting to " + argument + "."; break;
    case stConnected: text = "Connected."; break;
    case stDisconnecting: text = "Disconnecting from " + argument + "."; break;
    case stDisconnected: text = "Not connected."; break;
    // Only stText uses the argument as the whole text.
    case stText: text = argument; break;
  }
  OnStatus(this, status, text);
}

}  // namespace orvella

// A stream to upload that pauses once its first MiB has been read: the test
// learns that the transfer is under way (reached), does what it tests in the
// middle of it (a break-off from another thread) and lets it go on (resume).
// The bytes are all `fill`.
#pragma once

#include <cstring>
#include <future>

#include "ftp/NetGlobal.h"

namespace orvella {

class PausingStream : public TNetStream {
 public:
  PausingStream(int64_t size, char fill) : FSize(size), FFill(fill) {}
  int64_t Read(void* buffer, int64_t count) override {
    if (FPosition >= (1 << 20) && !FPaused) {
      FPaused = true;
      FReached.set_value();
      FResume.get_future().wait();
    }
    std::memset(buffer, FFill, static_cast<size_t>(count));
    FPosition += count;
    return count;
  }
  void Write(const void*, int64_t) override {}
  int64_t Position() const override { return FPosition; }
  void SetPosition(int64_t position) override { FPosition = position; }
  int64_t Size() const override { return FSize; }
  void SetSize(int64_t size) override { FSize = size; }

  std::future<void> reached() { return FReached.get_future(); }
  void resume() { FResume.set_value(); }

 private:
  int64_t FSize;
  char FFill;
  int64_t FPosition = 0;
  bool FPaused = false;
  std::promise<void> FReached;
  std::promise<void> FResume;
};

}  // namespace orvella

// The progress line of a job, in Swedish with a decimal comma:
//   "Hämtar Orvella2.exe: 3,4 av 12,0 MB (28 %), 2,1 MB/s, cirka 4 s kvar"
//   "Hämtar Orvella2.exe: 3,4 MB, 2,1 MB/s"       (size unknown)
//   "Komprimerar Orvella_240517.gbk: 45 %"
// and the throttle that keeps such lines to a few a second.
//
// Pure functions. Threading: any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace orvella {

struct TTransferProgress {
  bool Upload = false;     // "Sänder" rather than "Hämtar"
  std::string FileName;
  int64_t Bytes = 0;       // moved so far
  int64_t Total = -1;      // the whole size; negative when unknown
  double Seconds = 0;      // since the transfer began
};

std::string TransferProgressText(const TTransferProgress& progress);

// `read` of `total` bytes of `fileName` compressed.
std::string CompressionProgressText(const std::string& fileName, int64_t read, int64_t total);

// A number with one decimal, written with a decimal comma ("3,4").
std::string DecimalComma(double value);

// Lets a line through once per interval, the first one interval after the
// start: a step that ends sooner needs no progress line.
class TProgressThrottle {
 public:
  using TClock = std::chrono::steady_clock;
  explicit TProgressThrottle(std::chrono::milliseconds interval, TClock::time_point start = TClock::now())
      : FInterval(interval), FLast(start) {}
  bool Due(TClock::time_point now) {
    if (now - FLast < FInterval) return false;
    FLast = now;
    return true;
  }

 private:
  std::chrono::milliseconds FInterval;
  TClock::time_point FLast;
};

}  // namespace orvella

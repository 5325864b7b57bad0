/*
 * Walks the query reply item by item. It collects the line texts and sets flags until an end,
 * truncation or unknown code stops it, or the given size runs out.
 */
#include "dbservice/DbServiceOutput.h"

namespace orvella {

namespace {

constexpr unsigned char kInfoEnd = 1;
constexpr unsigned char kInfoTruncated = 2;
constexpr unsigned char kInfoDataNotReady = 4;
constexpr unsigned char kInfoSvcLine = 62;
constexpr unsigned char kInfoSvcTimeout = 64;

}  // namespace

TDbServiceOutput ParseServiceOutput(const unsigned char* buffer, std::size_t size) {
  TDbServiceOutput out;
  std::size_t at = 0;
  while (at < size) {
    const unsigned char code = buffer[at++];
    switch (code) {
      case kInfoEnd:
        return out;
      case kInfoTruncated:
        out.Truncated = true;
        return out;
      case kInfoDataNotReady:
      case kInfoSvcTimeout:
        out.NotReady = true;
        continue;
      case kInfoSvcLine: {
        // Fewer than two bytes left cannot hold the length, so the reply is treated as cut.
        if (size - at < 2) {
          out.Truncated = true;
          return out;
        }
        // The low byte comes first: the bytes 0x05 0x01 give 5 + 256 = 261.
        std::size_t length = buffer[at] | (std::size_t(buffer[at + 1]) << 8);
        at += 2;
        // A zero-length line marks the end of output, but reading continues in case more items
        // follow.
        if (length == 0) {
          out.EndOfOutput = true;
          continue;
        }
        // A line longer than what is left was cut by the buffer: keep what
        // arrived, and say so.
        if (length > size - at) {
          length = size - at;
          out.Truncated = true;
        }
        if (length > 0) out.Lines.emplace_back(reinterpret_cast<const char*>(buffer + at), length);
        at += length;
        continue;
      }
      default:
        out.UnknownItem = true;
        return out;
    }
  }
  return out;
}

}  // namespace orvella

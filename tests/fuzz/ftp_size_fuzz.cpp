// Fuzz target: the byte count of a SIZE (213) reply line. A count is only
// ever read from "213 " and decimal digits, and is exactly their value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ftp/NetFTPReplies.h"
#include "platform/Text.h"

using namespace orvella;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const int64_t count = ParseSizeReply(line);
  if (count < -1) std::abort();
  if (count == -1) return 0;
  const std::string text = TrimText(line);
  if (text.compare(0, 4, "213 ") != 0) std::abort();
  const std::string digits = text.substr(4);
  const size_t first = digits.find_first_not_of('0');
  const std::string significant = first == std::string::npos ? "0" : digits.substr(first);
  if (digits.find_first_not_of("0123456789") != std::string::npos) std::abort();
  if (std::to_string(count) != significant) std::abort();
  return 0;
}

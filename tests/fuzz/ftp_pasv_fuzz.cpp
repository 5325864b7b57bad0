// Fuzz target: the address of a passive-mode (227) reply line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ftp/NetFTPReplies.h"
#include "platform/Exceptions.h"

using namespace orvella;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  try {
    ParsePassiveReply(line);
  } catch (const EConvertError&) {
    // A line without two integer port fields is refused: that is the contract.
  }
  return 0;
}

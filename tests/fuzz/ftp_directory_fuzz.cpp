// Fuzz target: the directory of a PWD (257) reply line and the system text of
// a SYST reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ftp/NetFTPReplies.h"

using namespace orvella;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  std::string directory;
  // The name can never be longer than the line it was read from.
  if (ParseDirectoryReply(line, directory) && directory.size() + 2 > line.size()) std::abort();
  if (SystemTextOf(line).size() > line.size()) std::abort();
  return 0;
}

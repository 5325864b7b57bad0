// Fuzzes the reading of the service manager's output query answer: any bytes
// give lines that lie within the buffer, never more text than it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dbservice/DbServiceOutput.h"

using namespace orvella;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TDbServiceOutput out = ParseServiceOutput(data, size);
  std::size_t text = 0;
  for (const auto& line : out.Lines) {
    if (line.empty()) std::abort();  // an empty line ends the output, it is no line
    text += line.size() + 3;         // each came with its code and length
  }
  if (text > size) std::abort();
  return 0;
}

// Reading what the service manager answers to an output query: the result
// buffer of isc_service_query, a run of items each starting with a one-byte
// code. A pure function of the buffer's bytes; the service components (see
// DbServices.h) ask for one line at a time and read the answer with it.
//
// Items understood:
//   62  a line of output: length as unsigned 16-bit, low byte first, then the
//       text. A line of length 0 means the service has no more output.
//   1   end of the answer; nothing after it is read.
//   2   the answer did not fit the buffer.
//   4, 64  no output ready yet (a flag byte alone).
// Any other code ends the reading: its length is unknown.
//
// Threading: no shared state.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orvella {

struct TDbServiceOutput {
  std::vector<std::string> Lines;  // the non-empty line items, in order
  bool EndOfOutput = false;        // a line item of length 0 was met
  bool Truncated = false;          // item 2, or an item running past the buffer's end (its text is kept)
  bool NotReady = false;           // item 4 or 64
  bool UnknownItem = false;        // stopped at a code not listed above
};

TDbServiceOutput ParseServiceOutput(const unsigned char* buffer, std::size_t size);

}  // namespace orvella

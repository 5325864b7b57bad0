// Fuzz target: the FTP reply reader on arbitrary received bytes. Checks that
// a complete reply is consistent with the buffer it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ftp/NetReply.h"

using namespace orvella;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const TNetReplyParse reply = ParseReply(bytes, size);
  if (reply.Status == TNetReplyParse::rpComplete) {
    if (reply.Lines.empty() || reply.Consumed == 0 || reply.Consumed > size || bytes[reply.Consumed - 1] != '\n')
      std::abort();
    for (const std::string& line : reply.Lines)
      if (line.empty() || static_cast<int64_t>(line.size()) > kMaxLineLength) std::abort();
    if (reply.Code != ReplyCodeOf(reply.Lines.back())) std::abort();
    // The reply ends where it ends: reading only its own bytes gives the same.
    const TNetReplyParse again = ParseReply(bytes, reply.Consumed);
    if (again.Status != TNetReplyParse::rpComplete || again.Lines != reply.Lines) std::abort();
    if (!HasNonBlankLine(bytes, size)) std::abort();
  }
  return 0;
}

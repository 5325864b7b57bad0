#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>

namespace orvella {

int LastSystemError() { return errno; }

std::string SystemErrorText(int code) {
  char buffer[256];
  // The GNU strerror_r returns its text, which need not be in the buffer.
  return ::strerror_r(code, buffer, sizeof buffer);
}

}  // namespace orvella

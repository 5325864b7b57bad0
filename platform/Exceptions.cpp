#include "platform/Exceptions.h"

#include <cstring>

namespace orvella {

EOSError MakeOSError(int errorCode, const std::string& systemText) {
  // Code 0 means the system gave no error number: its text would explain nothing.
  if (errorCode == 0) return EOSError("A call to an OS function failed", 0);
  return EOSError("System Error.  Code: " + std::to_string(errorCode) + ".\r\n" + systemText, errorCode);
}

EOSError MakeOSError(int errorCode) {
  if (errorCode == 0) return EOSError("A call to an OS function failed", 0);
  return MakeOSError(errorCode, std::strerror(errorCode));
}

}  // namespace orvella

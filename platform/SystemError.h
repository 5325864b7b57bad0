// The operating system's error numbers and texts: errno and strerror on
// Linux, GetLastError and FormatMessageW on Windows.
//
// Threading: any thread; the last error is the calling thread's.
#pragma once

#include <string>

namespace orvella {

// The calling thread's last system error number.
int LastSystemError();

// The system's text for `code`, without a trailing line break; empty when
// the system has none.
std::string SystemErrorText(int code);

}  // namespace orvella

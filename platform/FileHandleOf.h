// What the platform's file units share among themselves, and nobody else
// needs: the FileHandle of a file that a unit opened with the system's own
// call, and, on Windows, the conversions every such call needs.
//
// Threading: stateless; any thread.
#pragma once

#include <memory>
#include <string>

#include "platform/Files.h"

namespace orvella {

#ifdef _WIN32
// `handle` is a HANDLE (kept as void* here, so that this header does not
// bring in the system's macros); the FileHandle owns it from then on.
std::unique_ptr<FileHandle> AdoptFileHandle(void* handle);
// The errno value of the same meaning as a system error (a DWORD), so that
// callers see one set of numbers on both platforms.
int ErrnoOfSystemError(unsigned long error);
// A UTF-8 path as the system's wide calls take it.
std::wstring WidePath(const std::string& path);
#else
// The FileHandle owns `descriptor` from then on.
std::unique_ptr<FileHandle> AdoptFileHandle(int descriptor);
#endif

}  // namespace orvella

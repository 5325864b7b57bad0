/*
 * Error numbers come from GetLastError, and their texts come from FormatMessageW, which allocates
 * a buffer that LocalFree releases. The line breaks and spaces the system appends are trimmed
 * before the text is converted to UTF-8.
 */
#include "platform/SystemError.h"

#include <windows.h>

#include "platform/CodePages.h"

namespace orvella {

int LastSystemError() { return int(GetLastError()); }

std::string SystemErrorText(int code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      DWORD(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (buffer == nullptr) return "";
  std::u16string text(buffer, buffer + length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ')) text.pop_back();
  return Utf16ToUtf8(text);
}

}  // namespace orvella

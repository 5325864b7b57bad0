#include "platform/Shell.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/CodePages.h"

void ShellOpen(const std::string& file) {
  if (file.empty()) return;
  const std::u16string name = Utf8ToUtf16(file);
  // The result is not looked at: a file that cannot be started does not start.
  ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t*>(name.c_str()), nullptr, nullptr, SW_SHOWNORMAL);
}

/*
 * Implements the module functions over LoadLibraryW and GetProcAddress. Each thread's last failure
 * is kept as the system code and a text prefixed with the library or symbol name. A success resets
 * both through forget. Library names arrive as UTF-8 and are converted to UTF-16 for loading,
 * while symbol names go to GetProcAddress as narrow text.
 */
#include "platform/Module.h"

#include <windows.h>
// The module functions carry names the system defines as macros.
#undef FreeModule

#include "platform/CodePages.h"
#include "platform/SystemError.h"

namespace orvella {

namespace {

// The code and the system's text of this thread's last failed call.
thread_local DWORD lastCode = 0;
thread_local std::string lastError;

void remember(DWORD code, const std::string& subject) {
  lastCode = code;
  const std::string text = SystemErrorText(int(code));
  // When the system has no text for the code, the number stands in for it, so code 5 for name "x"
  // reads "x: error 5".
  lastError = subject + ": " + (text.empty() ? "error " + std::to_string(code) : text);
}

void forget() {
  lastCode = 0;
  lastError.clear();
}

}  // namespace

ModuleHandle LoadModule(const std::string& name) {
  const std::u16string wideName = Utf8ToUtf16(name);
  HMODULE module = LoadLibraryW(reinterpret_cast<const wchar_t*>(wideName.c_str()));
  if (module) forget();
  else remember(GetLastError(), name);
  return reinterpret_cast<ModuleHandle>(module);
}

void* FindModuleSymbol(ModuleHandle module, const std::string& name) {
  if (!module) {
    // A null handle is rejected without asking the system, yet still leaves a nonzero code for
    // LastModuleErrorCode.
    lastCode = ERROR_INVALID_HANDLE;
    lastError = "invalid module handle";
    return nullptr;
  }
  FARPROC symbol = GetProcAddress(reinterpret_cast<HMODULE>(module), name.c_str());
  if (symbol) forget();
  else remember(GetLastError(), name);
  return reinterpret_cast<void*>(symbol);
}

void FreeModule(ModuleHandle module) {
  if (module) FreeLibrary(reinterpret_cast<HMODULE>(module));
}

std::string LastModuleError() { return lastError; }

int LastModuleErrorCode() { return int(lastCode); }

}  // namespace orvella

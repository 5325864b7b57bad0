#include "platform/Shell.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "platform/CodePages.h"

namespace orvella {

void ShellOpen(const std::string& file) {
  if (file.empty()) return;
  const std::u16string name = Utf8ToUtf16(file);
  // The result is not looked at: a file that cannot be started does not start.
  ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t*>(name.c_str()), nullptr, nullptr, SW_SHOWNORMAL);
}

namespace {

std::wstring wideOf(const std::string& text) {
  const std::u16string utf16 = Utf8ToUtf16(text);
  return std::wstring(utf16.begin(), utf16.end());
}

// The shell's "runas" verb: the system's elevation prompt, then the program
// with administrator rights, whose process is kept to wait for.
class ShellRunAs : public ElevationShell {
 public:
  ~ShellRunAs() override {
    if (FProcess) CloseHandle(FProcess);
  }
  Start StartElevated(const std::string& program, const std::string& parameters, int& error) override {
    const std::wstring file = wideOf(program), line = wideOf(parameters);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The process to wait for; no message box of the shell's own on a
    // failure (the caller reports it), and the start done before returning.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.hwnd = GetActiveWindow();  // the prompt belongs to the window that asks
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = line.c_str();
    // An elevated program starts in the system's folder unless told
    // otherwise: it works in the caller's folder, as the caller does.
    std::vector<wchar_t> folder(MAX_PATH + 1);
    DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    if (length >= folder.size()) {
      folder.resize(length + 1);
      length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    }
    if (length > 0 && length < folder.size()) info.lpDirectory = folder.data();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
      error = int(GetLastError());
      return error == ERROR_CANCELLED ? Start::Declined : Start::Failed;
    }
    FProcess = info.hProcess;
    return Start::Started;
  }
  bool WaitForExit(unsigned long& exitCode, int& error) override {
    DWORD code = 0;
    if (!FProcess || WaitForSingleObject(FProcess, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(FProcess, &code)) {
      error = FProcess ? int(GetLastError()) : ERROR_INVALID_HANDLE;
      return false;
    }
    exitCode = code;
    return true;
  }

 private:
  HANDLE FProcess = nullptr;
};

}  // namespace

std::unique_ptr<ElevationShell> SystemElevationShell() { return std::make_unique<ShellRunAs>(); }

bool ElevationAvailable() { return true; }

std::string OwnProgramFile() {
  // Long paths: the buffer grows until the whole name fits.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
    if (length == 0) return "";
    if (length < name.size()) {
      name.resize(length);
      return Utf16ToUtf8(std::u16string(name.begin(), name.end()));
    }
    name.resize(name.size() * 2);
  }
}

}  // namespace orvella

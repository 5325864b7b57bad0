/*
 * Sends each line to up to three Windows targets, all chosen once in the constructor: a redirected
 * standard output, the parent's console, and a log file beside the program that is appended to. A
 * target that is absent keeps INVALID_HANDLE_VALUE, and Write skips it. The destructor closes only
 * the console and log handles this class opened.
 */
#include "app/LineOutput.h"

#include <windows.h>

#include <ctime>
#include <string>

namespace orvella {

namespace {

std::wstring wide(const std::string& text) {
  // The first call only measures the UTF-16 length and the second fills the string; empty text
  // gives a count of 0 and an empty result.
  const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), count);
  return result;
}

void writeAll(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// "<folder of the program>\Orvella2Upp.log".
std::wstring logPath() {
  // 32768 wide characters, the longest path that Windows allows.
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  // Only a dot after the last separator counts as an extension. For example,
  // "C:\a.b\Orvella2Upp.exe" becomes "C:\a.b\Orvella2Upp.log", and a name with no dot simply gets
  // ".log" appended.
  const size_t dot = path.find_last_of(L".\\/");
  if (dot != std::wstring::npos && path[dot] == L'.') path.resize(dot);
  return path + L".log";
}

std::string now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &t);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

struct TLineOutput::TImpl {
  HANDLE Redirected = INVALID_HANDLE_VALUE;  // the caller's file or pipe; not ours to close
  HANDLE Console = INVALID_HANDLE_VALUE;
  HANDLE Log = INVALID_HANDLE_VALUE;
};

TLineOutput::TLineOutput(const std::string& commandLine) : FImpl(std::make_unique<TImpl>()) {
  const HANDLE standard = GetStdHandle(STD_OUTPUT_HANDLE);
  // A disk file or a pipe counts as redirected. A character device is a console, which is handled
  // below, and an unknown type is no usable handle.
  if (standard != nullptr && standard != INVALID_HANDLE_VALUE && GetFileType(standard) != FILE_TYPE_UNKNOWN &&
      GetFileType(standard) != FILE_TYPE_CHAR) {
    FImpl->Redirected = standard;
  } else if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    FImpl->Console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
  }
  // FILE_APPEND_DATA puts every write at the end of the file, OPEN_ALWAYS creates a missing log,
  // and FILE_SHARE_READ lets others read the log while it is open.
  FImpl->Log = CreateFileW(logPath().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (FImpl->Log != INVALID_HANDLE_VALUE) writeAll(FImpl->Log, "---- " + now() + " " + commandLine + "\r\n");
}

TLineOutput::~TLineOutput() {
  if (FImpl->Console != INVALID_HANDLE_VALUE) CloseHandle(FImpl->Console);
  if (FImpl->Log != INVALID_HANDLE_VALUE) CloseHandle(FImpl->Log);
}

void TLineOutput::Write(const std::string& line) {
  if (FImpl->Redirected != INVALID_HANDLE_VALUE) {
    writeAll(FImpl->Redirected, line + "\r\n");
    // Flushed after every line, so the caller's file holds each line even if the process ends
    // abruptly.
    FlushFileBuffers(FImpl->Redirected);
  }
  if (FImpl->Console != INVALID_HANDLE_VALUE) {
    // The console gets UTF-16 through WriteConsoleW, so non-ASCII letters show correctly; the file
    // targets get the UTF-8 bytes.
    const std::wstring text = wide(line + "\r\n");
    DWORD written = 0;
    WriteConsoleW(FImpl->Console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  if (FImpl->Log != INVALID_HANDLE_VALUE) writeAll(FImpl->Log, line + "\r\n");
}

}  // namespace orvella

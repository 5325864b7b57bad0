#include "platform/FileBeneath.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/CodePages.h"

namespace {

std::wstring wide(const std::string& text) {
  const std::u16string utf16 = Utf8ToUtf16(text);
  return std::wstring(utf16.begin(), utf16.end());
}

int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER: return EINVAL;
    default: return EIO;
  }
}

// A file opened for reading by handle; writing is refused.
class ReadOnlyFile : public FileHandle {
 public:
  explicit ReadOnlyFile(HANDLE handle) : FHandle(handle) {}
  ~ReadOnlyFile() override {
    if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
  }

  bool Close() override {
    const BOOL ok = CloseHandle(FHandle);
    FHandle = INVALID_HANDLE_VALUE;
    if (!ok) FError = errnoOf(GetLastError());
    return ok != 0;
  }

  size_t Read(void* buffer, size_t count) override {
    size_t done = 0;
    while (done < count) {
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
      DWORD n = 0;
      if (!ReadFile(FHandle, static_cast<char*>(buffer) + done, chunk, &n, nullptr)) {
        FError = errnoOf(GetLastError());
        break;
      }
      if (n == 0) break;
      done += n;
    }
    return done;
  }

  size_t Write(const void*, size_t) override {
    FError = EBADF;
    return 0;
  }

  bool Seek(uint64_t offset) override {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(FHandle, to, nullptr, FILE_BEGIN)) {
      FError = errnoOf(GetLastError());
      return false;
    }
    return true;
  }

  uint64_t Position() override {
    LARGE_INTEGER zero{}, at{};
    if (!SetFilePointerEx(FHandle, zero, &at, FILE_CURRENT)) return 0;
    return static_cast<uint64_t>(at.QuadPart);
  }

  uint64_t Size() override {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(FHandle, &size)) {
      FError = errnoOf(GetLastError());
      return 0;
    }
    return static_cast<uint64_t>(size.QuadPart);
  }

  bool SetSize(uint64_t) override {
    FError = EBADF;
    return false;
  }

  bool Flush() override { return true; }
  int LastError() const override { return FError; }

 private:
  HANDLE FHandle;
  int FError = 0;
};

BeneathOpen refused(BeneathRefusal refusal, int error = 0) {
  BeneathOpen result;
  result.Refusal = refusal;
  result.Error = error;
  return result;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The path below `base` with Windows separators; false when `relative` is
// absolute or has an empty, "." or ".." step, or a drive or stream colon.
bool joinBeneath(const std::string& base, const std::string& relative, std::string& path) {
  if (relative.empty() || isSeparator(relative[0]) || relative.find(':') != std::string::npos) return false;
  std::string steps;
  size_t from = 0;
  for (;;) {
    size_t end = from;
    while (end < relative.size() && !isSeparator(relative[end])) ++end;
    const std::string step = relative.substr(from, end - from);
    if (step.empty() || step == "." || step == "..") return false;
    if (!steps.empty()) steps += '\\';
    steps += step;
    if (end == relative.size()) break;
    from = end + 1;
  }
  path = base;
  if (path.empty() || !isSeparator(path.back())) path += '\\';
  path += steps;
  return true;
}

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileIdentity{info.dwVolumeSerialNumber, (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

std::optional<FileIdentity> IdentifyEntry(const std::string& path) {
  // Backup semantics open a folder too; the reparse point flag keeps a link
  // from being followed.
  HANDLE handle = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!ok) return std::nullopt;
  return identityOf(info);
}

BeneathOpen OpenFileBeneath(const std::string& base, const std::string& relative, const FileIdentity& expected) {
  std::string path;
  if (!joinBeneath(base, relative, path)) return refused(BeneathRefusal::Outside);
  // The reparse point itself is opened, never what it points at; a folder
  // on the way that was swapped for a junction shows in the identity.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return refused(BeneathRefusal::Failed, errnoOf(GetLastError()));
  auto file = std::make_unique<ReadOnlyFile>(handle);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return refused(BeneathRefusal::Failed, errnoOf(GetLastError()));
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return refused(BeneathRefusal::Link);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(handle) != FILE_TYPE_DISK) {
    return refused(BeneathRefusal::NotAFile);
  }
  if (identityOf(info) != expected) return refused(BeneathRefusal::Replaced);
  BeneathOpen result;
  result.File = std::move(file);
  return result;
}

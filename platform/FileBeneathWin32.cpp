#include "platform/FileBeneath.h"

#include <windows.h>

#include <cerrno>
#include <utility>

#include "platform/FileHandleOf.h"

namespace orvella {

namespace {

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
  HANDLE handle = CreateFileW(WidePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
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
  HANDLE handle = CreateFileW(WidePath(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return refused(BeneathRefusal::Failed, ErrnoOfSystemError(GetLastError()));
  std::unique_ptr<FileHandle> file = AdoptFileHandle(handle);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return refused(BeneathRefusal::Failed, ErrnoOfSystemError(GetLastError()));
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return refused(BeneathRefusal::Link);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(handle) != FILE_TYPE_DISK) {
    return refused(BeneathRefusal::NotAFile);
  }
  if (identityOf(info) != expected) return refused(BeneathRefusal::Replaced);
  BeneathOpen result;
  result.File = std::move(file);
  result.Size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return result;
}

// Each open names its path from the folder's: Windows walks a path in the
// kernel, and the open refuses any reparse point it meets at the end.
BeneathFolder::BeneathFolder(std::string base) : FBase(std::move(base)) {}

BeneathFolder::~BeneathFolder() = default;

BeneathOpen BeneathFolder::Open(const std::string& relative, const FileIdentity& expected) {
  return OpenFileBeneath(FBase, relative, expected);
}

}  // namespace orvella

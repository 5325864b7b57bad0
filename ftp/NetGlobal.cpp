// The memory and file streams of the FTP client.
#include "ftp/NetGlobal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Exceptions.h"

int64_t TNetMemoryStream::Read(void* buffer, int64_t count) {
  int64_t available = Size() - FPosition;
  if (count > available) count = available;
  if (count <= 0) return 0;
  std::memcpy(buffer, FBytes.data() + FPosition, static_cast<size_t>(count));
  FPosition += count;
  return count;
}

void TNetMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return;
  if (FPosition + count > Size()) FBytes.resize(static_cast<size_t>(FPosition + count));
  std::memcpy(FBytes.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition += count;
}

TNetFileStream::TNetFileStream(const std::string& fileName, TMode mode) : FFileName(fileName) {
  if (mode == fmCreate) {
    FHandle = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FHandle < 0) throw EFCreateError("Cannot create file " + fileName);
  } else {
    FHandle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    // A directory opens on Linux but cannot be read as a file.
    if (FHandle >= 0 && (::fstat(FHandle, &info) != 0 || S_ISDIR(info.st_mode))) {
      ::close(FHandle);
      FHandle = -1;
    }
    if (FHandle < 0) throw EFOpenError("Cannot open file " + fileName);
  }
}

TNetFileStream::~TNetFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int64_t TNetFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  for (;;) {
    ssize_t n = ::pread(FHandle, buffer, static_cast<size_t>(count), FPosition);
    if (n >= 0) {
      FPosition += n;
      return n;
    }
    if (errno != EINTR) throw EReadError("Stream read error");
  }
}

void TNetFileStream::Write(const void* buffer, int64_t count) {
  const char* bytes = static_cast<const char*>(buffer);
  while (count > 0) {
    ssize_t n = ::pwrite(FHandle, bytes, static_cast<size_t>(count), FPosition);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EWriteError("Stream write error");
    FPosition += n;
    bytes += n;
    count -= n;
  }
}

int64_t TNetFileStream::Size() const {
  struct stat info;
  if (::fstat(FHandle, &info) != 0) throw EReadError("Stream read error");
  return info.st_size;
}

void TNetFileStream::SetSize(int64_t size) {
  if (::ftruncate(FHandle, size) != 0) throw EWriteError("Stream write error");
}

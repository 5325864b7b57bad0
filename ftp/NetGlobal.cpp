// Integer conversion, trimming and the memory and file streams of the FTP client.
#include "ftp/NetGlobal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Exceptions.h"

namespace {

int digitValue(char c, int base) {
  int value;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  else return -1;
  return value < base ? value : -1;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool TryStrToInt(const std::string& text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;  // blanks only: a tab is no blank
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return false;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = digitValue(text[i], base);
    if (digit < 0) return false;
    magnitude = magnitude * base + digit;
    if (magnitude > 2147483648LL) return false;
  }
  int64_t result = negative ? -magnitude : magnitude;
  if (result > INT32_MAX || result < INT32_MIN) return false;
  value = static_cast<int32_t>(result);
  return true;
}

int32_t StrToInt(const std::string& text) {
  int32_t value = 0;
  if (!TryStrToInt(text, value)) throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

std::string TrimText(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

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

// The memory and file streams of the FTP client.
#include "ftp/NetGlobal.h"

#include <cstring>

#include "platform/Exceptions.h"

namespace orvella {

int64_t TNetMemoryStream::Read(void* buffer, int64_t count) {
  // Clamps the count to the bytes between the position and the end; a position at or past the end
  // gives 0.
  int64_t available = Size() - FPosition;
  if (count > available) count = available;
  if (count <= 0) return 0;
  std::memcpy(buffer, FBytes.data() + FPosition, static_cast<size_t>(count));
  FPosition += count;
  return count;
}

void TNetMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return;
  // Grows the buffer to cover the write before copying, so writing 3 bytes at position 10 of a
  // 4-byte stream leaves it 13 bytes long.
  if (FPosition + count > Size()) FBytes.resize(static_cast<size_t>(FPosition + count));
  std::memcpy(FBytes.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition += count;
}

TNetFileStream::TNetFileStream(const std::string& fileName, TMode mode, FileSystem& files)
    : FFileName(fileName), FMode(mode) {
  int error = 0;
  if (mode == fmCreate) {
    FHandle = files.CreateFile(fileName, error);
    if (!FHandle) throw EFCreateError("Cannot create file " + fileName);
  } else {
    // A directory cannot be read as a file; the file layer refuses it.
    FHandle = files.OpenRead(fileName, error);
    if (!FHandle) throw EFOpenError("Cannot open file " + fileName);
  }
}

TNetFileStream::~TNetFileStream() = default;

void TNetFileStream::Close() {
  if (!FHandle) return;
  // Only a created file is flushed; close is tried even after a failed flush, and the handle is
  // released before raising, so a second Close returns at once.
  const bool flushed = FMode != fmCreate || FHandle->Flush();
  const bool closed = FHandle->Close();
  FHandle.reset();
  if (!flushed || !closed) throw EWriteError("Stream write error");
}

bool TNetFileStream::seekHandle() {
  // FHandleAt caches where the handle stands, -1 when unknown; it is cleared before the seek so
  // that a failed seek never leaves a stale offset behind.
  if (FHandleAt == FPosition) return true;
  FHandleAt = -1;
  if (!FHandle->Seek(static_cast<uint64_t>(FPosition))) return false;
  FHandleAt = FPosition;
  return true;
}

int64_t TNetFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (!seekHandle()) throw EReadError("Stream read error");
  FHandleAt = -1;
  const size_t n = FHandle->Read(buffer, static_cast<size_t>(count));
  // A short read with no error is the end of the file: the count returned is smaller, and
  // FPosition moves only by that count.
  if (n < static_cast<size_t>(count) && FHandle->LastError() != 0) throw EReadError("Stream read error");
  FPosition += static_cast<int64_t>(n);
  FHandleAt = FPosition;
  return static_cast<int64_t>(n);
}

void TNetFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return;
  if (!seekHandle()) throw EWriteError("Stream write error");
  // Unknown until the write is whole: a short one leaves it elsewhere.
  FHandleAt = -1;
  if (FHandle->Write(buffer, static_cast<size_t>(count)) != static_cast<size_t>(count))
    throw EWriteError("Stream write error");
  FPosition += count;
  FHandleAt = FPosition;
}

// Asks the handle each time instead of keeping a size here.
int64_t TNetFileStream::Size() const { return static_cast<int64_t>(FHandle->Size()); }

void TNetFileStream::SetSize(int64_t size) {
  if (!FHandle->SetSize(static_cast<uint64_t>(size))) throw EWriteError("Stream write error");
}

}  // namespace orvella

// The byte streams that the FTP client's transfers read from and write to
// (memory and file), and the text helpers its units read replies with.
//
// Threading: the functions are pure; a stream object is used by one thread at
// a time.
#pragma once

#include "platform/Files.h"
#include "platform/Text.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvella {

// A seekable byte stream, the source of an upload and the target of a download.
// Read returns the number of bytes read (0 at the end); Write writes all bytes
// or raises EWriteError.
class TNetStream {
 public:
  virtual ~TNetStream() = default;
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual void Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Position() const = 0;
  virtual void SetPosition(int64_t position) = 0;
  virtual int64_t Size() const = 0;
  // Grows (zero-filled) or cuts the stream; the position stays where it was.
  virtual void SetSize(int64_t size) = 0;
  // The system's handle of the file behind the stream, whose bytes at the
  // stream's positions the system may then send itself (FileHandle::
  // SystemHandle); -1 for a stream that is no plain file.
  virtual intptr_t SystemFileHandle() const { return -1; }
};

// A stream held in memory.
class TNetMemoryStream : public TNetStream {
 public:
  TNetMemoryStream() = default;
  explicit TNetMemoryStream(std::string bytes) : FBytes(bytes.begin(), bytes.end()) {}

  int64_t Read(void* buffer, int64_t count) override;
  void Write(const void* buffer, int64_t count) override;
  int64_t Position() const override { return FPosition; }
  void SetPosition(int64_t position) override { FPosition = position; }
  int64_t Size() const override { return static_cast<int64_t>(FBytes.size()); }
  void SetSize(int64_t size) override { FBytes.resize(static_cast<size_t>(size)); }

  std::string Text() const { return std::string(FBytes.begin(), FBytes.end()); }

 private:
  std::vector<char> FBytes;
  int64_t FPosition = 0;
};

// A local file through the file layer (platform/Files.h). Create makes the
// file (emptied when present) for reading and writing and raises
// EFCreateError "Cannot create file <name>"; Open opens an existing file for
// reading and raises EFOpenError "Cannot open file <name>". Read and write
// failures raise EReadError / EWriteError.
//
// A file that was written must be finished with Close, which reports what the
// system could not complete; the destructor closes a file still open without
// a report (the path of a transfer that failed anyway).
class TNetFileStream : public TNetStream {
 public:
  enum TMode { fmCreate, fmOpenRead };
  TNetFileStream(const std::string& fileName, TMode mode, FileSystem& files = SystemFileSystem());
  ~TNetFileStream() override;

  // A created file is written to the disk first. Raises EWriteError "Stream
  // write error" when the system reports that the file is not complete.
  // REQUIRES: nothing else is called afterwards.
  void Close();
  TNetFileStream(const TNetFileStream&) = delete;
  TNetFileStream& operator=(const TNetFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  void Write(const void* buffer, int64_t count) override;
  int64_t Position() const override { return FPosition; }
  void SetPosition(int64_t position) override { FPosition = position; }
  int64_t Size() const override;
  void SetSize(int64_t size) override;
  intptr_t SystemFileHandle() const override { return FHandle ? FHandle->SystemHandle() : -1; }

 private:
  std::string FFileName;
  TMode FMode;
  // Moves the file's own offset to the stream's position, unless it stands
  // there already (each chunk follows the last, so one seek serves a whole
  // transfer).
  bool seekHandle();

  std::unique_ptr<FileHandle> FHandle;
  int64_t FPosition = 0;
  int64_t FHandleAt = -1;  // where the file's own offset stands; -1 while unknown
};

}  // namespace orvella

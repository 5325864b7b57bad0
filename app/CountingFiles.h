// A file system that passes every call on to another and counts the bytes
// read from the files it opens for reading: how the transmission sees how
// much of the backup the archiver has compressed, without the archiver
// knowing of it.
//
// Threading: the count may be read from any thread while files are read.
#pragma once

#include "platform/Files.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>

namespace orvella {

class TCountingFiles : public FileSystem {
 public:
  // `onRead` is called after every read with the bytes read so far, on the
  // thread that read them.
  TCountingFiles(FileSystem& real, std::function<void(int64_t)> onRead)
      : FReal(real), FOnRead(std::move(onRead)) {}

  int64_t BytesRead() const { return FBytesRead.load(); }
  // From now on every read fails (EINTR): how a job that is being stopped
  // ends a compression at its next block.
  void RefuseReads() { FRefused = true; }

  std::unique_ptr<FileHandle> CreateFile(const std::string& path, int& error) override;
  std::unique_ptr<FileHandle> OpenRead(const std::string& path, int& error) override;
  std::unique_ptr<FileHandle> CreateTempFile(const std::string& directory, const std::string& prefix,
                                             std::string& path, int& error) override;
  bool DeleteFile(const std::string& path) override;
  std::vector<FoundFile> List(const std::string& directory, const std::string& pattern) override;
  std::optional<FoundFile> Find(const std::string& path) override;
  std::optional<DosDateTime> LastWriteTime(const std::string& path) override;
  bool SameFile(const std::string& first, const std::string& second) override;
  std::string CurrentDirectory() override;
  bool MoveWithoutReplacing(const std::string& from, const std::string& to, int& error) override;

 private:
  class TCountingHandle;
  void Count(size_t bytes);

  FileSystem& FReal;
  std::function<void(int64_t)> FOnRead;
  std::atomic<int64_t> FBytesRead{0};
  std::atomic<bool> FRefused{false};
};

}  // namespace orvella

// The real file system with faults put in on request, for the tests of what
// a failure leaves on disk: a disk that is full after a number of bytes, a
// flush that fails, a name taken just before a move.
#pragma once

#include "platform/Files.h"

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvella {

// The real file system, every call passed on: the base of the test file
// systems that change one or two calls.
class ForwardingFiles : public FileSystem {
 public:
  std::unique_ptr<FileHandle> CreateFile(const std::string& path, int& error) override {
    return FReal.CreateFile(path, error);
  }
  std::unique_ptr<FileHandle> OpenRead(const std::string& path, int& error) override {
    return FReal.OpenRead(path, error);
  }
  std::unique_ptr<FileHandle> CreateTempFile(const std::string& directory, const std::string& prefix,
                                             std::string& path, int& error) override {
    return FReal.CreateTempFile(directory, prefix, path, error);
  }
  bool DeleteFile(const std::string& path) override { return FReal.DeleteFile(path); }
  std::vector<FoundFile> List(const std::string& directory, const std::string& pattern) override {
    return FReal.List(directory, pattern);
  }
  std::optional<FoundFile> Find(const std::string& path) override { return FReal.Find(path); }
  std::optional<DosDateTime> LastWriteTime(const std::string& path) override { return FReal.LastWriteTime(path); }
  bool SameFile(const std::string& first, const std::string& second) override {
    return FReal.SameFile(first, second);
  }
  std::string CurrentDirectory() override { return FReal.CurrentDirectory(); }
  bool MoveWithoutReplacing(const std::string& from, const std::string& to, int& error) override {
    return FReal.MoveWithoutReplacing(from, to, error);
  }
  bool InUse(const std::string& path) override { return FReal.InUse(path); }

 protected:
  FileSystem& FReal = SystemFileSystem();
};

class FaultyFiles : public ForwardingFiles {
 public:
  // Bytes that still fit into files created through this file system, all
  // together; nothing: no limit.
  std::optional<uint64_t> room;
  // Flushing a file created through this file system fails with EIO.
  bool failFlush = false;
  // Runs just before a move (with its source and target).
  std::function<void(const std::string&, const std::string&)> beforeMove;

  // The names of the temporary files created so far.
  std::vector<std::string> temporaryFiles;

  std::unique_ptr<FileHandle> CreateFile(const std::string& path, int& error) override {
    return wrap(FReal.CreateFile(path, error));
  }
  std::unique_ptr<FileHandle> CreateTempFile(const std::string& directory, const std::string& prefix,
                                             std::string& path, int& error) override {
    auto file = wrap(FReal.CreateTempFile(directory, prefix, path, error));
    if (file) temporaryFiles.push_back(path);
    return file;
  }
  bool MoveWithoutReplacing(const std::string& from, const std::string& to, int& error) override {
    if (beforeMove) beforeMove(from, to);
    return FReal.MoveWithoutReplacing(from, to, error);
  }

 private:
  class Handle : public FileHandle {
   public:
    Handle(std::unique_ptr<FileHandle> real, FaultyFiles& owner) : FReal(std::move(real)), FOwner(owner) {}
    size_t Read(void* buffer, size_t count) override { return FReal->Read(buffer, count); }
    size_t Write(const void* buffer, size_t count) override {
      size_t allowed = count;
      if (FOwner.room && *FOwner.room < count) allowed = size_t(*FOwner.room);
      const size_t written = FReal->Write(buffer, allowed);
      if (FOwner.room) *FOwner.room -= written;
      if (written < count && FError == 0) FError = written < allowed ? FReal->LastError() : ENOSPC;
      return written;
    }
    bool Seek(uint64_t offset) override { return FReal->Seek(offset); }
    uint64_t Position() override { return FReal->Position(); }
    uint64_t Size() override { return FReal->Size(); }
    bool SetSize(uint64_t size) override { return FReal->SetSize(size); }
    bool Flush() override {
      if (FOwner.failFlush) {
        FError = EIO;
        return false;
      }
      return FReal->Flush();
    }
    int LastError() const override { return FError ? FError : FReal->LastError(); }
    bool Close() override { return FReal->Close(); }

   private:
    std::unique_ptr<FileHandle> FReal;
    FaultyFiles& FOwner;
    int FError = 0;
  };

  std::unique_ptr<FileHandle> wrap(std::unique_ptr<FileHandle> file) {
    if (!file) return nullptr;
    return std::make_unique<Handle>(std::move(file), *this);
  }
};

}  // namespace orvella

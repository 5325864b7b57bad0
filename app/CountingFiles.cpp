/*
 * Wraps another FileSystem and forwards every call unchanged. The exception is OpenRead, whose
 * handles are wrapped to add the bytes read to one atomic total and to honour RefuseReads. Handles
 * from CreateFile and CreateTempFile are not wrapped, so writes are never counted.
 */
#include "app/CountingFiles.h"

namespace orvella {

class TCountingFiles::TCountingHandle : public FileHandle {
 public:
  // The handle keeps a reference to its TCountingFiles, which must therefore outlive it.
  TCountingHandle(std::unique_ptr<FileHandle> real, TCountingFiles& owner) : FReal(std::move(real)), FOwner(owner) {}
  size_t Read(void* buffer, size_t count) override {
    // Once reads are refused, the read is not passed on. It returns 0 and marks the handle, so
    // LastError reports EINTR.
    if (FOwner.FRefused) {
      FRefusedRead = true;
      return 0;
    }
    const size_t read = FReal->Read(buffer, count);
    // Counted after every read, including reads of 0 bytes; those call onRead with an unchanged
    // total.
    FOwner.Count(read);
    return read;
  }
  size_t Write(const void* buffer, size_t count) override { return FReal->Write(buffer, count); }
  bool Seek(uint64_t offset) override { return FReal->Seek(offset); }
  uint64_t Position() override { return FReal->Position(); }
  uint64_t Size() override { return FReal->Size(); }
  bool SetSize(uint64_t size) override { return FReal->SetSize(size); }
  bool Flush() override { return FReal->Flush(); }
  int LastError() const override { return FRefusedRead ? EINTR : FReal->LastError(); }
  bool Close() override { return FReal->Close(); }

 private:
  std::unique_ptr<FileHandle> FReal;
  TCountingFiles& FOwner;
  bool FRefusedRead = false;
};

void TCountingFiles::Count(size_t bytes) {
  // The atomic += yields the new total: reads of 4096 and then 100 bytes report 4096, then 4196.
  const int64_t total = FBytesRead += static_cast<int64_t>(bytes);
  if (FOnRead) FOnRead(total);
}

std::unique_ptr<FileHandle> TCountingFiles::CreateFile(const std::string& path, int& error) {
  return FReal.CreateFile(path, error);
}

std::unique_ptr<FileHandle> TCountingFiles::OpenRead(const std::string& path, int& error) {
  std::unique_ptr<FileHandle> file = FReal.OpenRead(path, error);
  // A failed open returns the null handle, with the error the real file system set.
  if (!file) return file;
  return std::make_unique<TCountingHandle>(std::move(file), *this);
}

std::unique_ptr<FileHandle> TCountingFiles::CreateTempFile(const std::string& directory, const std::string& prefix,
                                                           std::string& path, int& error) {
  return FReal.CreateTempFile(directory, prefix, path, error);
}

bool TCountingFiles::DeleteFile(const std::string& path) { return FReal.DeleteFile(path); }

std::vector<FoundFile> TCountingFiles::List(const std::string& directory, const std::string& pattern) {
  return FReal.List(directory, pattern);
}

std::optional<FoundFile> TCountingFiles::Find(const std::string& path) { return FReal.Find(path); }

std::optional<DosDateTime> TCountingFiles::LastWriteTime(const std::string& path) {
  return FReal.LastWriteTime(path);
}

bool TCountingFiles::SameFile(const std::string& first, const std::string& second) {
  return FReal.SameFile(first, second);
}

std::string TCountingFiles::CurrentDirectory() { return FReal.CurrentDirectory(); }

bool TCountingFiles::MoveWithoutReplacing(const std::string& from, const std::string& to, int& error) {
  return FReal.MoveWithoutReplacing(from, to, error);
}

}  // namespace orvella

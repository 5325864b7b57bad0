// Writing one entry: local header and name, the data compressed block by
// block with the CRC-32 taken on the way, then the local header again with
// the real CRC and sizes. There is no data descriptor and no second pass.
// An entry that fits one block is compressed before anything is written, so
// its header goes out once, final, with its data.
//
// Blocks are 512 KiB at modes 1-3, 1 MiB at 0 and 4-6, 1.5 MiB at 7-9. On one
// thread one deflate stream runs across all blocks of an entry: every block
// but the last ends with a sync flush (an empty stored block, 00 00 FF FF),
// the last with the end of the stream. On several threads each block is a
// stream of its own primed with the 32 KiB before it, with the same endings
// (ZipDeflatePool.h). The stream is raw deflate: the same bytes a zlib stream
// holds between its two framing bytes and its Adler-32 trailer.
#include <algorithm>
#include <thread>

#include "platform/CodePages.h"
#include "platform/FileBeneath.h"
#include "platform/Files.h"
#include "zip/ZipArchiver.h"
#include "zip/ZipCrc32.h"
#include "zip/ZipDeflate.h"
#include "zip/ZipDeflatePool.h"
#include "zip/ZipSearch.h"

namespace orvella {

namespace {

constexpr size_t kMaximumPathLength = 260;

// The deflate window: what a block may refer back to.
constexpr size_t kDictionarySize = 32768;

size_t blockSizeFor(uint8_t level) {
  if (level >= 1 && level <= 3) return 0x80000;
  if (level >= 7 && level <= 9) return 0x180000;
  return 0x100000;
}

}  // namespace

bool TZipBaseArchiver::WriteData(const void* buffer, size_t count) {
  const uint64_t position = FStream->Position();
  if (FStream->Write(buffer, count) == count) return true;
  // No disk-full handler and no spanning: the disk is full. Leave the stream
  // where the block began.
  FStream->Seek(position);
  throw EZipException(65);
}

ZipDeflateStream& TZipBaseArchiver::deflater(int level) {
  // One stream serves every entry of the archiver: setting a stream up costs
  // more than compressing a small file.
  if (!FDeflater || FDeflater->Level() != level) {
    FDeflater.reset();
    FDeflater = std::make_unique<ZipDeflateStream>(level);
  }
  FDeflater->Reset();
  return *FDeflater;
}

void TZipBaseArchiver::finishEntry(TDirItem& entry, TZipCentralHeader& header, uint64_t size,
                                   uint64_t bytesWritten, uint32_t crc) {
  // Wide sizes go to the Zip64 sizes, their fields hold all ones.
  auto setSize = [&](uint32_t& field, uint64_t& wide, uint64_t value) {
    if (entry.WideSizes) {
      field = kAllOnes32;
      wide = value;
    } else {
      field = static_cast<uint32_t>(value);
    }
  };
  // A local header written without room for wide sizes cannot take them:
  // zmDisabled refuses the entry, zmAuto writes it again with the room.
  if (!entry.WideSizes && (bytesWritten >= FWideSizeLimit || size >= FWideSizeLimit)) {
    if (FZip64Mode == zmAuto) throw SizesOutgrown();
    throw EZipException(41, componentName(), {entry.SourceText()});
  }
  setSize(header.CompressedSize, entry.Zip64Sizes.CompressedSize, bytesWritten);
  setSize(header.UncompressedSize, entry.Zip64Sizes.UncompressedSize, size);
  header.Crc32 = ~crc;
  if (size == 0) {
    entry.EntryMethod = kMethodStored;
    header.Method = kMethodStored;
  }
  entry.Header = header;
}

unsigned TZipBaseArchiver::compressionThreads() const {
  if (FCompressionThreads != 0) return FCompressionThreads;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

bool TZipBaseArchiver::compressInParallel(FileHandle& source, uint64_t size, TDirItem& entry, unsigned threads) {
  // Blocks are deflated on their own, each primed with the 32 KiB before it,
  // on the pool's threads; this thread reads them, writes the results in
  // order and joins the blocks' CRCs. Leaving by any exception stops and
  // joins the pool.
  TZipCentralHeader header = entry.Header;
  const size_t blockSize = blockSizeFor(entry.EntryLevel);
  ZipDeflatePool pool(threads, entry.EntryLevel);
  uint64_t bytesRead = 0, bytesTaken = 0, bytesWritten = 0;
  uint32_t crc = 0;
  while (bytesTaken < size) {
    while (bytesRead < size && pool.InFlight() < pool.Capacity()) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(blockSize, size - bytesRead));
      ZipDeflatePool::Block& block = pool.Free();
      if (block.Input.size() < n) block.Input.resize(n);
      if (source.Read(block.Input.data(), n) != n) {
        // As with one stream: a source short before anything was deflated is
        // an entry failure; one short later leaves the stream unfinished.
        if (bytesRead == 0) throw EZipException(34, componentName(), {int64_t(size), int64_t(0)});
        throw ECompressionError();
      }
      block.Length = n;
      block.Last = size - bytesRead == n;
      block.Dictionary.clear();
      if (const ZipDeflatePool::Block* previous = pool.Previous()) {
        const size_t primed = std::min(kDictionarySize, previous->Length);
        block.Dictionary.assign(previous->Input.begin() + static_cast<ptrdiff_t>(previous->Length - primed),
                                previous->Input.begin() + static_cast<ptrdiff_t>(previous->Length));
      }
      pool.Submit();
      bytesRead += n;
    }
    ZipDeflatePool::Block& done = pool.Take();
    if (done.Error) std::rethrow_exception(done.Error);
    if (!WriteData(done.Output.data(), done.OutputLength)) return false;
    crc = bytesTaken == 0 ? done.Crc : ZipCrc32Combine(crc, done.Crc, done.Length);
    bytesTaken += done.Length;
    bytesWritten += done.OutputLength;
  }
  finishEntry(entry, header, size, bytesWritten, ~crc);
  return true;
}

bool TZipBaseArchiver::CompressEntry(FileHandle& source, uint64_t size, TDirItem& entry) {
  const unsigned threads = compressionThreads();
  if (threads > 1 && entry.EntryMethod == kMethodDeflated && size > blockSizeFor(entry.EntryLevel)) {
    return compressInParallel(source, size, entry, threads);
  }
  TZipCentralHeader header = entry.Header;
  uint64_t bytesRead = 0, bytesWritten = 0;
  uint32_t crc = 0xFFFFFFFF;
  const size_t blockSize = blockSizeFor(entry.EntryLevel);
  const bool deflated = entry.EntryMethod == kMethodDeflated;

  if (!source.Seek(0)) throw EZipException(34, componentName(), {int64_t(size), int64_t(0)});
  FInputBuffer.resize(static_cast<size_t>(std::min<uint64_t>(size, blockSize)));
  ZipDeflateStream* stream = deflated && size > 0 ? &deflater(entry.EntryLevel) : nullptr;

  while (bytesRead < size) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(blockSize, size - bytesRead));
    if (source.Read(FInputBuffer.data(), n) != n) break;
    crc = UpdateZipCrc32(crc, FInputBuffer.data(), n);
    const unsigned char* output = FInputBuffer.data();
    size_t outputLength = n;
    if (stream != nullptr) {
      outputLength = stream->CompressBlock(FInputBuffer.data(), n, size - bytesRead == n, FOutputBuffer);
      output = FOutputBuffer.data();
    }
    bytesRead += n;
    if (!WriteData(output, outputLength)) {
      bytesRead -= n;
      break;
    }
    bytesWritten += outputLength;
  }

  if (bytesRead != size) {
    if (FCancel) return false;
    // A stream that saw data but never its end is a failure of the library's
    // stream, as ending it would report.
    if (stream != nullptr && stream->Unfinished()) throw ECompressionError();
    throw EZipException(34, componentName(), {int64_t(size), int64_t(bytesRead)});
  }
  finishEntry(entry, header, size, bytesWritten, crc);
  return true;
}

bool TZipBaseArchiver::storeWholeEntry(FileHandle& source, uint64_t size, TDirItem& entry, const std::string& name) {
  const size_t n = static_cast<size_t>(size);
  FInputBuffer.resize(n);
  if (n > 0 && source.Read(FInputBuffer.data(), n) != n) {
    throw EZipException(34, componentName(), {int64_t(size), int64_t(0)});
  }
  const uint32_t crc = UpdateZipCrc32(0xFFFFFFFF, FInputBuffer.data(), n);
  const unsigned char* output = FInputBuffer.data();
  size_t outputLength = n;
  if (entry.EntryMethod == kMethodDeflated && n > 0) {
    outputLength = deflater(entry.EntryLevel).CompressBlock(FInputBuffer.data(), n, true, FOutputBuffer);
    output = FOutputBuffer.data();
  }
  storeData(entry, size, crc, output, outputLength, name);
  return true;
}

void TZipBaseArchiver::storeData(TDirItem& entry, uint64_t size, uint32_t crc, const unsigned char* output,
                                 size_t outputLength, const std::string& name) {
  // The data is known before anything is written, so the local header goes
  // out once, final, in one write with its name and data.
  TZipCentralHeader header = entry.Header;
  finishEntry(entry, header, size, outputLength, crc);
  std::string record = localRecord(entry, entry.Header, name);
  record.append(reinterpret_cast<const char*>(output), outputLength);
  WriteData(record.data(), record.size());
}

namespace {

// Whether an entry's source may be opened and read ahead of the writing: a
// file listed small enough to be stored whole, that the writer will not
// refuse before opening it (an unsafe name, a path too long).
bool mayPrefetch(const TDirItem& item, size_t blockSize) {
  if (!item.Pending || item.IsDirectory() || !item.SourceIdentity || !item.SourceBase) return false;
  if (item.Header.UncompressedSize > blockSize) return false;
  if (item.SourceText().size() >= kMaximumPathLength) return false;
  return zippath::UnsafeNameFault(item.EntryName).empty();
}

}  // namespace

void TZipBaseArchiver::prefetch(int index) {
  if (!FPrefetch) return;
  TZipDirArray& dir = FDirManager->Dir;
  // The entries before `index` are written.
  if (FLookahead < index) FLookahead = index;
  while (!FPrefetch->Full() && FLookahead < dir.Count()) {
    const TDirItem& item = dir[FLookahead++];
    if (!mayPrefetch(item, blockSizeFor(item.EntryLevel))) continue;
    ZipPrefetcher::Job job;
    job.Base = item.SourceBase;
    job.Relative = item.SourceRelativePath();
    job.Identity = *item.SourceIdentity;
    job.SourceText = item.SourceText();
    job.Deflated = item.EntryMethod == kMethodDeflated;
    job.Level = item.EntryLevel;
    job.BlockSize = blockSizeFor(item.EntryLevel);
    FPrefetch->Submit(std::move(job));
  }
}

std::unique_ptr<ZipPrefetcher::Prepared> TZipBaseArchiver::takePrepared(const TDirItem& item) {
  // The head of the queue is this entry's when it was prepared ahead; an
  // entry stored again (Retry) or not prepared opens its source itself.
  if (!FPrefetch || FPrefetch->Empty() || !item.SourceIdentity) return nullptr;
  const ZipPrefetcher::Job& next = FPrefetch->Next();
  if (next.Base != item.SourceBase || next.Identity != *item.SourceIdentity ||
      next.Relative != item.SourceRelativePath()) {
    return nullptr;
  }
  return FPrefetch->Take();
}

std::string TZipBaseArchiver::localRecord(const TDirItem& entry, const TZipCentralHeader& header,
                                          const std::string& name) {
  // The local header, the name and, with wide sizes, the Zip64 extra field
  // holding both sizes (the format asks for both in a local header).
  std::string record(kLocalHeaderSize, '\0');
  header.WriteLocalTo(reinterpret_cast<unsigned char*>(record.data()),
                      entry.WideSizes ? static_cast<uint16_t>(kLocalZip64ExtraSize) : 0);
  record += name;
  if (entry.WideSizes) {
    unsigned char extra[kLocalZip64ExtraSize];
    PutUInt16(extra, kZip64ExtraId);
    PutUInt16(extra + 2, static_cast<uint16_t>(kLocalZip64ExtraSize - 4));
    PutUInt64(extra + 4, entry.Zip64Sizes.UncompressedSize);
    PutUInt64(extra + 12, entry.Zip64Sizes.CompressedSize);
    record.append(reinterpret_cast<const char*>(extra), sizeof extra);
  }
  return record;
}

void TZipBaseArchiver::refuseUnsafeName(const TDirItem& entry, const std::string& nameBytes) const {
  // The name as the caller's text and as the bytes written: a conversion of
  // the code page must not bring in what the text did not hold.
  std::string fault = zippath::UnsafeNameFault(entry.EntryName);
  if (fault.empty()) fault = zippath::UnsafeNameFault(std::u16string(nameBytes.begin(), nameBytes.end()));
  if (!fault.empty()) throw EZipException(68, componentName(), {entry.SourceText(), fault});
}

std::unique_ptr<FileHandle> TZipBaseArchiver::openSource(const TDirItem& entry, uint64_t& size) {
  const std::string sourcePath = entry.SourceText();
  int error = 0;
  // A file layer other than the system's (a test's) supplies the bytes, and
  // may refuse; the file on disk must pass the same checks all the same.
  std::unique_ptr<FileHandle> supplied;
  if (FFiles != &SystemFileSystem()) {
    const std::string diskPath = entry.SourceDiskPath.empty() && entry.SourceBase
                                     ? JoinDiskPath(*entry.SourceBase, entry.SourceRelativePath())
                                     : entry.SourceDiskPath;
    supplied = FFiles->OpenRead(diskPath, error);
    if (!supplied) throw EZipException(33, componentName(), {sourcePath});
  }
  // Gone when it was listed: there is nothing to compare a file with.
  if (!entry.SourceIdentity || !entry.SourceBase) throw EZipException(33, componentName(), {sourcePath});
  // The file listed, by its own path below the folder it was found in,
  // following no link: never a path rebuilt from its name.
  // The folder is walked once for all the entries found below it.
  if (!FSourceFolder || FSourceFolder->Base() != *entry.SourceBase) {
    FSourceFolder = std::make_unique<BeneathFolder>(*entry.SourceBase);
  }
  BeneathOpen opened = FSourceFolder->Open(entry.SourceRelativePath(), *entry.SourceIdentity);
  switch (opened.Refusal) {
    case BeneathRefusal::None: break;
    case BeneathRefusal::Failed: throw EZipException(33, componentName(), {sourcePath});
    default: throw EZipException(69, componentName(), {sourcePath});
  }
  if (supplied) {
    size = supplied->Size();
    return supplied;
  }
  size = opened.Size;
  return std::move(opened.File);
}

bool TZipBaseArchiver::StoreEntry(int index) {
  if (FCancel) return false;
  TDirItem& item = FDirManager->Dir[index];
  std::unique_ptr<ZipPrefetcher::Prepared> prepared = takePrepared(item);
  TZipCentralHeader& header = item.Header;
  const std::string sourcePath = item.SourceText();

  bool utf8Name = false;
  const std::string name = ZipNameBytes(item.EntryName, FOptions.OEMFileNames, utf8Name);
  header.Flags = utf8Name ? (header.Flags | kFlagUtf8Name) : (header.Flags & ~kFlagUtf8Name);
  header.NameLength = static_cast<uint16_t>(name.size());
  refuseUnsafeName(item, name);
  item.NeedsZip64 = false;
  item.WideSizes = false;

  std::unique_ptr<FileHandle> source;
  uint64_t size = 0;
  if (!item.IsDirectory()) {
    // The limit counts UTF-16 units, as the path's text has them.
    if (sourcePath.size() >= kMaximumPathLength && sourcePath.find("\\\\?\\") == std::string::npos &&
        Utf8ToUtf16(sourcePath).size() >= kMaximumPathLength) {
      throw EZipException(61, componentName(), {sourcePath});
    }
    if (prepared) {
      // What the open and read ahead met, met now.
      if (prepared->Error) std::rethrow_exception(prepared->Error);
      size = prepared->Size;
      source = std::move(prepared->File);
    } else {
      source = openSource(item, size);
    }
  }
  const ZipPrefetcher::Prepared* whole = prepared && prepared->Whole ? prepared.get() : nullptr;

  const uint64_t offset = FStream->Position();
  if (offset >= kAllOnes32 || FZip64Mode == zmAlways) {
    item.NeedsZip64 = true;
    header.LocalHeaderOffset = kAllOnes32;
    item.Zip64Sizes.LocalHeaderOffset = offset;
  } else {
    header.LocalHeaderOffset = static_cast<uint32_t>(offset);
  }

  // A source of 32 bits or more gets wide sizes from the start; zmDisabled
  // refuses it here (43), before anything of it is written.
  if ((source || whole) && (FZip64Mode == zmAlways || size >= FWideSizeLimit)) item.WideSizes = true;
  if (item.WideSizes) item.NeedsZip64 = true;
  if (FZip64Mode == zmDisabled && item.NeedsZip64) throw EZipException(43, componentName(), {sourcePath});

  for (;;) {
    try {
      return writeEntry(item, source.get(), whole, size, offset, name);
    } catch (const SizesOutgrown&) {
      // Deflate made 4 GiB or more of a smaller source (data that does not
      // compress, within a few MiB of 4 GiB): the entry is written again,
      // now with the Zip64 extra field in its local header. An archive that
      // needs no Zip64 fields thus stays the classic one.
      if (!FStream->Seek(offset) || !FStream->SetSize(offset) || (source && !source->Seek(0))) {
        throw EZipException(65);
      }
      item.WideSizes = item.NeedsZip64 = true;
    }
  }
}

bool TZipBaseArchiver::writeEntry(TDirItem& item, FileHandle* source, const ZipPrefetcher::Prepared* whole,
                                  uint64_t size, uint64_t offset, const std::string& name) {
  TZipCentralHeader& header = item.Header;
  const uint16_t baseVersion = FOptions.OEMFileNames ? kVersionDefault : kVersionNoOemNames;
  header.VersionMadeBy = header.VersionNeeded = item.NeedsZip64 ? kVersionZip64 : baseVersion;

  TZipCentralHeader local = header;
  local.CompressedSize = 0;
  local.UncompressedSize = static_cast<uint32_t>(size);
  if (item.WideSizes) {
    local.CompressedSize = local.UncompressedSize = kAllOnes32;
    item.Zip64Sizes.UncompressedSize = size;
    item.Zip64Sizes.CompressedSize = 0;
  }

  if (whole != nullptr) {
    storeData(item, size, whole->Crc, whole->Output.data(), whole->OutputLength, name);
    return !FCancel;
  }
  if (source != nullptr && size <= blockSizeFor(item.EntryLevel)) {
    storeWholeEntry(*source, size, item, name);
    return !FCancel;
  }
  // The header goes through the same check as the data: a header that did
  // not reach the disk must not pass for a stored entry.
  const std::string record = localRecord(item, local, name);
  WriteData(record.data(), record.size());
  if (source != nullptr) {
    if (!CompressEntry(*source, size, item)) return false;
    // The local header again with the real CRC and sizes; with wide sizes
    // its extra field too.
    const std::string final = localRecord(item, item.Header, name);
    const uint64_t end = FStream->Position();
    if (!FStream->Seek(offset)) throw EZipException(65);
    WriteData(final.data(), item.WideSizes ? final.size() : kLocalHeaderSize);
    FStream->Seek(end);
  }
  return !FCancel;
}

}  // namespace orvella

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
#include "platform/Files.h"
#include "zip/ZipArchiver.h"
#include "zip/ZipCrc32.h"
#include "zip/ZipDeflate.h"
#include "zip/ZipDeflatePool.h"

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
  // A size that does not fit 32 bits goes to the Zip64 sizes, its field holds all ones.
  auto setSize = [&](uint32_t& field, uint64_t& wide, uint64_t value) {
    if (value >= kAllOnes32 || FZip64Mode == zmAlways) {
      entry.NeedsZip64 = true;
      field = kAllOnes32;
      wide = value;
    } else {
      field = static_cast<uint32_t>(value);
    }
  };
  setSize(header.CompressedSize, entry.Zip64Sizes.CompressedSize, bytesWritten);
  setSize(header.UncompressedSize, entry.Zip64Sizes.UncompressedSize, size);
  header.Crc32 = ~crc;
  if (entry.NeedsZip64 && FZip64Mode == zmDisabled) {
    throw EZipException(41, componentName(), {Utf16ToUtf8(entry.SourcePath)});
  }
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

bool TZipBaseArchiver::storeWholeEntry(FileHandle& source, uint64_t size, TDirItem& entry, std::string& record) {
  // The data is known before anything is written, so the local header goes
  // out once, final, in one write with its name and data.
  TZipCentralHeader header = entry.Header;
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
  finishEntry(entry, header, size, outputLength, crc);
  writeFinalLocalHeader(entry.Header, record);
  record.append(reinterpret_cast<const char*>(output), outputLength);
  WriteData(record.data(), record.size());
  return true;
}

void TZipBaseArchiver::writeFinalLocalHeader(const TZipCentralHeader& header, std::string& record) const {
  // The local header in `record` (before the name) takes the entry's final
  // CRC, sizes and method.
  TZipCentralHeader local = header;
  local.WriteLocalTo(reinterpret_cast<unsigned char*>(record.data()));
}

bool TZipBaseArchiver::StoreEntry(int index) {
  if (FCancel) return false;
  TDirItem& item = FDirManager->Dir[index];
  TZipCentralHeader& header = item.Header;
  const std::string sourcePath = Utf16ToUtf8(item.SourcePath);

  bool utf8Name = false;
  const std::string name = ZipNameBytes(item.EntryName, FOptions.OEMFileNames, utf8Name);
  header.Flags = utf8Name ? (header.Flags | kFlagUtf8Name) : (header.Flags & ~kFlagUtf8Name);
  header.NameLength = static_cast<uint16_t>(name.size());
  item.NeedsZip64 = false;

  std::unique_ptr<FileHandle> source;
  if (!item.IsDirectory()) {
    if (item.SourcePath.size() >= kMaximumPathLength && item.SourcePath.find(u"\\\\?\\") == std::u16string::npos) {
      throw EZipException(61, componentName(), {sourcePath});
    }
    int error = 0;
    // The file listed, by its own bytes: never a path rebuilt from its name.
    source = FFiles->OpenRead(item.SourceDiskPath, error);
    if (!source) throw EZipException(33, componentName(), {sourcePath});
  }

  const uint64_t offset = FStream->Position();
  if (offset >= kAllOnes32 || FZip64Mode == zmAlways) {
    item.NeedsZip64 = true;
    header.LocalHeaderOffset = kAllOnes32;
    item.Zip64Sizes.LocalHeaderOffset = offset;
  } else {
    header.LocalHeaderOffset = static_cast<uint32_t>(offset);
  }

  const uint64_t size = source ? source->Size() : 0;
  const uint16_t baseVersion = FOptions.OEMFileNames ? kVersionDefault : kVersionNoOemNames;
  const uint16_t version = (item.NeedsZip64 || size >= kAllOnes32) ? kVersionZip64 : baseVersion;
  header.VersionMadeBy = header.VersionNeeded = version;

  TZipCentralHeader local = header;
  local.CompressedSize = 0;
  if (size >= kAllOnes32 || FZip64Mode == zmAlways) {
    item.NeedsZip64 = true;
    local.UncompressedSize = kAllOnes32;
  } else {
    local.UncompressedSize = static_cast<uint32_t>(size);
  }
  if (FZip64Mode == zmDisabled && item.NeedsZip64) throw EZipException(43, componentName(), {sourcePath});

  std::string headerBytes(kLocalHeaderSize, '\0');
  local.WriteLocalTo(reinterpret_cast<unsigned char*>(headerBytes.data()));
  headerBytes += name;

  if (source && size <= blockSizeFor(item.EntryLevel)) {
    storeWholeEntry(*source, size, item, headerBytes);
    return !FCancel;
  }
  // The header goes through the same check as the data: a header that did
  // not reach the disk must not pass for a stored entry.
  WriteData(headerBytes.data(), headerBytes.size());
  if (source) {
    if (!CompressEntry(*source, size, item)) return false;
    writeFinalLocalHeader(item.Header, headerBytes);
    const uint64_t end = FStream->Position();
    if (!FStream->Seek(offset)) throw EZipException(65);
    WriteData(headerBytes.data(), kLocalHeaderSize);
    FStream->Seek(end);
  }
  return !FCancel;
}

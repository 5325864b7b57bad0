// One raw deflate stream (RFC 1951: the bytes a zlib stream holds between its
// two framing bytes and its Adler-32) at a fixed level, window bits 15 and
// memory level 8, fed block by block: every block but the last ends with a
// sync flush (an empty stored block, 00 00 FF FF), the last with the end of
// the stream. Reset() starts a new stream in the same memory, so one object
// serves any number of entries.
//
// Threading: an object belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <vector>

#include <zlib.h>

namespace orvella {

class ZipDeflateStream {
 public:
  // RAISES ECompressionError when the library cannot set the stream up.
  explicit ZipDeflateStream(int level);
  ~ZipDeflateStream();
  ZipDeflateStream(const ZipDeflateStream&) = delete;
  ZipDeflateStream& operator=(const ZipDeflateStream&) = delete;

  int Level() const { return FLevel; }

  // Starts a new stream. RAISES ECompressionError.
  void Reset();
  // Primes a new stream with the bytes that precede its first block (at most
  // the last 32 KiB count). REQUIRES: nothing compressed since Reset().
  // RAISES ECompressionError.
  void SetDictionary(const unsigned char* data, size_t count);

  // Compresses `count` bytes into `output` from its start, growing it when the
  // block does not fit, and ends the block with a sync flush, or with the end
  // of the stream when `last`. Returns the number of output bytes.
  // RAISES ECompressionError when the library reports an error.
  size_t CompressBlock(const unsigned char* input, size_t count, bool last, std::vector<unsigned char>& output);

  // True when blocks were compressed but the stream was not ended.
  bool Unfinished() const { return FUnfinished; }

 private:
  z_stream FStream{};
  int FLevel;
  bool FUnfinished = false;
};

// Room for one block's deflate output: n + n/10 + 12, rounded up to 256.
inline size_t DeflateRoomFor(size_t n) { return (n + n / 10 + 12 + 255) & ~size_t(255); }

}  // namespace orvella

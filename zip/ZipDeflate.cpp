/*
 * Wraps one zlib deflate stream. The constructor sets it up once. Reset starts each new stream in
 * the same memory. CompressBlock feeds one block and ends it with a sync flush, or with Z_FINISH
 * for the last block. FUnfinished records whether a stream got data but no end.
 */
#include "zip/ZipDeflate.h"

#include "zip/ZipException.h"

namespace orvella {

ZipDeflateStream::ZipDeflateStream(int level) : FLevel(level) {
  // Negative window bits ask zlib for raw deflate output.
  if (deflateInit2(&FStream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw ECompressionError();
  }
}

ZipDeflateStream::~ZipDeflateStream() { deflateEnd(&FStream); }

void ZipDeflateStream::Reset() {
  FUnfinished = false;
  if (deflateReset(&FStream) != Z_OK) throw ECompressionError();
}

void ZipDeflateStream::SetDictionary(const unsigned char* data, size_t count) {
  if (deflateSetDictionary(&FStream, data, static_cast<uInt>(count)) != Z_OK) throw ECompressionError();
}

size_t ZipDeflateStream::CompressBlock(const unsigned char* input, size_t count, bool last,
                                       std::vector<unsigned char>& output) {
  if (output.size() < DeflateRoomFor(count)) output.resize(DeflateRoomFor(count));
  // This is set before the call, so an exception leaves the stream marked as unfinished.
  FUnfinished = true;
  FStream.next_in = const_cast<unsigned char*>(input);
  FStream.avail_in = static_cast<uInt>(count);
  size_t length = 0;
  // One call normally empties the block; a block that grows beyond the room
  // gets more room instead of losing its tail.
  for (;;) {
    FStream.next_out = output.data() + length;
    FStream.avail_out = static_cast<uInt>(output.size() - length);
    const int result = deflate(&FStream, last ? Z_FINISH : Z_SYNC_FLUSH);
    // Z_BUF_ERROR only means there was no progress for lack of room, and the loop gives more room.
    if (result < 0 && result != Z_BUF_ERROR) throw ECompressionError();
    length = output.size() - FStream.avail_out;
    // A sync flush is complete once room is left over, because a full buffer may hide pending
    // output. A finish is complete only at Z_STREAM_END. Otherwise the room doubles and deflate
    // runs again.
    if (last ? result == Z_STREAM_END : FStream.avail_out != 0) break;
    output.resize(output.size() * 2);
  }
  if (last) FUnfinished = false;
  return length;
}

}  // namespace orvella

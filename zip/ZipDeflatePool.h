// Compresses the blocks of one entry on a pool of worker threads. Each block
// is deflated on its own, primed with the 32 KiB of input before it as its
// dictionary, and ended with a sync flush (the last block with the end of the
// stream), so the blocks' outputs, joined in order, are one raw deflate
// stream that any reader inflates. Each worker also takes the CRC-32 of its
// block; the caller joins them in order (ZipCrc32Combine).
//
// The caller fills blocks and takes the results back in the order it filled
// them. At most two blocks per thread are in flight, so memory stays flat
// whatever the size of the entry.
//
// Threading: the pool's own methods are for the thread that created it (the
// archiver's). The destructor stops and joins every worker, also when the
// caller leaves by an exception; a worker finishes the block in hand first.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace orvella {

class ZipDeflatePool {
 public:
  // One block, owned by the pool and reused.
  struct Block {
    std::vector<unsigned char> Input;       // filled by the caller: the block's bytes
    size_t Length = 0;                      // how many of them
    std::vector<unsigned char> Dictionary;  // the input before the block (empty for the first)
    bool Last = false;                      // ends the stream
    // Results, once Take returns the block:
    std::vector<unsigned char> Output;
    size_t OutputLength = 0;
    uint32_t Crc = 0;  // the finished CRC-32 of the block's input
    std::exception_ptr Error;
    bool Done = false;
  };

  // Starts `threads` workers (at least 1) compressing at `level`.
  ZipDeflatePool(unsigned threads, int level);
  ~ZipDeflatePool();
  ZipDeflatePool(const ZipDeflatePool&) = delete;
  ZipDeflatePool& operator=(const ZipDeflatePool&) = delete;

  // Blocks that may be in flight at once.
  size_t Capacity() const { return FBlocks.size(); }
  size_t InFlight() const { return FSubmitted - FTaken; }

  // The next block to fill. REQUIRES: InFlight() < Capacity().
  Block& Free();
  // The block filled before this one, or nullptr when none is kept (the
  // first block, or one already reused).
  const Block* Previous() const;
  // Hands the block returned by Free() to the workers.
  void Submit();
  // Waits for the oldest block in flight and returns it; it stays valid until
  // the next Free(). REQUIRES: InFlight() > 0.
  Block& Take();

 private:
  void work();

  int FLevel;
  std::vector<Block> FBlocks;
  size_t FSubmitted = 0, FTaken = 0;
  std::mutex FLock;
  std::condition_variable FWorkReady, FBlockDone;
  std::deque<Block*> FQueue;
  bool FStopping = false;
  std::vector<std::thread> FThreads;
};

// The CRC-32 of A followed by B from the CRC-32 of A, that of B and B's length.
uint32_t ZipCrc32Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB);

}  // namespace orvella

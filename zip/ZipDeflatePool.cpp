/*
 * Deflates blocks on worker threads over a ring of two slots per thread. The caller fills a slot
 * from Free, queues it with Submit and collects the results with Take, strictly in submission
 * order. Workers pop the queued blocks under FLock. Each block is compressed as its own stream,
 * primed with its Dictionary, and its CRC is taken. Any exception is stored in the block rather
 * than thrown. A slot is reused by counter, so the caller must take a block before the ring wraps
 * around to it.
 */
#include "zip/ZipDeflatePool.h"

#include <zlib.h>

#include <memory>

#include "zip/ZipCrc32.h"
#include "zip/ZipDeflate.h"

namespace orvella {

ZipDeflatePool::ZipDeflatePool(unsigned threads, int level) : FLevel(level) {
  if (threads == 0) threads = 1;
  // Two slots per thread let the caller read the next block while every thread is busy.
  FBlocks.resize(2 * static_cast<size_t>(threads));
  try {
    for (unsigned i = 0; i < threads; ++i) FThreads.emplace_back([this] { work(); });
  } catch (...) {
    // No thread may outlive a pool that failed to start.
    {
      std::lock_guard<std::mutex> lock(FLock);
      // Setting the stop flag wakes the threads that already started, so the join below can
      // finish.
      FStopping = true;
    }
    FWorkReady.notify_all();
    for (std::thread& thread : FThreads) thread.join();
    throw;
  }
}

ZipDeflatePool::~ZipDeflatePool() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FStopping = true;
  }
  FWorkReady.notify_all();
  for (std::thread& thread : FThreads) thread.join();
}

ZipDeflatePool::Block& ZipDeflatePool::Free() {
  // The counter modulo the ring size gives the next slot: with 4 slots and 5 blocks submitted,
  // this is slot 1.
  Block& block = FBlocks[FSubmitted % FBlocks.size()];
  block.Done = false;
  block.Error = nullptr;
  return block;
}

const ZipDeflatePool::Block* ZipDeflatePool::Previous() const {
  if (FSubmitted == 0) return nullptr;
  return &FBlocks[(FSubmitted - 1) % FBlocks.size()];
}

void ZipDeflatePool::Submit() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FQueue.push_back(&FBlocks[FSubmitted % FBlocks.size()]);
    ++FSubmitted;
  }
  FWorkReady.notify_one();
}

ZipDeflatePool::Block& ZipDeflatePool::Take() {
  Block& block = FBlocks[FTaken % FBlocks.size()];
  std::unique_lock<std::mutex> lock(FLock);
  // Waits for this block even when later blocks finished first, which keeps the output in order.
  FBlockDone.wait(lock, [&] { return block.Done; });
  ++FTaken;
  return block;
}

void ZipDeflatePool::work() {
  std::unique_ptr<ZipDeflateStream> stream;
  for (;;) {
    Block* block = nullptr;
    {
      std::unique_lock<std::mutex> lock(FLock);
      FWorkReady.wait(lock, [&] { return FStopping || !FQueue.empty(); });
      // Stopping leaves queued blocks unprocessed.
      if (FStopping) return;
      block = FQueue.front();
      FQueue.pop_front();
    }
    try {
      // Each worker keeps one stream across blocks and creates it lazily, so a failure here is
      // reported with the block.
      if (!stream) stream = std::make_unique<ZipDeflateStream>(FLevel);
      stream->Reset();
      if (!block->Dictionary.empty()) stream->SetDictionary(block->Dictionary.data(), block->Dictionary.size());
      block->OutputLength = stream->CompressBlock(block->Input.data(), block->Length, block->Last, block->Output);
      block->Crc = ZipCrc32(block->Input.data(), block->Length);
    } catch (...) {
      block->Error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(FLock);
      // Done is set under the lock, so the predicate in Take cannot miss it.
      block->Done = true;
    }
    FBlockDone.notify_all();
  }
}

uint32_t ZipCrc32Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB) {
  // zlib's combine takes a length that may be 32 bits wide. Combining is
  // linear (the CRC of A moved on by B's length, xor B's CRC), so a long
  // length is applied in parts by combining with 0.
  constexpr uint64_t kStep = 1u << 30;
  // For a length of 2^31+1, the loop takes two steps of 2^30, and then the final call combines
  // with 1.
  while (lengthB > kStep) {
    crcA = static_cast<uint32_t>(crc32_combine(crcA, 0, static_cast<z_off_t>(kStep)));
    lengthB -= kStep;
  }
  return static_cast<uint32_t>(crc32_combine(crcA, crcB, static_cast<z_off_t>(lengthB)));
}

}  // namespace orvella

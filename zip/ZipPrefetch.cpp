/*
 * Prepares submitted entries on a pool of worker threads ahead of the writer. Submit gives FQueue
 * ownership of each Prepared, in submission order, and puts a raw pointer to it on FWork under
 * FLock. A worker takes an entry from FWork, opens its source below the base folder and, for a
 * source no larger than BlockSize, reads it whole, takes its CRC and deflates or stores it; a
 * larger source is handed back open. Take blocks on the head of FQueue until its Done flag is set,
 * so results come back in submission order even when workers finish out of order. Any exception is
 * stored in the entry rather than leaving the worker.
 */
#include "zip/ZipPrefetch.h"

#include "platform/FileBeneath.h"
#include "zip/ZipCrc32.h"
#include "zip/ZipDeflate.h"
#include "zip/ZipException.h"

namespace orvella {

// Zero threads or zero depth is raised to one.
ZipPrefetcher::ZipPrefetcher(unsigned threads, size_t depth, std::string componentName)
    : FDepth(depth == 0 ? 1 : depth), FComponentName(std::move(componentName)) {
  if (threads == 0) threads = 1;
  // FThreads is declared last, so every other member is built before a worker starts.
  for (unsigned i = 0; i < threads; ++i) FThreads.emplace_back([this] { work(); });
}

ZipPrefetcher::~ZipPrefetcher() {
  {
    std::lock_guard<std::mutex> guard(FLock);
    // Setting the flag under FLock means a waiting worker cannot miss it.
    FStopping = true;
  }
  FWorkReady.notify_all();
  for (std::thread& thread : FThreads) thread.join();
}

void ZipPrefetcher::Submit(Job job) {
  auto entry = std::make_unique<Prepared>();
  entry->Source = std::move(job);
  // The pointer stays valid, because FQueue owns the entry until Take, which waits for Done and so
  // for the worker to finish with it.
  Prepared* raw = entry.get();
  FQueue.push_back(std::move(entry));
  {
    std::lock_guard<std::mutex> guard(FLock);
    FWork.push_back(raw);
  }
  FWorkReady.notify_one();
}

std::unique_ptr<ZipPrefetcher::Prepared> ZipPrefetcher::Take() {
  std::unique_ptr<Prepared> entry = std::move(FQueue.front());
  FQueue.pop_front();
  std::unique_lock<std::mutex> lock(FLock);
  // notify_all in work() wakes this wait for any finished entry, and the predicate keeps it
  // waiting until the head entry is the one done.
  FEntryDone.wait(lock, [&] { return entry->Done; });
  return entry;
}

void ZipPrefetcher::work() {
  // Each worker keeps its own descriptor of the folder the sources are
  // found in, as the writer does: the folder is walked once, not per file.
  std::unique_ptr<BeneathFolder> folder;
  std::unique_ptr<ZipDeflateStream> deflater;
  for (;;) {
    Prepared* entry;
    {
      std::unique_lock<std::mutex> lock(FLock);
      FWorkReady.wait(lock, [&] { return FStopping || !FWork.empty(); });
      if (FStopping) return;
      entry = FWork.front();
      FWork.pop_front();
    }
    try {
      const Job& job = entry->Source;
      // The folder is reopened only when the base changes, and the deflater is rebuilt only when
      // the level changes.
      if (!folder || folder->Base() != *job.Base) folder = std::make_unique<BeneathFolder>(*job.Base);
      if (job.Deflated && (!deflater || deflater->Level() != job.Level)) {
        deflater.reset();
        deflater = std::make_unique<ZipDeflateStream>(job.Level);
      }
      BeneathOpen opened = folder->Open(job.Relative, job.Identity);
      switch (opened.Refusal) {
        case BeneathRefusal::None: break;
        case BeneathRefusal::Failed: throw EZipException(33, FComponentName, {job.SourceText});
        default: throw EZipException(69, FComponentName, {job.SourceText});
      }
      entry->Size = opened.Size;
      // A source above BlockSize is handed back unread, with Crc and Output left empty and Whole
      // left false.
      if (opened.Size > job.BlockSize) {
        entry->File = std::move(opened.File);
      } else {
        // As the writer reads a small source: whole, in one read; a source
        // that gives less than its size is an entry failure.
        const size_t n = static_cast<size_t>(opened.Size);
        std::vector<unsigned char> input(n);
        if (n > 0 && opened.File->Read(input.data(), n) != n) {
          throw EZipException(34, FComponentName, {int64_t(n), int64_t(0)});
        }
        opened.File.reset();
        entry->Crc = UpdateZipCrc32(0xFFFFFFFF, input.data(), n);
        if (job.Deflated && n > 0) {
          // The deflater is reset for each entry, since one worker's stream is reused across
          // entries.
          deflater->Reset();
          entry->OutputLength = deflater->CompressBlock(input.data(), n, true, entry->Output);
        } else {
          entry->Output = std::move(input);
          entry->OutputLength = n;
        }
        entry->Whole = true;
      }
    } catch (...) {
      // Failures from opening, reading and deflating are all captured here, and Take's caller
      // raises them.
      entry->Error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> guard(FLock);
      entry->Done = true;
    }
    FEntryDone.notify_all();
  }
}

}  // namespace orvella

// Prepares the small entries of a commit ahead of the writer, on worker
// threads: opens each source below its folder (FileBeneath.h, with the same
// identity check as the writer's own open), reads it whole, takes its CRC-32
// and deflates it. The writer takes the results in the order it submitted
// them and writes each entry's header, name and data in one write, while the
// workers prepare the next ones: on a tree of many small files the opening,
// reading and compressing of one file overlaps the writing of the one before.
//
// Nothing here touches the archive: a preparation that fails hands back the
// exception it raised, and the writer raises it when it comes to that entry,
// as if it had opened the file itself at that moment. A source found larger
// than one block is handed back open, for the writer's own path.
//
// Threading: Submit, Take and the destructor are for the thread that made the
// prefetcher (the archiver's). The destructor stops and joins the workers; a
// worker finishes the entry in hand first.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Files.h"

namespace orvella {

class FileHandle;

class ZipPrefetcher {
 public:
  // What a worker needs of an entry: copied when it is submitted, so that
  // the writer may change its directory meanwhile.
  struct Job {
    std::shared_ptr<const std::string> Base;  // the folder the source was found from
    std::string Relative;                     // its path below it
    FileIdentity Identity;                    // its identity when listed
    std::string SourceText;                   // its path as text, for messages
    bool Deflated = true;                     // deflate, or store as it is
    int Level = 1;
    size_t BlockSize = 0;  // the largest source prepared whole
  };
  // The result, handed back in submission order.
  struct Prepared {
    Job Source;
    std::exception_ptr Error;       // the open or read failed (EZipException 33, 34, 69) or deflate did
    uint64_t Size = 0;              // the source's size when it was opened
    bool Whole = false;             // read and compressed: Crc and Output hold the entry's data
    uint32_t Crc = 0;               // the finished CRC-32 of the data
    std::vector<unsigned char> Output;  // the deflated (or stored) data
    size_t OutputLength = 0;
    std::unique_ptr<FileHandle> File;  // open, when the source is larger than one block
    bool Done = false;
  };

  // `threads` workers (at least 1), at most `depth` entries in flight;
  // `componentName` prefixes the error texts.
  ZipPrefetcher(unsigned threads, size_t depth, std::string componentName);
  ~ZipPrefetcher();
  ZipPrefetcher(const ZipPrefetcher&) = delete;
  ZipPrefetcher& operator=(const ZipPrefetcher&) = delete;

  bool Full() const { return FQueue.size() >= FDepth; }
  bool Empty() const { return FQueue.empty(); }
  // The job at the head, the one Take returns next. REQUIRES: !Empty().
  const Job& Next() const { return FQueue.front()->Source; }

  void Submit(Job job);
  // Waits for the oldest entry submitted and hands it over. REQUIRES: !Empty().
  std::unique_ptr<Prepared> Take();

 private:
  void work();

  size_t FDepth;
  std::string FComponentName;
  std::deque<std::unique_ptr<Prepared>> FQueue;  // submitted, in order (the writer's)
  std::mutex FLock;
  std::condition_variable FWorkReady, FEntryDone;
  std::deque<Prepared*> FWork;  // waiting for a worker
  bool FStopping = false;
  std::vector<std::thread> FThreads;
};

}  // namespace orvella

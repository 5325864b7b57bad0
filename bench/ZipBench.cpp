// orvella-bench zip ARCHIVE BASE-DIR MASK: drives the archiver exactly as the
// program does (clFastest, mode 1, FileName, Open create, BaseDir,
// AddMatching with the attribute mask 10431, Close) and prints the time taken
// and the throughput over the bytes of the sources stored.
#include <chrono>
#include <cstdio>

#include "bench/BenchCommands.h"
#include "platform/Files.h"
#include "zip/ZipArchiver.h"

namespace {

// A failed entry ends the run: the benchmark must not time a partial archive.
class AbortPrompt : public TZipFailurePrompt {
 public:
  TZipFailureAnswer AskOnFailure(const std::string& text, bool) override {
    std::fprintf(stderr, "zip: %s\n", text.c_str());
    return TZipFailureAnswer::Abort;
  }
};

}  // namespace

int benchZip(const BenchArgs& args) {
  const std::string& archive = args[0];
  const std::string& baseDir = args[1];
  const std::string& mask = args[2];
  AbortPrompt prompt;
  try {
    const auto start = std::chrono::steady_clock::now();
    TZipArchiver zip;
    zip.SetName("zKomprimering");
    zip.SetCompressionLevel(clFastest);
    zip.SetCompressionMode(1);
    zip.SetFailurePrompt(&prompt);
    zip.SetFileName(archive);
    zip.Open(fmCreate);
    zip.SetBaseDir(baseDir);
    zip.AddMatching(mask, 10431, "");
    const int count = zip.FileCount();
    zip.Close();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (count == 0) {
      std::fprintf(stderr, "zip: no file stored\n");
      return 1;
    }
    // The sources' bytes, for the throughput.
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) (void)i;
    for (const FoundFile& f : SystemFileSystem().List(baseDir, mask)) total += f.Size;
    std::printf("zip: %d entries, %.3f s, %.1f MB/s\n", count, seconds, total / seconds / 1e6);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zip: %s\n", e.what());
    return 1;
  }
}

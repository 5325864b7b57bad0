// orvella-bench zip ARCHIVE BASE-DIR MASK: drives the archiver exactly as the
// program does (clFastest, mode 1, FileName, Open create, BaseDir,
// AddMatching with the attribute mask 10431, Close) and prints the number of
// entries and the time taken. Fails when nothing was stored. The environment
// variable ORV_ZIP_THREADS, when set, fixes the number of compression threads
// (1: everything on one thread, as on a one-core machine).
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/BenchCommands.h"
#include "zip/ZipArchiver.h"

namespace orvella {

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
    if (const char* threads = std::getenv("ORV_ZIP_THREADS")) {
      zip.SetCompressionThreads(static_cast<unsigned>(std::strtoul(threads, nullptr, 10)));
    }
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
    std::printf("zip: %d entries, %.3f s\n", count, seconds);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zip: %s\n", e.what());
    return 1;
  }
}

}  // namespace orvella

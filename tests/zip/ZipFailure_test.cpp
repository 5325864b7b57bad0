// The failure protocol: a source that cannot be opened, a disk that fills, a
// path that is too long, a source that shrinks while it is read. Faults come
// from the real system (/dev/full, a file replaced by a directory) or from a
// file layer wrapped to fail on cue.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/CodePages.h"
#include "tests/zip/ZipTestSupport.h"
#include "zip/ZipArchiver.h"

namespace orvella {

namespace {

using namespace ziptest;

// The archiver may join a folder and a name with either separator.
bool samePath(std::string a, std::string b) {
  for (std::string* text : {&a, &b})
    for (char& c : *text)
      if (c == '\\') c = '/';
  return a == b;
}

// Cuts the archive's writes at a size limit (like a full disk or a quota),
// runs a hook before a source is opened, and can shrink a source after its
// first read.
class FaultyFiles : public FileSystem {
 public:
  std::shared_ptr<std::optional<uint64_t>> archiveLimit = std::make_shared<std::optional<uint64_t>>();
  std::function<void(const std::string&)> beforeOpenRead;
  std::string shrinkAfterFirstRead;  // path of a source to cut to `shrinkTo` bytes
  uint64_t shrinkTo = 0;
  bool shrinkBeforeRead = false;  // cut before the first read instead of after it

  std::unique_ptr<FileHandle> CreateFile(const std::string& path, int& error) override {
    auto file = real.CreateFile(path, error);
    if (!file) return file;
    return std::make_unique<Limited>(std::move(file), archiveLimit);
  }
  std::unique_ptr<FileHandle> OpenRead(const std::string& path, int& error) override {
    if (beforeOpenRead) beforeOpenRead(path);
    auto file = real.OpenRead(path, error);
    if (file && samePath(path, shrinkAfterFirstRead)) return std::make_unique<Shrinking>(std::move(file), path, shrinkTo, shrinkBeforeRead);
    return file;
  }
  std::unique_ptr<FileHandle> CreateTempFile(const std::string& d, const std::string& p, std::string& path,
                                             int& error) override {
    return real.CreateTempFile(d, p, path, error);
  }
  bool DeleteFile(const std::string& path) override { return real.DeleteFile(path); }
  std::string failListing;  // a directory whose listing fails with an exception
  std::vector<FoundFile> List(const std::string& d, const std::string& p) override {
    if (samePath(d, failListing)) throw std::runtime_error("listing failed");
    return real.List(d, p);
  }
  std::optional<FoundFile> Find(const std::string& path) override { return real.Find(path); }
  std::optional<DosDateTime> LastWriteTime(const std::string& path) override { return real.LastWriteTime(path); }
  bool SameFile(const std::string& a, const std::string& b) override { return real.SameFile(a, b); }
  std::string CurrentDirectory() override { return real.CurrentDirectory(); }

 private:
  class Forwarding : public FileHandle {
   public:
    explicit Forwarding(std::unique_ptr<FileHandle> inner) : inner(std::move(inner)) {}
    size_t Read(void* b, size_t n) override { return inner->Read(b, n); }
    size_t Write(const void* b, size_t n) override { return inner->Write(b, n); }
    bool Seek(uint64_t o) override { return inner->Seek(o); }
    uint64_t Position() override { return inner->Position(); }
    uint64_t Size() override { return inner->Size(); }
    bool SetSize(uint64_t s) override { return inner->SetSize(s); }
    bool Flush() override { return inner->Flush(); }
    int LastError() const override { return error != 0 ? error : inner->LastError(); }

   protected:
    std::unique_ptr<FileHandle> inner;
    int error = 0;
  };

  class Limited : public Forwarding {
   public:
    Limited(std::unique_ptr<FileHandle> inner, std::shared_ptr<std::optional<uint64_t>> limit)
        : Forwarding(std::move(inner)), limit(std::move(limit)) {}
    size_t Write(const void* b, size_t n) override {
      if (limit->has_value()) {
        const uint64_t at = inner->Position();
        const uint64_t room = at >= **limit ? 0 : **limit - at;
        if (n > room) {
          error = ENOSPC;
          return room > 0 ? inner->Write(b, static_cast<size_t>(room)) : 0;
        }
      }
      return inner->Write(b, n);
    }

   private:
    std::shared_ptr<std::optional<uint64_t>> limit;
  };

  class Shrinking : public Forwarding {
   public:
    Shrinking(std::unique_ptr<FileHandle> inner, std::string path, uint64_t to, bool before)
        : Forwarding(std::move(inner)), path(std::move(path)), to(to), before(before) {}
    size_t Read(void* b, size_t n) override {
      if (!shrunk && before) fs::resize_file(path, to);
      const size_t got = inner->Read(b, n);
      if (!shrunk && !before) fs::resize_file(path, to);
      shrunk = true;
      return got;
    }

   private:
    std::string path;
    uint64_t to;
    bool before;
    bool shrunk = false;
  };

  FileSystem& real = SystemFileSystem();
};

const std::string kSuffix = ". File processing error, possibly disk is full";

class ZipFailures : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    first = base / "Orvella_240517.gbk";
    second = base / "kopia" / "Orvella_240517.gbk";
    writeFile(first, textBytes(300000));
    writeFile(second, textBytes(100000));
    zip.SetFileSystem(&files);
    zip.SetFailurePrompt(&prompt);
  }
  fs::path archive() const { return base / "Archive" / "Orvella_240517.zip"; }

  // The directory's entries, after checking that every reader accepts the
  // archive and that it holds no unreferenced bytes.
  std::map<std::string, std::string> soundEntries() {
    expectReadersAccept(archive());
    EXPECT_TRUE(parse(readFile(archive())).contiguous) << "unreferenced bytes in the archive";
    return extracted(archive(), root / "out");
  }

  fs::path first, second;
  FaultyFiles files;
  ScriptedPrompt prompt;
  TZipArchiver zip;
};

// The second source (in a subdirectory, so searched after the first) is
// replaced by a directory between the search and its storing: it cannot be
// opened, whoever runs the test. (A file the search did not find is never
// stored: see ZipSourceSwapPosix_test.cpp.)
struct UnopenableCase {
  const char* name;
  TZipFailureAnswer answer;
  bool restoreBeforeAnswer;
  std::vector<std::string> expectedNames;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const UnopenableCase& c, std::ostream* os) { *os << c.name; }

class UnopenableSource : public ZipFailures, public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(UnopenableSource, AnswerDecides) {
  const UnopenableCase& c = GetParam();
  // The file found is moved aside, and the repair brings that same file
  // back: a Retry stores only the file that was found.
  const fs::path aside = root / "aside.gbk";
  bool replaced = false;
  files.beforeOpenRead = [&](const std::string& path) {
    if (!samePath(path, second.string()) || replaced) return;
    replaced = true;
    fs::rename(second, aside);
    fs::create_directory(second);
  };
  prompt.answers = {c.answer};
  prompt.onAsk = [&] {
    if (!c.restoreBeforeAnswer) return;
    fs::remove(second);
    fs::rename(aside, second);
  };
  zipAsTheProgramDoes(zip, archive(), "Orvella_240517.gbk");  // no exception in any case

  ASSERT_EQ(prompt.texts.size(), 1u);
  EXPECT_EQ(prompt.texts[0], "zKomprimering: Cannot open file \"" + second.string() + "\" - Native error: 00033" +
                                 kSuffix);
  EXPECT_TRUE(prompt.retryAllowed[0]);
  std::vector<std::string> names;
  for (const auto& [name, data] : soundEntries()) names.push_back(name);
  EXPECT_EQ(names, c.expectedNames);
  EXPECT_EQ(zip.FileCount(), static_cast<int>(c.expectedNames.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, UnopenableSource,
    ::testing::Values(
        UnopenableCase{"retryAfterRepair", TZipFailureAnswer::Retry, true,
                       {"Orvella_240517.gbk", "kopia/Orvella_240517.gbk"}},
        UnopenableCase{"ignore", TZipFailureAnswer::Ignore, false, {"Orvella_240517.gbk"}},
        UnopenableCase{"abortDropsEntriesAlreadyStored", TZipFailureAnswer::Abort, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZipFailures, WithoutPromptTheAnswerIsAbort) {
  zip.SetFailurePrompt(nullptr);
  files.beforeOpenRead = [&](const std::string& path) {
    if (samePath(path, first.string())) fs::remove(first);
  };
  zipAsTheProgramDoes(zip, archive(), "Orvella_240517.gbk");
  EXPECT_EQ(fs::file_size(archive()), 22u);
  EXPECT_EQ(zip.FileCount(), 0);
}

TEST_F(ZipFailures, DiskFillingUpIsAskedAboutAndRetryStoresAfterSpaceIsFreed) {
  *files.archiveLimit = 50000;  // the first entry's data cannot fit
  prompt.answers = {TZipFailureAnswer::Retry};
  prompt.onAsk = [&] { files.archiveLimit->reset(); };
  zipAsTheProgramDoes(zip, archive(), "Orvella_240517.gbk");
  ASSERT_EQ(prompt.texts.size(), 1u);
  EXPECT_EQ(prompt.texts[0], "Disk is full. There is not enough free space on disk. - Native error: 00065" + kSuffix);
  EXPECT_EQ(digest(soundEntries()), digest({{"Orvella_240517.gbk", readFile(first)},
                                                               {"kopia/Orvella_240517.gbk", readFile(second)}}));
}

TEST_F(ZipFailures, DiskFillingUpWithIgnoreLeavesTheEntryOutAndNoBytesOfIt) {
  // Room for the small second entry only once the first has been cut away.
  writeFile(first, noiseBytes(300000));
  *files.archiveLimit = 60000;
  prompt.answers = {TZipFailureAnswer::Ignore};
  zipAsTheProgramDoes(zip, archive(), "Orvella_240517.gbk");
  ASSERT_EQ(prompt.texts.size(), 1u);
  EXPECT_EQ(digest(soundEntries()), digest({{"kopia/Orvella_240517.gbk", readFile(second)}}));
}

TEST_F(ZipFailures, FullDeviceEndsInAnErrorNotInSuccess) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no always-full device; the scripted full disk above covers the protocol";
#endif
  zip.SetFileSystem(nullptr);
  zip.SetName("zKomprimering");
  zip.SetFileName(std::string("/dev/full"));
  zip.Open(fmCreate);
  zip.SetBaseDir(base.string());
  prompt.answers = {TZipFailureAnswer::Retry, TZipFailureAnswer::Abort};
  try {
    zip.AddMatching(std::string("Orvella_240517.gbk"));
    ADD_FAILURE() << "nothing could be written, yet AddMatching reported success";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Stream write error");
  }
  ASSERT_EQ(prompt.texts.size(), 2u);
  EXPECT_EQ(prompt.texts[0], "Disk is full. There is not enough free space on disk. - Native error: 00065" + kSuffix);
  zip.Close();  // never raises
}

TEST_F(ZipFailures, DirectoryThatDoesNotFitFailsTheCallAndRollsBack) {
  // Room for both entries' data, not for the central directory behind them.
  writeFile(first, "ett");
  writeFile(second, "två");
  const uint64_t entries = 2 * 30 + std::string("Orvella_240517.gbk").size() +
                           std::string("kopia/Orvella_240517.gbk").size() + 2 * 16;
  *files.archiveLimit = entries + 40;
  zip.SetName("zKomprimering");
  zip.SetFileName(archive().string());
  zip.Open(fmCreate);
  zip.SetBaseDir(base.string());
  try {
    zip.AddMatching(std::string("Orvella_240517.gbk"));
    ADD_FAILURE() << "the directory was not written, yet AddMatching reported success";
  } catch (const EZipException& e) {
    EXPECT_EQ(e.NativeError(), 46);
    EXPECT_EQ(e.Message(), "zKomprimering: Write to stream error - Native error: 00046");
  }
  EXPECT_TRUE(prompt.texts.empty());
  EXPECT_EQ(zip.FileCount(), 0);
  zip.Close();
  EXPECT_EQ(fs::file_size(archive()), 22u) << "rolled back to an archive without entries";
}

TEST_F(ZipFailures, TooLongPathOffersAbortAndIgnoreOnly) {
  fs::path deep = base;
  while (deep.string().size() < 250) deep /= "underkatalog";
  writeFile(deep / "Orvella_240517.gbk", "deep");
  const std::string path = (deep / "Orvella_240517.gbk").string();
  prompt.answers = {TZipFailureAnswer::Ignore};
  zipAsTheProgramDoes(zip, archive(), "Orvella_240517.gbk");
  ASSERT_EQ(prompt.texts.size(), 1u);
  EXPECT_EQ(prompt.texts[0], "zKomprimering: File name is too long: \r\n\"" + path + "\" - Native error: 00061");
  EXPECT_FALSE(prompt.retryAllowed[0]);
  EXPECT_EQ(soundEntries().size(), 2u);
}

TEST_F(ZipFailures, SourceShrinkingBeforeItsFirstBlockIsAnEntryFailure) {
  files.shrinkAfterFirstRead = first.string();
  files.shrinkBeforeRead = true;
  files.shrinkTo = 0;
  prompt.answers = {TZipFailureAnswer::Ignore};
  zipAsTheProgramDoes(zip, archive(), "Orvella_240517.gbk");
  ASSERT_EQ(prompt.texts.size(), 1u);
  EXPECT_EQ(prompt.texts[0],
            "zKomprimering: Invalid compressed size, rfs.size = 300000, count = 0 - Native error: 00034" + kSuffix);
  EXPECT_EQ(digest(soundEntries()), digest({{"kopia/Orvella_240517.gbk", readFile(second)}}));
}

TEST_F(ZipFailures, SourceShrinkingAfterDeflateBeganFailsTheWholeCall) {
  writeFile(first, textBytes(3 * 524288));
  files.shrinkAfterFirstRead = first.string();
  files.shrinkTo = 600000;  // the second block comes up short
  zip.SetName("zKomprimering");
  zip.SetFileName(archive().string());
  zip.Open(fmCreate);
  zip.SetBaseDir(base.string());
  EXPECT_THROW(zip.AddMatching(std::string("Orvella_240517.gbk")), ECompressionError);
  EXPECT_TRUE(prompt.texts.empty());
  zip.Close();
  EXPECT_EQ(fs::file_size(archive()), 22u) << "the failed call is rolled back";
}

TEST_F(ZipFailures, AbortWhoseRollBackFailsLeavesNoTemporaryFileBehind) {
  // Replacing an entry written earlier keeps a temporary copy of the
  // archive's tail; here the disk fills, Abort is answered, and even the copy
  // cannot be put back.
  zip.SetTempDir(Utf8ToUtf16(root.string()));
  zip.SetFileName(archive().string());
  zip.Open(fmCreate);
  zip.SetBaseDir(base.string());
  zip.AddMatching(std::string("Orvella_240517.gbk"));
  *files.archiveLimit = 10;
  prompt.answers = {TZipFailureAnswer::Abort};
  EXPECT_THROW(zip.AddMatching(std::string("Orvella_240517.gbk")), EWriteError);
  ASSERT_EQ(prompt.texts.size(), 1u);
  for (const auto& entry : fs::directory_iterator(root)) {
    EXPECT_NE(entry.path().filename().string().rfind("FC", 0), 0u) << "temporary file left behind";
  }
  zip.Close();
}

TEST_F(ZipFailures, SearchFailingHalfwayLeavesNoHalfRegisteredEntries) {
  // The first file is registered before the subdirectory's listing fails.
  files.failListing = (base / "kopia").string();
  zip.SetFileName(archive().string());
  zip.Open(fmCreate);
  zip.SetBaseDir(base.string());
  EXPECT_THROW(zip.AddMatching(std::string("Orvella_240517.gbk")), std::runtime_error);
  EXPECT_EQ(zip.FileCount(), 0);
  zip.Close();
  EXPECT_EQ(fs::file_size(archive()), 22u) << "Close wrote entries that have no data";
}

// The failure protocol while a large entry is compressed on several threads:
// the outcomes are those of one thread, and no worker is left running.
// A runtime that starts a helper thread of its own with a program's first
// thread (a sanitizer's, for one) has done so before the first count.
size_t runningThreads() {
  static const bool warmedUp = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)warmedUp;
  size_t count = 0;
  for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) ++count;
  return count;
}

enum class ParallelFault { SourceShrinks, DiskFills };

struct ParallelFailureCase {
  const char* name;
  ParallelFault fault;
  TZipFailureAnswer answer;
  bool freeSpaceOnAsk;
  std::vector<std::string> expectedNames;  // empty with `raises`: rolled back
  bool raises;
};

void PrintTo(const ParallelFailureCase& c, std::ostream* os) { *os << c.name; }

class ParallelFailures : public ZipFailures, public ::testing::WithParamInterface<ParallelFailureCase> {};

TEST_P(ParallelFailures, BehaveAsOnOneThread) {
  const ParallelFailureCase& c = GetParam();
  writeFile(first, textBytes(6 * 524288 + 1000));  // several blocks in flight at once
  zip.SetCompressionThreads(2);
  if (c.fault == ParallelFault::SourceShrinks) {
    files.shrinkAfterFirstRead = first.string();
    files.shrinkTo = 600000;  // the second block comes up short
  } else {
    *files.archiveLimit = 200000;  // fills while the first entry's blocks are written
  }
  prompt.answers = {c.answer};
  if (c.freeSpaceOnAsk) prompt.onAsk = [&] { files.archiveLimit->reset(); };
  const size_t before = runningThreads();
  zip.SetName("zKomprimering");
  zip.SetFileName(archive().string());
  zip.Open(fmCreate);
  zip.SetBaseDir(base.string());
  if (c.raises) {
    EXPECT_THROW(zip.AddMatching(std::string("Orvella_240517.gbk")), ECompressionError);
    EXPECT_TRUE(prompt.texts.empty());
  } else {
    zip.AddMatching(std::string("Orvella_240517.gbk"));
    ASSERT_EQ(prompt.texts.size(), 1u);
    EXPECT_EQ(prompt.texts[0], "Disk is full. There is not enough free space on disk. - Native error: 00065" + kSuffix);
  }
  EXPECT_EQ(runningThreads(), before) << "a compression thread outlived the call";
  zip.Close();
  files.archiveLimit->reset();
  if (c.expectedNames.empty()) {
    EXPECT_EQ(fs::file_size(archive()), 22u) << "rolled back to an archive without entries";
    return;
  }
  std::map<std::string, std::string> expected;
  for (const std::string& name : c.expectedNames) expected[name] = readFile(base / name);
  EXPECT_EQ(digest(soundEntries()), digest(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParallelFailures,
    ::testing::Values(
        ParallelFailureCase{"sourceShrinksPartWay", ParallelFault::SourceShrinks, TZipFailureAnswer::Abort, false,
                            {}, true},
        ParallelFailureCase{"diskFullRetry", ParallelFault::DiskFills, TZipFailureAnswer::Retry, true,
                            {"Orvella_240517.gbk", "kopia/Orvella_240517.gbk"}, false},
        ParallelFailureCase{"diskFullIgnore", ParallelFault::DiskFills, TZipFailureAnswer::Ignore, false,
                            {"kopia/Orvella_240517.gbk"}, false},
        ParallelFailureCase{"diskFullAbort", ParallelFault::DiskFills, TZipFailureAnswer::Abort, false, {},
                            false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace orvella

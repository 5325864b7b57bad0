// Small sources are opened, read and compressed ahead of the writing on
// worker threads. The archive and the questions asked must be exactly those
// of the archiver on one thread, which opens each source when it comes to
// it: also when a source is replaced after it was found, whatever the answer.
// (Linux only: a file replaced by a rename keeps no identity of the old one
// there; Wine's file identities are not all that stable.)
#include <gtest/gtest.h>

#include <chrono>

#include "tests/zip/ZipTestSupport.h"
#include "zip/ZipArchiver.h"

namespace orvella {

namespace {

using namespace ziptest;
using Answer = TZipFailureAnswer;

struct PrefetchCase {
  const char* name;
  int replaced;                // the file replaced after it was found; -1 for none
  std::vector<Answer> answers;  // to the questions, in turn
  size_t entries;              // what the archive holds in the end
};

void PrintTo(const PrefetchCase& c, std::ostream* os) { *os << c.name; }

constexpr int kFiles = 41;
// Larger than a block: written by the archiver's own path. Its name ends in
// 9, as do those of a few small ones: these are stored, not deflated, which
// also keeps the large one's bytes those of one thread.
constexpr int kLarge = 9;

class PrefetchAhead : public ScratchTest, public ::testing::WithParamInterface<PrefetchCase> {
 protected:
  // The same tree every time, down to the files' times.
  const fs::file_time_type when = fs::file_time_type::clock::now() - std::chrono::hours(24);
  void makeTree() {
    for (int i = 0; i < kFiles; ++i) {
      const fs::path file = base / ("fil" + std::to_string(100 + i) + ".txt");
      writeFile(file, i == kLarge ? textBytes(1200 * 1024) : i == 3 ? std::string() : textBytes(200 + 37 * i));
      fs::last_write_time(file, when);
    }
  }

  struct Outcome {
    std::string archive;
    std::vector<std::string> questions;
    int entries = 0;
  };

  Outcome zipWith(unsigned threads) {
    makeTree();
    ScriptedPrompt prompt;
    prompt.answers.assign(GetParam().answers.begin(), GetParam().answers.end());
    const fs::path archive = base / "Archive" / "Orvella_240517.zip";
    Outcome outcome;
    {
      TZipArchiver zip;
      zip.SetFailurePrompt(&prompt);
      zip.SetCompressionThreads(threads);
      zip.NoCompressionMasks() = {u"*9.txt"};
      zip.SetName("zKomprimering");
      zip.SetFileName(archive.string());
      zip.Open(fmCreate);
      zip.SetBaseDir(base.string());
      zip.BeginUpdate();
      zip.AddMatching("*.txt", 10431, "");
      if (GetParam().replaced >= 0) {
        // Found, then replaced by another file under the same name.
        const fs::path file = base / ("fil" + std::to_string(100 + GetParam().replaced) + ".txt");
        writeFile(base / "replacement.tmp", "another file");
        fs::rename(base / "replacement.tmp", file);
      }
      zip.EndUpdate();
      outcome.entries = zip.FileCount();
      zip.Close();
    }
    outcome.archive = readFile(archive);
    outcome.questions = prompt.texts;
    fs::remove(archive);
    return outcome;
  }
};

TEST_P(PrefetchAhead, SameArchiveAndQuestionsAsOnOneThread) {
  const Outcome alone = zipWith(1);
  const Outcome ahead = zipWith(2);
  EXPECT_EQ(ahead.questions, alone.questions);
  EXPECT_EQ(ahead.entries, alone.entries);
  EXPECT_TRUE(ahead.archive == alone.archive) << "the archives differ";
  EXPECT_EQ(static_cast<size_t>(ahead.entries), GetParam().entries);
  const ParsedArchive parsed = parse(ahead.archive);
  const ParsedArchive expected = parse(alone.archive);
  ASSERT_EQ(parsed.entries.size(), expected.entries.size());
  for (size_t i = 0; i < parsed.entries.size(); ++i) {
    const ParsedEntry &a = parsed.entries[i], &b = expected.entries[i];
    EXPECT_TRUE(a.central == b.central && a.local == b.local && a.data == b.data) << "entry " << b.name << " differs";
  }
  EXPECT_TRUE(parsed.contiguous);
  for (const ParsedEntry& e : parsed.entries) expectHeadersAgree(e);
  if (GetParam().replaced >= 0) {
    ASSERT_FALSE(ahead.questions.empty());
    EXPECT_NE(ahead.questions[0].find("Native error: 00069"), std::string::npos) << ahead.questions[0];
  } else {
    EXPECT_TRUE(ahead.questions.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrefetchAhead,
    ::testing::Values(PrefetchCase{"NothingReplaced", -1, {}, kFiles},
                      PrefetchCase{"ReplacedIgnored", 17, {Answer::Ignore}, kFiles - 1},
                      PrefetchCase{"ReplacedRetriedThenIgnored", 17, {Answer::Retry, Answer::Ignore}, kFiles - 1},
                      PrefetchCase{"ReplacedAborted", 17, {Answer::Abort}, 0},
                      PrefetchCase{"FirstReplacedIgnored", 0, {Answer::Ignore}, kFiles - 1},
                      PrefetchCase{"ReplacedAfterTheLargeOneIgnored", kLarge + 1, {Answer::Ignore}, kFiles - 1},
                      PrefetchCase{"LastReplacedRetriedThenAborted", kFiles - 1, {Answer::Retry, Answer::Abort}, 0}),
    [](const ::testing::TestParamInfo<PrefetchCase>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace orvella

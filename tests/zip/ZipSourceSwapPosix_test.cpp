// Linux only: symbolic links. A source is reached again on every attempt
// below the folder it was found in, without following a link, and must still
// be the file found. Whoever may write the backup folder swaps the listed
// file, or the folder holding it, while the Abort / Retry / Ignore question
// shows; Retry must not bring the file a link points at into the archive.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "tests/zip/ZipTestSupport.h"
#include "zip/ZipArchiver.h"

namespace orvella {

namespace {

using namespace ziptest;

// Files of this process cannot grow past `bytes` until Lift(): the archive's
// writes then fall short as on a full disk, with the real file system.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &FSaved);
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = FSaved;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    Lift();
    std::signal(SIGXFSZ, FOldHandler);
  }
  void Lift() { setrlimit(RLIMIT_FSIZE, &FSaved); }

 private:
  rlimit FSaved{};
  void (*FOldHandler)(int);
};

struct SwapCase {
  const char* name;
  // Swaps the listed file `kopia/Orvella_240517.gbk` below `base`, whose
  // stand-in `secret/Orvella_240517.gbk` lies outside it.
  std::function<void(const fs::path& base, const fs::path& secret)> swap;
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

class SourceSwap : public ScratchTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(SourceSwap, RetryStoresOnlyTheFileFound) {
  writeFile(base / "Orvella_240517.gbk", "top");
  const fs::path listed = base / "kopia" / "Orvella_240517.gbk";
  writeFile(listed, textBytes(5000));
  const fs::path secret = root / "secret";
  writeFile(secret / "Orvella_240517.gbk", "SECRET KEY, never to be archived");
  const fs::path archive = base / "Archive" / "Orvella_240517.zip";

  ScriptedPrompt prompt;
  prompt.answers = {TZipFailureAnswer::Retry, TZipFailureAnswer::Ignore};
  {
    // The first entry fits, the second falls short: the question shows.
    FileSizeLimit limit(100);
    prompt.onAsk = [&] {
      if (prompt.texts.size() != 1) return;
      GetParam().swap(base, secret);
      limit.Lift();
    };
    TZipArchiver zip;
    zip.SetFailurePrompt(&prompt);
    zipAsTheProgramDoes(zip, archive, "Orvella_240517.gbk");
  }

  ASSERT_EQ(prompt.texts.size(), 2u);
  EXPECT_NE(prompt.texts[0].find("Native error: 00065"), std::string::npos) << prompt.texts[0];
  EXPECT_EQ(prompt.texts[1], "zKomprimering: Cannot store file \"" + listed.string() +
                                 "\": it was replaced, or a link was put in its place, after it was found"
                                 " - Native error: 00069");
  EXPECT_TRUE(prompt.retryAllowed[1]);
  expectReadersAccept(archive);
  EXPECT_EQ(digest(extracted(archive, root / "out")), digest({{"Orvella_240517.gbk", "top"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, SourceSwap,
    ::testing::Values(
        SwapCase{"fileSwappedForALink",
                 [](const fs::path& base, const fs::path& secret) {
                   fs::rename(base / "kopia" / "Orvella_240517.gbk", base / "kopia" / "old.gbk");
                   fs::create_symlink(secret / "Orvella_240517.gbk", base / "kopia" / "Orvella_240517.gbk");
                 }},
        SwapCase{"folderSwappedForALink",
                 [](const fs::path& base, const fs::path& secret) {
                   fs::rename(base / "kopia", base / "kopia.old");
                   fs::create_directory_symlink(secret, base / "kopia");
                 }},
        SwapCase{"fileSwappedForAHardLink",
                 [](const fs::path& base, const fs::path& secret) {
                   fs::rename(base / "kopia" / "Orvella_240517.gbk", base / "kopia" / "old.gbk");
                   fs::create_hard_link(secret / "Orvella_240517.gbk", base / "kopia" / "Orvella_240517.gbk");
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// The same check guards the first attempt: a link swapped in between the
// search and the storing is not followed either.
TEST_F(ScratchTest, ALinkSwappedInBeforeTheFirstOpenIsNotFollowed) {
  const fs::path listed = base / "Orvella_240517.gbk";
  writeFile(listed, "the backup");
  const fs::path secret = root / "secret.gbk";
  writeFile(secret, "SECRET KEY, never to be archived");
  const fs::path archive = base / "Archive" / "Orvella_240517.zip";
  ScriptedPrompt prompt;
  prompt.answers = {TZipFailureAnswer::Ignore};
  TZipArchiver zip;
  // Confirming the overwrite of a same-named entry is the last call before
  // the storing: the swap happens there.
  zip.Options().OverwriteMode = omPrompt;
  zip.OnConfirmOverwrite = [&](TZipBaseArchiver*, const std::u16string&, const std::u16string&, bool& confirm) {
    fs::remove(listed);
    fs::create_symlink(secret, listed);
    confirm = true;
  };
  zip.SetFailurePrompt(&prompt);
  zip.SetName("zKomprimering");
  zip.SetFileName(archive.string());
  zip.Open(fmCreate);
  zip.SetBaseDir(base.string());
  zip.BeginUpdate();
  zip.AddMatching(std::string("Orvella_240517.gbk"));
  zip.AddMatching(std::string("ORVELLA_240517.GBK"));
  zip.EndUpdate();
  zip.Close();
  ASSERT_EQ(prompt.texts.size(), 1u);
  EXPECT_NE(prompt.texts[0].find("Native error: 00069"), std::string::npos) << prompt.texts[0];
  EXPECT_EQ(readFile(archive).find("SECRET"), std::string::npos);
  EXPECT_EQ(zip.FileCount(), 0);
}

}  // namespace

}  // namespace orvella

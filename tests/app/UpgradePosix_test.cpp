// "Uppgradera" on Linux: with the auto-start box ticked the new program runs
// (a Windows program that is a shell script too, here) and keeps the old file's permissions, and the dated
// copy is made under the usual locales.
#include "UpgradeTestSupport.h"

#include <optional>

namespace orvella {

namespace {

TEST_F(UpgradeTest, WithAutoStartRunsTheNewProgramAndClosesTheWindow) {
  FtpTestServer server;
  // A Windows program that runs as a shell script too.
  writeFile(remote(server, "Orvella2.exe"), windowsProgram("MZ=1; echo new > started-by-new; exit 0\n"));
  writeFile(workDir / "Orvella2.exe", "#!/bin/sh\necho old > started-by-old\n");
  fs::permissions(workDir / "Orvella2.exe", fs::perms::owner_all);
  TfmUppgradering& w = openFor(server, true);

  Click(w.btUppgradera);
  finish(w);

  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(waitUntil([&] { return fs::exists(workDir / "started-by-new"); }, std::chrono::seconds(10)));
  EXPECT_FALSE(fs::exists(workDir / "started-by-old"));
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.pnProgramTabla->isVisibleTo(w.tsUppgradering));
  EXPECT_EQ(fs::status(workDir / "Orvella2.exe").permissions() & fs::perms::owner_all, fs::perms::owner_all)
      << "the new file keeps the old file's permissions";
}

// Under the usual locales the dated copy and the download are both made:
// the copy carries the date as YYMMDD.
class UpgradeUnderLocale : public UpgradeTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    UpgradeTest::SetUp();
    if (const char* previous = std::getenv("LC_ALL")) saved = previous;
    ::setenv("LC_ALL", GetParam(), 1);
  }
  void TearDown() override {
    if (saved) ::setenv("LC_ALL", saved->c_str(), 1);
    else ::unsetenv("LC_ALL");
    UpgradeTest::TearDown();
  }
  std::optional<std::string> saved;
};

TEST_P(UpgradeUnderLocale, KeepsTheOldProgramUnderTheDatesStamp) {
  FtpTestServer server;
  writeFile(remote(server, "Orvella2.exe"), windowsProgram("MZ new\n"));
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  TfmUppgradering& w = openFor(server);

  Click(w.btUppgradera);
  finish(w);

  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().Text);
  const std::string dated = "Orvella2_" + FormatDate(Today(), "yyMMdd") + ".exe";
  EXPECT_EQ(filesIn(workDir), (std::vector<std::string>{"Orvella2.exe", dated}));
  EXPECT_EQ(readFile(workDir / dated), kOldProgram);
  EXPECT_EQ(readFile(workDir / "Orvella2.exe"), windowsProgram("MZ new\n"));
  EXPECT_EQ(w.edProgramText->text(), kDone);
}

INSTANTIATE_TEST_SUITE_P(Locales, UpgradeUnderLocale,
                         ::testing::Values("sv_SE.UTF-8", "en_GB.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(0, 5);
                         });

}  // namespace

}  // namespace orvella

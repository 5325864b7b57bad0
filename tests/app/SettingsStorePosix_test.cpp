// The settings store as a file, on Linux: a store that does not parse is
// reported and kept as it is, a store that cannot be changed is reported,
// and the date format comes from the user's locale variables.
#include "WindowTestSupport.h"

#include "app/DateStamp.h"
#include "tests/platform/LocalesTestSupport.h"

#include <fstream>

namespace orvella {

TEST_F(WindowTest, AMalformedStoreIsReportedAndKept) {
  const std::string content = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvella]\nnonsense\n";
  std::filesystem::create_directories(configDir / "orvella");
  { std::ofstream(storePath()) << content; }
  TfmUppgradering& w = open();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].Text.find("malformed at line 4"), std::string::npos) << boxes[0].Text;
  EXPECT_TRUE(w.isVisible());
  std::ifstream in(storePath());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
}


TEST_F(WindowTest, ARefusedWriteIsShownAndTheRestOfSparaSkipped) {
  storeText(kServerFtpKey, "old host");
  TfmUppgradering& w = open();
  w.edServerFTP->setText("new host");
  // The store cannot be changed any more (its lock cannot be taken).
  std::filesystem::remove(storePath() + ".lock");
  std::filesystem::create_directory(storePath() + ".lock");
  Click(w.btSpara);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Failed to set data for '1'");
  EXPECT_EQ(boxes[0].Icon, TMessageIcon::Stop);
  EXPECT_EQ(stored(kServerFtpKey), "old host");
  EXPECT_EQ(stored(kSokvagFtpKey), "(no value)");
}

TEST(DateStampLocale, ShortFormatsOfTheUsersLocale) {
  ASSERT_EQ(localestest::UseTestLocales(), "");
  EXPECT_EQ(ShortDateFormatOf("sv_SE"), "yyyy-MM-dd");
  EXPECT_EQ(ShortDateFormatOf("C"), "yyyy-MM-dd");
  EXPECT_EQ(DateStampOf(FormatDate({2024, 5, 17}, ShortDateFormatOf("sv"))), "240517");

  const char* names[] = {"LC_ALL", "LC_TIME", "LANG"};
  std::string saved[3];
  bool had[3];
  for (int i = 0; i < 3; ++i) {
    had[i] = std::getenv(names[i]) != nullptr;
    if (had[i]) saved[i] = std::getenv(names[i]);
    ::unsetenv(names[i]);
  }
  EXPECT_EQ(UserShortDateFormat(), "yyyy-MM-dd") << "no locale chosen";
  ::setenv("LANG", "C.UTF-8", 1);
  EXPECT_EQ(UserShortDateFormat(), "yyyy-MM-dd");
  ::setenv("LC_TIME", "sv_SE.UTF-8", 1);
  EXPECT_EQ(UserShortDateFormat(), "yyyy-MM-dd");
  ::setenv("LC_TIME", "de_DE.UTF-8", 1);
  EXPECT_EQ(UserShortDateFormat(), ShortDateFormatOf("de_DE"));
  EXPECT_NE(UserShortDateFormat(), "yyyy-MM-dd");
  ::setenv("LC_ALL", "POSIX", 1);
  EXPECT_EQ(UserShortDateFormat(), "yyyy-MM-dd") << "LC_ALL wins";
  for (int i = 0; i < 3; ++i) {
    if (had[i]) ::setenv(names[i], saved[i].c_str(), 1);
    else ::unsetenv(names[i]);
  }
}

}  // namespace orvella

// The short date format on Linux: the locale's own date format (LC_TIME's
// D_FMT) as a picture, the locale for dates chosen as the C library chooses
// it, and yyyy-MM-dd where there is no such locale.
#include "platform/ShortDate.h"
#include "tests/platform/LocalesTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace orvella {

namespace {

// Makes the test locales available and clears LC_ALL, LC_TIME and LANG, so that each test starts
// with no locale chosen. It puts them back afterwards, so that a setting made by one test cannot
// reach the next.
class ShortDateOfLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string failure = localestest::UseTestLocales();
    // A failure here ends SetUp, and the test body does not run; the message is the reason the
    // locales could not be prepared.
    ASSERT_EQ(failure, "");
    // A variable that is set but empty is remembered as set, through FHad, so that TearDown
    // restores it as empty instead of removing it.
    for (int i = 0; i < 3; ++i) {
      const char* value = std::getenv(kVariables[i]);
      FHad[i] = value != nullptr;
      if (value) FSaved[i] = value;
      ::unsetenv(kVariables[i]);
    }
  }
  // Puts each variable back as it was before the test, set to its old value or unset.
  void TearDown() override {
    for (int i = 0; i < 3; ++i) {
      if (FHad[i]) ::setenv(kVariables[i], FSaved[i].c_str(), 1);
      else ::unsetenv(kVariables[i]);
    }
  }

  static constexpr const char* kVariables[3] = {"LC_ALL", "LC_TIME", "LANG"};

 private:
  // Kept apart from FSaved because an empty saved string cannot tell unset from set to empty.
  bool FHad[3] = {};
  std::string FSaved[3];
};

struct LocaleCase {
  const char* name;
  const char* format;
};

// Quotes the name so that the empty locale name still shows in a failure report.
void PrintTo(const LocaleCase& c, std::ostream* out) { *out << '"' << c.name << '"'; }

// Parameterized on top of the fixture, so every named-locale case also runs with the three
// variables cleared.
class ShortDateOfNamedLocale : public ShortDateOfLocale, public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(ShortDateOfNamedLocale, IsTheLocalesOwnFormat) { EXPECT_EQ(ShortDateFormatOf(GetParam().name), GetParam().format); }

// A codeset suffix does not change the answer, so sv_SE and sv_SE.UTF-8 agree. C, POSIX, the empty
// name and a locale that does not exist all fall back to yyyy-MM-dd.
INSTANTIATE_TEST_SUITE_P(Locales, ShortDateOfNamedLocale,
                         ::testing::Values(LocaleCase{"sv_SE", "yyyy-MM-dd"}, LocaleCase{"sv_SE.UTF-8", "yyyy-MM-dd"},
                                           LocaleCase{"de_DE", "dd.MM.yyyy"}, LocaleCase{"de_DE.UTF-8", "dd.MM.yyyy"},
                                           LocaleCase{"de_DE.utf8", "dd.MM.yyyy"}, LocaleCase{"en_US", "MM/dd/yyyy"},
                                           LocaleCase{"en_GB", "dd/MM/yy"}, LocaleCase{"fr_FR", "dd/MM/yyyy"},
                                           LocaleCase{"ja_JP", "yyyy年MM月dd日"},
                                           LocaleCase{"C", "yyyy-MM-dd"}, LocaleCase{"C.UTF-8", "yyyy-MM-dd"},
                                           LocaleCase{"POSIX", "yyyy-MM-dd"}, LocaleCase{"", "yyyy-MM-dd"},
                                           LocaleCase{"xx_YY", "yyyy-MM-dd"}, LocaleCase{"xx_YY.UTF-8", "yyyy-MM-dd"}),
                         [](const auto& info) {
                           // The empty name cannot be a test name, so it becomes "empty"; dots and
                           // dashes become underscores, so sv_SE.UTF-8 is reported as sv_SE_UTF_8.
                           std::string name = info.param.name[0] ? info.param.name : "empty";
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Each setenv stays in force for the later steps. LANG alone gives German; LC_TIME then overrides
// it. LC_TIME set to C.UTF-8 gives the fallback even while LANG is still German. Finally LC_ALL
// overrides an LC_TIME of de_DE.
TEST_F(ShortDateOfLocale, FollowsTheVariablesAsTheCLibraryDoes) {
  EXPECT_EQ(UserShortDateFormat(), "yyyy-MM-dd") << "no locale chosen";
  ::setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(UserShortDateFormat(), "dd.MM.yyyy");
  ::setenv("LC_TIME", "en_US.UTF-8", 1);
  EXPECT_EQ(UserShortDateFormat(), "MM/dd/yyyy") << "LC_TIME before LANG";
  ::setenv("LC_TIME", "C.UTF-8", 1);
  EXPECT_EQ(UserShortDateFormat(), "yyyy-MM-dd");
  ::setenv("LC_ALL", "sv_SE.UTF-8", 1);
  ::setenv("LC_TIME", "de_DE.UTF-8", 1);
  EXPECT_EQ(UserShortDateFormat(), "yyyy-MM-dd") << "LC_ALL before LC_TIME";
  ::setenv("LC_ALL", "POSIX", 1);
  EXPECT_EQ(UserShortDateFormat(), "yyyy-MM-dd");
}

TEST_F(ShortDateOfLocale, WritesDatesAsTheLocaleDoes) {
  // The same day, 3 January 2031, written in the day, month and year orders of three locales.
  EXPECT_EQ(FormatDate({2031, 1, 3}, ShortDateFormatOf("de_DE")), "03.01.2031");
  EXPECT_EQ(FormatDate({2031, 1, 3}, ShortDateFormatOf("en_US")), "01/03/2031");
  EXPECT_EQ(FormatDate({2031, 1, 3}, ShortDateFormatOf("sv_SE")), "2031-01-03");
}

}  // namespace

}  // namespace orvella

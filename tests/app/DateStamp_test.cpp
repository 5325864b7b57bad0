// The date stamp of the dated program copy and the backup file, under the
// short date formats of the usual locales and of others.
#include "app/DateStamp.h"
#ifndef _WIN32
#include "tests/platform/LocalesTestSupport.h"
#endif

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace orvella {

struct StampCase {
  const char* format;
  const char* stamp;  // for 17 May 2024
};

class DateStampFormats : public ::testing::TestWithParam<StampCase> {};

TEST_P(DateStampFormats, KeepThePlacesThreeFourSixSevenNineAndTen) {
  const std::string text = FormatDate({2024, 5, 17}, GetParam().format);
  EXPECT_EQ(DateStampOf(text), GetParam().stamp) << text;
}

INSTANTIATE_TEST_SUITE_P(Formats, DateStampFormats,
                         ::testing::Values(StampCase{"yyyy-MM-dd", "240517"}, StampCase{"yy-MM-dd", "-0-1"},
                                           StampCase{"dd.MM.yyyy", ".0.224"}, StampCase{"M/d/yy", "1724"},
                                           StampCase{"d/M/yyyy", "/5204"}, StampCase{"dd/MM/yy", "/0/2"},
                                           StampCase{"yyyy.MM.dd.", "240517"}, StampCase{"yyyy/M/d", "245/7"}));

// The stamp of 17 May 2024 and of 3 January 2031 under the short formats of
// the usual locales: six digits from the places 3-4, 6-7 and 9-10 where they
// are digits, else the date's own YYMMDD.
struct LocaleStampCase {
  const char* name;  // the locale's
  const char* may17;
  const char* jan3;
};

void PrintTo(const LocaleStampCase& c, std::ostream* out) { *out << c.name; }

class DateStampOfLocale : public ::testing::TestWithParam<LocaleStampCase> {};

TEST_P(DateStampOfLocale, IsSixDigitsOfTheDate) {
#ifndef _WIN32
  ASSERT_EQ(localestest::UseTestLocales(), "");
#endif
  const std::string format = ShortDateFormatOf(GetParam().name);
  EXPECT_EQ(DateStampFor({2024, 5, 17}, format), GetParam().may17) << format;
  EXPECT_EQ(DateStampFor({2031, 1, 3}, format), GetParam().jan3) << format;
}

INSTANTIATE_TEST_SUITE_P(
    Locales, DateStampOfLocale,
    ::testing::Values(LocaleStampCase{"sv_SE", "240517", "310103"},
                      LocaleStampCase{"C", "240517", "310103"},
                      LocaleStampCase{"en_GB", "240517", "310103"},
                      LocaleStampCase{"en_US", "240517", "310103"},
                      LocaleStampCase{"de_DE", "240517", "310103"},
                      LocaleStampCase{"ja_JP", "240517", "310103"},
                      LocaleStampCase{"fr_FR", "240517", "310103"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the places hold six digits the character rule stands, whatever they
// mean; elsewhere the date's own YYMMDD.
struct FormatStampCase {
  const char* format;
  const char* stamp;  // for 17 May 2024
};

class DateStampOfFormat : public ::testing::TestWithParam<FormatStampCase> {};

TEST_P(DateStampOfFormat, KeepsSixDigitPlacesOnly) {
  EXPECT_EQ(DateStampFor({2024, 5, 17}, GetParam().format), GetParam().stamp);
}

INSTANTIATE_TEST_SUITE_P(Formats, DateStampOfFormat,
                         ::testing::Values(FormatStampCase{"yyyy-MM-dd", "240517"},
                                           FormatStampCase{"yyyy.MM.dd.", "240517"},
                                           FormatStampCase{"yyyy/MM/dd", "240517"},
                                           FormatStampCase{"dd/MM/yyyy", "240517"}, FormatStampCase{"M/d/yy", "240517"},
                                           FormatStampCase{"dd.MM.yy", "240517"}, FormatStampCase{"yyyyMMdd", "240517"},
                                           FormatStampCase{"yyyy/M/d", "240517"}, FormatStampCase{"", "240517"},
                                           FormatStampCase{"ddMMyyyyMMdd", "050205"}));

}  // namespace orvella

// The short date format on both platforms: dates written by the pictures'
// letters, the formats of the C locale and of Swedish, today; and the pure
// rules of the Linux lookup (a C library format read into a picture, a date
// written by a picture with English names).
#include "platform/ShortDate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvella {

namespace {

// Every row writes the same date, so only the picture differs between rows.
struct DateCase {
  const char* format;
  const char* text;  // 3 January 2031
};

void PrintTo(const DateCase& c, std::ostream* out) { *out << c.format; }

class Dates : public ::testing::TestWithParam<DateCase> {};

// FormatDate is given the date as year, month, day, in that order.
TEST_P(Dates, FormatsByTheLettersOfTheShortFormats) {
  EXPECT_EQ(FormatDate({2031, 1, 3}, GetParam().format), GetParam().text);
}

// A single d or M drops the leading zero, yy keeps the last two digits of the year, and text in
// single quotes, such as 'de' or 'y', is written as it stands. Bytes that are no picture letters,
// such as the kanji, pass through.
INSTANTIATE_TEST_SUITE_P(Formats, Dates,
                         ::testing::Values(DateCase{"yyyy-MM-dd", "2031-01-03"}, DateCase{"yyMMdd", "310103"},
                                           DateCase{"d/M/yy", "3/1/31"}, DateCase{"dd.MM.yyyy", "03.01.2031"},
                                           DateCase{"dd 'de' MM yyyy", "03 de 01 2031"},
                                           DateCase{"yyyy'y'MM'M'", "2031y01M"},
                                           DateCase{"yyyy年MM月dd日", "2031年01月03日"}));

// Today can only be checked for plausible ranges, since its value depends on the day the test
// runs; a UserShortDateFormat result is required to be non-empty whatever the environment holds.
TEST(Dates, ShortFormatsOfLocalesAndToday) {
  EXPECT_EQ(ShortDateFormatOf("C"), "yyyy-MM-dd");
  EXPECT_EQ(ShortDateFormatOf("POSIX"), "yyyy-MM-dd");
  EXPECT_EQ(ShortDateFormatOf(""), "yyyy-MM-dd");
  EXPECT_EQ(ShortDateFormatOf("sv_SE"), "yyyy-MM-dd");
  EXPECT_FALSE(UserShortDateFormat().empty());
  const TDate today = Today();
  EXPECT_GE(today.Year, 2024);
  EXPECT_GE(today.Month, 1);
  EXPECT_LE(today.Month, 12);
  EXPECT_GE(today.Day, 1);
  EXPECT_LE(today.Day, 31);
}

// Each row carries its own date, so that weekday and month names can be checked on several days.
struct WriteCase {
  TDate date;
  const char* format;
  const char* text;
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.format; }

class WrittenDates : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WrittenDates, FollowThePicture) { EXPECT_EQ(WriteDate(GetParam().date, GetParam().format), GetParam().text); }

// ddd and dddd give the English weekday worked out from the date, so leap day 2000-02-29 gives
// Tue. ddddd reads as dddd followed by d, which writes Friday3. A single y writes two digits, like
// yy. A doubled quote writes one quote, inside or outside quoted text, and an unclosed quote runs
// to the end. An empty picture gives an empty text, and month 13 makes MMM write nothing.
INSTANTIATE_TEST_SUITE_P(
    Pictures, WrittenDates,
    ::testing::Values(WriteCase{{2031, 1, 3}, "yyyy-MM-dd", "2031-01-03"}, WriteCase{{2031, 1, 3}, "d/M/y", "3/1/31"},
                      WriteCase{{2005, 11, 22}, "yy.M.d", "05.11.22"}, WriteCase{{2031, 1, 3}, "ddd d MMM", "Fri 3 Jan"},
                      WriteCase{{2031, 1, 3}, "dddd d MMMM yyyy", "Friday 3 January 2031"},
                      WriteCase{{2024, 5, 17}, "dddd", "Friday"}, WriteCase{{2000, 2, 29}, "ddd", "Tue"},
                      WriteCase{{1999, 12, 31}, "ddd MMM", "Fri Dec"},
                      WriteCase{{2031, 1, 3}, "ddddd", "Friday3"},
                      WriteCase{{2031, 1, 3}, "'d' dd 'it''s' '' x", "d 03 it's ' x"},
                      WriteCase{{2031, 1, 3}, "dd 'open", "03 open"}, WriteCase{{2031, 1, 3}, "", ""},
                      WriteCase{{2031, 13, 3}, "MMM", ""}));

// picture is empty (std::nullopt) when the locale format cannot be written as a picture.
struct PictureCase {
  const char* localeFormat;  // as a locale's D_FMT gives it
  std::optional<std::string> picture;
};

void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.localeFormat; }

class LocaleDateFormats : public ::testing::TestWithParam<PictureCase> {};

TEST_P(LocaleDateFormats, BecomePictures) {
  EXPECT_EQ(PictureOfLocaleDateFormat(GetParam().localeFormat), GetParam().picture);
}

// Unpadded forms such as %e, %-d and %_d give d. Padding flags and widths, as in %0d, %10d, %Od
// and %Ey, are dropped. %D and %F expand, and %h is the same as %b. Literal letters go into single
// quotes, with a literal quote doubled inside, so it's becomes 'it''s'. %% gives %, and %n and %t
// give newline and tab. Time conversions, %C, a trailing % or flag, and a lone %E give no picture.
INSTANTIATE_TEST_SUITE_P(
    Formats, LocaleDateFormats,
    ::testing::Values(PictureCase{"%Y-%m-%d", "yyyy-MM-dd"},  // sv_SE, hu_HU
                      PictureCase{"%m/%d/%Y", "MM/dd/yyyy"},  // en_US
                      PictureCase{"%d.%m.%Y", "dd.MM.yyyy"},  // de_DE
                      PictureCase{"%d/%m/%y", "dd/MM/yy"},    // en_GB
                      PictureCase{"%Y年%m月%d日", "yyyy年MM月dd日"},  // ja_JP
                      PictureCase{"%e.%m.%Y", "d.MM.yyyy"}, PictureCase{"%-d.%-m.%Y", "d.M.yyyy"},
                      PictureCase{"%_d %_m %0d", "d M dd"}, PictureCase{"%Ey %EY %Od %Om", "yy yyyy dd MM"},
                      PictureCase{"%10d", "dd"}, PictureCase{"%D", "MM/dd/yy"}, PictureCase{"%F", "yyyy-MM-dd"},
                      PictureCase{"%a %A %b %h %B", "ddd dddd MMM MMM MMMM"},
                      PictureCase{"%d de %B de %Y", "dd 'de' MMMM 'de' yyyy"},
                      PictureCase{"%dd%yy", "dd'd'yy'y'"}, PictureCase{"it's %d", "'it''s' dd"},
                      PictureCase{"%d' '%m", "dd'' ''MM"}, PictureCase{"'a' %d", "'''a''' dd"},
                      PictureCase{"100%% %d", "100% dd"}, PictureCase{"%d%n%t", "dd\n\t"}, PictureCase{"", ""},
                      PictureCase{"%H:%M", std::nullopt}, PictureCase{"%d %C", std::nullopt},
                      PictureCase{"%d%", std::nullopt}, PictureCase{"%d%-", std::nullopt},
                      PictureCase{"%E", std::nullopt}));

// A picture made from a C library format writes the format's own text: the
// quoted letters and quotes come back as they were.
TEST(LocaleDateFormats, KeepTheirTextThroughThePicture) {
  // The expected text is built from the format itself by replacing each conversion with its value
  // for 3 January 2031, so any literal letter or quote must survive both the conversion into a
  // picture and the writing.
  for (const char* format : {"%d de %B de %Y", "it's %d", "%Y. %m. %d.", "%dd%yy", "a'b'c %Y 'x'"}) {
    const std::optional<std::string> picture = PictureOfLocaleDateFormat(format);
    ASSERT_TRUE(picture.has_value()) << format;
    std::string expected = format;
    // The search resumes after the inserted text, so a replacement is never scanned again; after
    // %d becomes 03, the search goes on past 03.
    const auto replace = [&expected](const std::string& what, const std::string& with) {
      for (size_t at = expected.find(what); at != std::string::npos; at = expected.find(what, at + with.size()))
        expected.replace(at, what.size(), with);
    };
    replace("%d", "03");
    replace("%m", "01");
    replace("%Y", "2031");
    replace("%y", "31");
    replace("%B", "January");
    EXPECT_EQ(WriteDate({2031, 1, 3}, *picture), expected) << format << " as " << *picture;
  }
}

}  // namespace

}  // namespace orvella

// Dates as the user's locale writes them in short. A format is a picture in
// which the letters d, dd, M, MM, yy and yyyy stand for the day, the month and
// the year (ddd, dddd, MMM and MMMM for the day's and the month's names); text
// between single quotes, and every other character, stands for itself.
//
// One implementation per platform: ShortDatePosix.cpp reads the locale's
// LC_TIME data through the C library, ShortDateWin32.cpp asks the system for
// the user's regional settings. ShortDate.cpp holds the pure rules both share.
//
// Threading: any thread.
#pragma once

#include <optional>
#include <string>

namespace orvella {

struct TDate {
  int Year = 0;
  int Month = 0;
  int Day = 0;
};

// The format of a locale without one of its own (C, POSIX) and of a locale
// that cannot be read.
inline constexpr char kIsoDateFormat[] = "yyyy-MM-dd";

// Today, on this computer's clock, in its time zone.
TDate Today();

// `date` written in `format`.
std::string FormatDate(const TDate& date, const std::string& format);

// The short date format of the locale named `localeName` ("sv_SE",
// "de_DE.UTF-8"), yyyy-MM-dd for C, POSIX and a locale this computer does not
// have.
std::string ShortDateFormatOf(const std::string& localeName);

// The user's short date format: on Linux that of the locale for dates
// (LC_ALL, LC_TIME, LANG, the first one set), yyyy-MM-dd when that is C or
// POSIX or unset; on Windows the user's setting.
std::string UserShortDateFormat();

// The pure rules behind the Linux lookup, on every platform for the tests.

// `date` written in `format` with English names, as FormatDate does on Linux.
std::string WriteDate(const TDate& date, const std::string& format);

// The picture for a C library date format (the locale's D_FMT, "%d.%m.%Y"),
// or nothing when it holds a conversion that is no day, month or year or is
// cut off.
std::optional<std::string> PictureOfLocaleDateFormat(const std::string& localeFormat);

}  // namespace orvella

// Dates as the user's locale writes them in short: the format's letters d,
// dd, M, MM, yy and yyyy stand for the day, the month and the year; other
// characters stand for themselves.
//
// One implementation per toolkit: ShortDateQt.cpp, ShortDateWin32.cpp.
//
// Threading: any thread.
#pragma once

#include <string>

struct TDate {
  int Year = 0;
  int Month = 0;
  int Day = 0;
};

// Today, on this computer's clock, in its time zone.
TDate Today();

// `date` written in `format`.
std::string FormatDate(const TDate& date, const std::string& format);

// The short date format of the locale named `localeName` ("sv_SE",
// "en_US"), with yyyy-MM-dd for the C locale.
std::string ShortDateFormatOf(const std::string& localeName);

// The user's short date format: on Linux that of the locale for dates
// (LC_ALL, LC_TIME, LANG), yyyy-MM-dd when that is C or POSIX or unset; on
// Windows the user's setting.
std::string UserShortDateFormat();

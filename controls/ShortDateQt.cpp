/*
 * Implements the short date functions with Qt. QDate gives today and formats a date with the same
 * letter codes, and QLocale gives a locale's short format. The user's locale is read from the C
 * library's environment variables.
 */
#include "controls/ShortDate.h"

#include <QDate>
#include <QLocale>

#include <cstdlib>

namespace {

const char kIsoFormat[] = "yyyy-MM-dd";

// The locale the user chose for dates, as the C library picks it.
std::string dateLocaleName() {
  // The first non-empty variable wins, so LC_ALL overrides LC_TIME, which overrides LANG.
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return {};
}

}  // namespace

TDate Today() {
  const QDate today = QDate::currentDate();
  return {today.year(), today.month(), today.day()};
}

std::string FormatDate(const TDate& date, const std::string& format) {
  return QDate(date.Year, date.Month, date.Day).toString(QString::fromStdString(format)).toStdString();
}

std::string ShortDateFormatOf(const std::string& localeName) {
  const QLocale locale(QString::fromStdString(localeName));
  // QLocale also gives the C language for a name it does not know, so such a name falls back to
  // yyyy-MM-dd too.
  if (localeName.empty() || localeName == "C" || locale.language() == QLocale::C) return kIsoFormat;
  return locale.dateFormat(QLocale::ShortFormat).toStdString();
}

std::string UserShortDateFormat() {
  const std::string name = dateLocaleName();
  if (name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.")) return kIsoFormat;
  // "sv_SE.UTF-8@euro" names the locale sv_SE.
  return ShortDateFormatOf(name.substr(0, name.find_first_of(".@")));
}

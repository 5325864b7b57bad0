#include "app/DateStamp.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The locale the user chose for dates, as the C library picks it.
QString dateLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return QString::fromLocal8Bit(value);
  }
  return {};
}

}  // namespace

std::string DateStampOf(const QString& dateText) {
  QString stamp;
  for (int place : {3, 6, 9}) stamp += dateText.mid(place - 1, 2);
  return stamp.toStdString();
}

std::string DateStampFor(const QDate& date, const QString& shortFormat) {
  const std::string stamp = DateStampOf(date.toString(shortFormat));
  const bool sixDigits =
      stamp.size() == 6 && std::all_of(stamp.begin(), stamp.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (sixDigits) return stamp;
  return date.toString(QStringLiteral("yyMMdd")).toStdString();
}

std::string TodaysDateStamp() { return DateStampFor(QDate::currentDate(), UserShortDateFormat()); }

QString ShortDateFormat(const QLocale& locale) {
  if (locale.language() == QLocale::C) return QStringLiteral("yyyy-MM-dd");
  return locale.dateFormat(QLocale::ShortFormat);
}

QString UserShortDateFormat() {
  const QString name = dateLocaleName();
  if (name.isEmpty() || name == "C" || name == "POSIX" || name.startsWith("C.")) return QStringLiteral("yyyy-MM-dd");
  return ShortDateFormat(QLocale(name.section('.', 0, 0).section('@', 0, 0)));
}

QString ShortDateText(const QDate& date) { return date.toString(UserShortDateFormat()); }

#include "platform/ShortDate.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <ctime>

namespace orvella {

namespace {

// The locale the user chose for dates, as the C library picks it.
std::string dateLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return {};
}

bool isCLocale(const std::string& name) {
  return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.");
}

// The locale's date data, or none when this computer does not have it. A
// name without a character set ("sv_SE") names the UTF-8 form too, as the
// locales are commonly made only in that one.
locale_t openDateLocale(const std::string& name) {
  locale_t locale = newlocale(LC_TIME_MASK, name.c_str(), locale_t(0));
  if (!locale && name.find_first_of(".@") == std::string::npos)
    locale = newlocale(LC_TIME_MASK, (name + ".UTF-8").c_str(), locale_t(0));
  return locale;
}

}  // namespace

TDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string FormatDate(const TDate& date, const std::string& format) { return WriteDate(date, format); }

std::string ShortDateFormatOf(const std::string& localeName) {
  if (isCLocale(localeName)) return kIsoDateFormat;
  const locale_t locale = openDateLocale(localeName);
  if (!locale) return kIsoDateFormat;
  const std::string localeFormat = nl_langinfo_l(D_FMT, locale);
  freelocale(locale);
  return PictureOfLocaleDateFormat(localeFormat).value_or(kIsoDateFormat);
}

std::string UserShortDateFormat() { return ShortDateFormatOf(dateLocaleName()); }

}  // namespace orvella

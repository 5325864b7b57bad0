/*
 * Implements the short date functions with the Win32 locale API and converts between UTF-8 and
 * wide text. A failed format lookup gives yyyy-MM-dd, and a failed formatting gives an empty
 * string.
 */
#include "controls/ShortDate.h"

#include "controls/Win32Support.h"

namespace {

const char kIsoFormat[] = "yyyy-MM-dd";

std::string shortFormatOf(const wchar_t* locale) {
  wchar_t format[100] = {};
  if (GetLocaleInfoEx(locale, LOCALE_SSHORTDATE, format, 100) <= 0) return kIsoFormat;
  return Utf8Text(format);
}

}  // namespace

TDate Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay};
}

std::string FormatDate(const TDate& date, const std::string& format) {
  SYSTEMTIME day{};
  day.wYear = WORD(date.Year);
  day.wMonth = WORD(date.Month);
  day.wDay = WORD(date.Day);
  const std::wstring picture = WideText(format);
  wchar_t text[200] = {};
  // The Win32 picture letters d, dd, M, MM, yy and yyyy mean what the header's letters mean, so
  // the format passes through unchanged.
  if (GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &day, picture.empty() ? L"" : picture.c_str(), text, 200,
                      nullptr) <= 0)
    return {};
  return Utf8Text(text);
}

std::string ShortDateFormatOf(const std::string& localeName) {
  if (localeName.empty() || localeName == "C" || localeName == "POSIX") return kIsoFormat;
  std::wstring name = WideText(localeName);
  // Windows writes locale names with a hyphen, so sv_SE becomes sv-SE.
  for (wchar_t& c : name)
    if (c == L'_') c = L'-';
  return shortFormatOf(name.c_str());
}

std::string UserShortDateFormat() { return shortFormatOf(LOCALE_NAME_USER_DEFAULT); }

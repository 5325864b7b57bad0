/*
 * Windows form of the short date rules: today comes from the local clock, dates are written by
 * GetDateFormatEx under the user's default locale, and pictures come from GetLocaleInfoEx, falling
 * back to yyyy-MM-dd when that lookup fails. Text crosses the API as UTF-16 through the CodePages
 * helpers.
 */
#include "platform/ShortDate.h"

#include <windows.h>

#include "platform/CodePages.h"

namespace orvella {

namespace {

std::wstring wide(const std::string& text) {
  const std::u16string utf16 = Utf8ToUtf16(text);
  return std::wstring(utf16.begin(), utf16.end());
}

std::string utf8(const wchar_t* text) { return Utf16ToUtf8(std::u16string(text, text + wcslen(text))); }

std::string shortFormatOf(const wchar_t* locale) {
  wchar_t format[100] = {};
  if (GetLocaleInfoEx(locale, LOCALE_SSHORTDATE, format, 100) <= 0) return kIsoDateFormat;
  return utf8(format);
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
  const std::wstring picture = wide(format);
  wchar_t text[200] = {};
  // Any failure of the call, such as a written date longer than the buffer, yields an empty
  // string.
  if (GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &day, picture.c_str(), text, 200, nullptr) <= 0) return {};
  return utf8(text);
}

std::string ShortDateFormatOf(const std::string& localeName) {
  if (localeName.empty() || localeName == "C" || localeName == "POSIX") return kIsoDateFormat;
  // Locale names use "_" where Windows expects "-", so "sv_SE" becomes "sv-SE".
  std::wstring name = wide(localeName);
  for (wchar_t& c : name)
    if (c == L'_') c = L'-';
  return shortFormatOf(name.c_str());
}

std::string UserShortDateFormat() { return shortFormatOf(LOCALE_NAME_USER_DEFAULT); }

}  // namespace orvella

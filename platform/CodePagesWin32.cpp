#include "platform/CodePages.h"

#include "platform/CodePageTables.h"

#include <windows.h>

namespace orvella {

// The conversion carries a name the system defines as a macro.
#undef AnsiToOem

namespace {

// The code pages of a Swedish Windows, named rather than taken from the
// machine's settings: archive names must not depend on where they are made.
constexpr UINT kAnsiCodePage = 1252;
constexpr UINT kOemCodePage = 850;

std::u16string toUtf16(UINT codePage, const std::string& bytes) {
  if (bytes.empty()) return {};
  const int length = MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()), nullptr, 0);
  std::u16string out(size_t(length), u'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()), reinterpret_cast<wchar_t*>(out.data()), length);
  return out;
}

// The code page's bytes; `exact` refuses the system's nearest look-alikes.
std::optional<std::string> fromUtf16(UINT codePage, const std::u16string& text, bool exact) {
  if (text.empty()) return std::string();
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.data());
  const DWORD flags = exact ? WC_NO_BEST_FIT_CHARS : 0;
  BOOL usedDefault = FALSE;
  const int length = WideCharToMultiByte(codePage, flags, wide, int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(length), '\0');
  WideCharToMultiByte(codePage, flags, wide, int(text.size()), out.data(), length, "?", exact ? &usedDefault : nullptr);
  if (usedDefault) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> Utf16ToAnsi(const std::u16string& text) { return fromUtf16(kAnsiCodePage, text, true); }

std::u16string AnsiToUtf16(const std::string& ansi) { return toUtf16(kAnsiCodePage, ansi); }

std::string AnsiToOem(const std::string& ansi) {
  // One byte for each byte: a character code page 850 lacks takes our
  // ASCII look-alike, the same on every platform.
  std::string out(ansi.size(), '?');
  for (size_t i = 0; i < ansi.size(); ++i) {
    const std::u16string character = AnsiToUtf16(ansi.substr(i, 1));
    const std::optional<std::string> oem = fromUtf16(kOemCodePage, character, true);
    if (oem && oem->size() == 1) out[i] = (*oem)[0];
    else if (character.size() == 1) out[i] = AsciiLookAlike(character[0]);
  }
  return out;
}

std::u16string OemToUtf16(const std::string& oem) { return toUtf16(kOemCodePage, oem); }

}  // namespace orvella

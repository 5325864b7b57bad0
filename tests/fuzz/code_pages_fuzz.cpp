// Fuzz target: every conversion of platform/CodePages on arbitrary bytes, read
// as UTF-8, as UTF-16 (little-endian pairs), as Windows-1252 and as code page
// 850. Names reach these conversions from the file system and from archives,
// so any byte string is possible. Beyond "no crash", the conversions must
// agree with each other: a round trip keeps what it can represent, and the
// whole text converts as its characters do one by one.
#include "platform/CodePages.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace orvella {

namespace {

void check(bool condition, const char* property) {
  if (condition) return;
  std::fprintf(stderr, "code page property broken: %s\n", property);
  std::abort();
}

bool isSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Well-formed UTF-16: every surrogate is part of a high-low pair.
bool wellFormed(const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (isSurrogate(text[i])) {
      return false;
    }
  }
  return true;
}

void utf8Properties(const std::string& bytes) {
  const std::u16string wide = Utf8ToUtf16(bytes);
  check(wide.size() <= bytes.size(), "UTF-8 to UTF-16 never yields more units than bytes");
  check(wellFormed(wide), "UTF-8 to UTF-16 yields well-formed UTF-16");
  const std::string back = Utf16ToUtf8(wide);
  if (wide.find(u'\xFFFD') == std::u16string::npos) {
    check(back == bytes, "UTF-8 without a replacement round-trips exactly");
  }
  check(Utf8ToUtf16(back) == wide, "UTF-8 from UTF-16 reads back to the same UTF-16");
}

void utf16Properties(const std::u16string& wide) {
  const std::string narrow = Utf16ToUtf8(wide);
  const std::u16string back = Utf8ToUtf16(narrow);
  check(back.size() == wide.size(), "UTF-16 to UTF-8 and back keeps the length");
  for (size_t i = 0; i < wide.size(); ++i) {
    // A lone surrogate becomes U+FFFD, everything else comes back unchanged.
    check(back[i] == wide[i] || (isSurrogate(wide[i]) && back[i] == u'\xFFFD'),
          "UTF-16 to UTF-8 and back changes only lone surrogates");
  }
  if (wellFormed(wide)) check(back == wide, "well-formed UTF-16 round-trips through UTF-8");

  const std::optional<std::string> ansi = Utf16ToAnsi(wide);
  bool everyCharacterHasAByte = true;
  for (char16_t c : wide) everyCharacterHasAByte = everyCharacterHasAByte && Utf16ToAnsi(std::u16string(1, c));
  check(ansi.has_value() == everyCharacterHasAByte,
        "a text has an ANSI form exactly when each of its characters has one");
  if (ansi) {
    check(ansi->size() == wide.size(), "the ANSI form has one byte per character");
    check(AnsiToUtf16(*ansi) == wide, "the ANSI form reads back to the same text");
  }
}

void ansiProperties(const std::string& bytes) {
  const std::u16string wide = AnsiToUtf16(bytes);
  check(wide.size() == bytes.size(), "ANSI to UTF-16 gives one character per byte");
  check(Utf16ToAnsi(wide) == bytes, "every ANSI byte string round-trips through UTF-16");

  const std::string oem = AnsiToOem(bytes);
  check(oem.size() == bytes.size(), "ANSI to OEM keeps the length");
  const std::u16string oemWide = OemToUtf16(oem);
  check(oemWide.size() == oem.size(), "OEM to UTF-16 gives one character per byte");
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char in = static_cast<unsigned char>(bytes[i]);
    const unsigned char out = static_cast<unsigned char>(oem[i]);
    check(out == static_cast<unsigned char>(AnsiToOem(std::string(1, bytes[i]))[0]),
          "ANSI to OEM converts byte by byte");
    if (in < 0x80) check(out == in, "ANSI to OEM keeps ASCII");
    // The OEM byte either stands for the same character or is a plain ASCII
    // stand-in for one that code page 850 lacks.
    check(oemWide[i] == wide[i] || (in >= 0x80 && out < 0x80), "ANSI to OEM keeps the character or gives ASCII");
  }
}

}  // namespace

}  // namespace orvella

using namespace orvella;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  utf8Properties(bytes);
  ansiProperties(bytes);
  std::u16string wide;
  for (size_t i = 0; i + 1 < size; i += 2) wide += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  utf16Properties(wide);
  // A name typed on the system (UTF-8) on its way into an archive.
  utf16Properties(Utf8ToUtf16(bytes));
  return 0;
}

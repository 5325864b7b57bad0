/*
 * Converts text between UTF-8, UTF-16, Windows-1252 and code page 850 using only the tables and
 * arithmetic below, so results never depend on the locale. kAnsiHigh and kOemHigh give the UTF-16
 * value of each high byte; ansiChar reads the first, and makeAnsiToOem joins both into one
 * byte-to-byte table at compile time by searching code page 850 for each Windows-1252 character.
 * The UTF converters decode one code point at a time and hand it to appendUtf8 or appendUtf16.
 * AsciiLookAlike supplies the byte wherever the joined table has none.
 */
#include "platform/CodePages.h"
#include "platform/CodePageTables.h"

#include <array>
#include <cstdint>

namespace orvella {

namespace {

// Stands for any malformed UTF-8 sequence or lone surrogate, so neither UTF conversion can fail.
constexpr char16_t kReplacement = 0xFFFD;

// Windows-1252 0x80-0x9F; the rest of the upper half is Latin-1. The undefined
// bytes map to the control character of the same value, as Windows does.
constexpr char16_t kAnsiHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Code page 850, bytes 0x80-0xFF.
constexpr char16_t kOemHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// Bytes below 0x80 and from 0xA0 up keep their value as the character; only 0x80-0x9F go through
// kAnsiHigh, at index byte - 0x80.
char16_t ansiChar(unsigned char byte) {
  if (byte < 0x80 || byte >= 0xA0) return byte;
  return kAnsiHigh[byte - 0x80];
}

}  // namespace

// Only the characters in the switch have a look-alike; for example 0x2018 and 0x2019 both give an
// apostrophe, and anything unlisted gives '?'.
char AsciiLookAlike(char16_t c) {
  switch (c) {
    case 0x201A: return ',';
    case 0x201E: case 0x201C: case 0x201D: return '"';
    case 0x2018: case 0x2019: return '\'';
    case 0x2026: case 0x2022: return '.';
    case 0x2020: case 0x2021: return '+';
    case 0x02C6: return '^';
    case 0x2030: return '%';
    case 0x0160: return 'S';
    case 0x0161: return 's';
    case 0x2039: return '<';
    case 0x203A: return '>';
    case 0x0152: return 'O';
    case 0x0153: return 'o';
    case 0x017D: return 'Z';
    case 0x017E: return 'z';
    case 0x0178: return 'Y';
    case 0x2013: case 0x2014: return '-';
    case 0x02DC: return '~';
    case 0x2122: return 'T';
    default: return '?';
  }
}

namespace {

// Byte of code page 850 for each Windows-1252 byte, built once at compile time.
constexpr std::array<unsigned char, 256> makeAnsiToOem() {
  // Zero-initialised, which a constexpr function needs, and which makes 0 the mark for "no code
  // page 850 byte".
  std::array<unsigned char, 256> table{};
  for (int b = 0; b < 256; ++b) {
    // Repeats ansiChar's mapping inline because ansiChar is not constexpr and cannot run here.
    char16_t c = (b < 0x80 || b >= 0xA0) ? char16_t(b) : kAnsiHigh[b - 0x80];
    // ASCII maps to itself, so only byte 0 ends up as 0 legitimately; every other 0 left in the
    // table means "missing".
    if (c < 0x80) {
      table[b] = static_cast<unsigned char>(c);
      continue;
    }
    table[b] = 0;  // filled below
    // Entry o of kOemHigh is byte 0x80 + o; the first match wins, and a character not found leaves
    // the 0 set above.
    for (int o = 0; o < 128; ++o) {
      if (kOemHigh[o] == c) {
        table[b] = static_cast<unsigned char>(0x80 + o);
        break;
      }
    }
  }
  return table;
}
// Being a constexpr variable, the whole search runs at compile time, not on each call.
constexpr std::array<unsigned char, 256> kAnsiToOem = makeAnsiToOem();

// Callers pass only code points up to 0x10FFFF that are not surrogates. For example 0xE9 takes the
// two-byte branch: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// For example 0x1F600 minus 0x10000 is 0xF600; 0xF600 >> 10 = 0x3D gives 0xD83D, and 0xF600 &
// 0x3FF = 0x200 gives 0xDE00.
void appendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out += lead;
      ++i;
      continue;
    }
    // A lead byte matching none of the patterns (a stray continuation byte, or 0xF8 and up) leaves
    // length 0, which makes the sequence invalid below.
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) { length = 2; cp = lead & 0x1F; minimum = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; cp = lead & 0x0F; minimum = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; cp = lead & 0x07; minimum = 0x10000; }
    int taken = 1;
    bool valid = length > 0;
    while (valid && taken < length) {
      // A sequence cut short by the end of the text is invalid; the bytes read so far are skipped
      // as one replacement.
      if (i + taken >= n) { valid = false; break; }
      const unsigned char next = static_cast<unsigned char>(text[i + taken]);
      if ((next & 0xC0) != 0x80) { valid = false; break; }
      cp = (cp << 6) | (next & 0x3F);
      ++taken;
    }
    // Rejects overlong forms (C0 80 decodes to 0, below the minimum 0x80), values past 0x10FFFF
    // and encoded surrogates; such a sequence yields one U+FFFD for all the bytes it took.
    if (valid && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
    if (valid) {
      appendUtf16(out, cp);
      i += length;
    } else {
      out += kReplacement;
      i += taken;  // skip the lead and the continuation bytes already looked at
    }
  }
  return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Only a high surrogate directly followed by a low one forms a pair: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    appendUtf8(out, c);
  }
  return out;
}

std::optional<std::string> TableUtf16ToAnsi(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    // U+00A0-U+00FF share their byte value with Windows-1252; U+0080-U+009F pass only where
    // kAnsiHigh holds them.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    int found = -1;
    for (int k = 0; k < 32; ++k) {
      if (kAnsiHigh[k] == c) { found = k; break; }
    }
    // One character with no byte makes the whole text fail, not only that character.
    if (found < 0) return std::nullopt;
    out += static_cast<char>(0x80 + found);
  }
  return out;
}

std::u16string TableAnsiToUtf16(const std::string& ansi) {
  std::u16string out;
  out.reserve(ansi.size());
  for (char b : ansi) out += ansiChar(static_cast<unsigned char>(b));
  return out;
}

std::string TableAnsiToOem(const std::string& ansi) {
  // Works on a copy in place, so the output has exactly as many bytes as the input.
  std::string out(ansi);
  for (char& b : out) {
    const unsigned char byte = static_cast<unsigned char>(b);
    unsigned char oem = kAnsiToOem[byte];
    // A 0 in the table for a non-zero byte means code page 850 has no such character; byte 0
    // itself legitimately maps to 0.
    if (oem == 0 && byte != 0) oem = static_cast<unsigned char>(AsciiLookAlike(ansiChar(byte)));
    b = static_cast<char>(oem);
  }
  return out;
}

std::u16string TableOemToUtf16(const std::string& oem) {
  std::u16string out;
  out.reserve(oem.size());
  for (char b : oem) {
    const unsigned char byte = static_cast<unsigned char>(b);
    // Every byte has a character: ASCII as is, the upper half straight from kOemHigh.
    out += byte < 0x80 ? char16_t(byte) : kOemHigh[byte - 0x80];
  }
  return out;
}

}  // namespace orvella

/*
 * Reads and writes the registry editor's export text. ParseRegistryText hands the whole text to
 * parseKeys, which splits it into lines, skips blank and ';' lines, takes an optional header, then
 * gathers key sections and their values. Any fault throws Malformed from wherever it is found;
 * ParseRegistryText turns it into an error line and message with no keys. FormatRegistryText
 * writes the REGEDIT4 header and each key, with formatValue choosing the quoted, dword or hex form
 * of each value. Both directions share one quoting rule: only backslash and quote are escaped.
 */
#include "platform/RegistryText.h"

#include <cstdint>
#include <cstdio>

#include "platform/Text.h"

namespace orvella {

namespace {

const char kAnsiHeader[] = "REGEDIT4";
const char kUnicodeHeader[] = "Windows Registry Editor Version 5.00";

// Thrown at any depth of parseKeys and caught only by ParseRegistryText, so parsing stops at the
// first fault; Line is 1-based.
struct Malformed {
  size_t Line;
  std::string What;
};

[[noreturn]] void malformed(size_t line, const std::string& what) { throw Malformed{line, what}; }

// Escapes exactly what readQuoted unescapes, so a"b is written "a\"b" and reads back unchanged.
std::string quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + '"';
}

// Either case is accepted; -1 for any other character, which every caller treats as a fault.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// An odd byte count sets ok to false and skips the loop, giving empty text. A unit without a
// following low surrogate is encoded on its own as three bytes.
std::string utf16leToUtf8(const std::string& bytes, bool& ok) {
  ok = bytes.size() % 2 == 0;
  std::string out;
  for (size_t i = 0; ok && i + 1 < bytes.size(); i += 2) {
    std::uint32_t unit = std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8);
    std::uint32_t cp = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      std::uint32_t low = std::uint8_t(bytes[i + 2]) | (std::uint8_t(bytes[i + 3]) << 8);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // For example, D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
        // written as four UTF-8 bytes.
        cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Reads a quoted text starting at text[pos] == '"'; leaves pos after the
// closing quote. Only \\ and \" are escapes, as the export syntax has it.
bool readQuoted(const std::string& text, size_t& pos, std::string& out) {
  out.clear();
  for (++pos; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c == '\\') {
      if (pos + 1 >= text.size() || (text[pos + 1] != '\\' && text[pos + 1] != '"')) return false;
      c = text[++pos];
    }
    out += c;
  }
  return false;
}

bool onlyBlanks(const std::string& text, size_t from) {
  for (size_t i = from; i < text.size(); ++i)
    if (text[i] != ' ' && text[i] != '\t') return false;
  return true;
}

std::vector<TRegistryTextKey> parseKeys(const std::string& content) {
  std::vector<std::string> lines;
  // A leading UTF-8 byte order mark is skipped.
  size_t start = content.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // With <= a text ending in '\n' yields a final empty line, and an empty text yields one, so line
  // numbers count from 1 over every '\n'.
  while (start <= content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    // Drops the '\r' of CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }

  std::vector<TRegistryTextKey> keys;
  bool unicodeHex = false;
  bool seenContent = false;
  size_t current = 0;  // index + 1 of the key values go to; 0: none yet
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t lineNo = i + 1;
    std::string line = lines[i];
    size_t first = line.find_first_not_of(" \t");
    // Blank and comment lines do not count as first content, so comments may come before the
    // header.
    if (first == std::string::npos || line[first] == ';') continue;
    line = line.substr(first);

    // Only the first content line may be a header; anything else there is read as ordinary
    // content, leaving hex(2) and hex(7) data undecoded.
    if (!seenContent) {
      seenContent = true;
      if (line == kAnsiHeader || line == kUnicodeHeader) {
        unicodeHex = line == kUnicodeHeader;
        continue;
      }
    }

    if (line[0] == '[') {
      // rfind keeps a ']' inside the name: "[A]B]" gives the path "A]B".
      size_t close = line.rfind(']');
      if (close == std::string::npos || !onlyBlanks(line, close + 1)) malformed(lineNo, "a key line must end in ']'");
      std::string path = line.substr(1, close - 1);
      if (path.empty() || path[0] == '-') malformed(lineNo, "not a key name");
      current = 0;
      // A repeated section reopens the earlier key, matched with SameText, so keys stay in order
      // of first appearance and values collect under one key.
      for (size_t k = 0; k < keys.size() && !current; ++k)
        if (SameText(keys[k].Path, path)) current = k + 1;
      if (!current) {
        keys.push_back({path, {}});
        current = keys.size();
      }
      continue;
    }

    if (line[0] != '"' && line[0] != '@') malformed(lineNo, "expected a key in [ ] or a value");
    if (!current) malformed(lineNo, "a value before the first key");

    std::string name;
    size_t pos = 0;
    // '@' stands for the default value, kept with an empty name; FormatRegistryText writes an
    // empty name back as '@'.
    if (line[0] == '@') {
      pos = 1;
    } else if (!readQuoted(line, pos, name)) {
      malformed(lineNo, "unterminated value name");
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '=') malformed(lineNo, "expected '=' after the value name");
    ++pos;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    std::string data = line.substr(pos);

    TRegValue value;
    if (!data.empty() && data[0] == '"') {
      size_t p = 0;
      std::string text;
      // Text after the closing quote is rejected. The stored data gains a terminating zero, so
      // "abc" becomes four bytes, which formatValue strips again.
      if (!readQuoted(data, p, text) || !onlyBlanks(data, p)) malformed(lineNo, "bad string value");
      value.Type = TRegistryValueKind::String;
      value.Data = text + '\0';
    } else if (data.rfind("dword:", 0) == 0) {
      std::string digits = data.substr(6);
      while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.pop_back();
      // At most eight digits, so the number fits 32 bits without overflow.
      if (digits.empty() || digits.size() > 8) malformed(lineNo, "bad dword value");
      std::uint32_t number = 0;
      for (char c : digits) {
        int d = hexDigit(c);
        if (d < 0) malformed(lineNo, "bad dword value");
        number = number * 16 + std::uint32_t(d);
      }
      value.Type = TRegistryValueKind::DWord;
      // Stored little-endian: dword:0000002a gives the bytes 2a 00 00 00.
      for (int b = 0; b < 4; ++b) value.Data += char((number >> (8 * b)) & 0xFF);
    } else if (data.rfind("hex", 0) == 0) {
      size_t p = 3;
      value.Type = TRegistryValueKind::Binary;
      if (p < data.size() && data[p] == '(') {
        size_t close = data.find(')', p);
        // Rejects a missing ')', empty parentheses and more than eight digits; "hex(2):" gives the
        // kind 2.
        if (close == std::string::npos || close == p + 1 || close > p + 9) malformed(lineNo, "bad hex type");
        std::uint32_t type = 0;
        for (size_t k = p + 1; k < close; ++k) {
          int d = hexDigit(data[k]);
          if (d < 0) malformed(lineNo, "bad hex type");
          type = type * 16 + std::uint32_t(d);
        }
        value.Type = static_cast<TRegistryValueKind>(type);
        p = close + 1;
      }
      if (p >= data.size() || data[p] != ':') malformed(lineNo, "expected ':' after hex");
      std::string bytes = data.substr(p + 1);
      // A list ending in "\" goes on in the next line.
      size_t lastLine = i;
      auto trimRight = [](std::string& s) {
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
      };
      trimRight(bytes);
      // Each trailing backslash appends the next raw line; faults in that data still report the
      // first line's number.
      while (!bytes.empty() && bytes.back() == '\\') {
        bytes.pop_back();
        if (++lastLine >= lines.size()) malformed(lineNo, "hex data continued past the end");
        std::string next = lines[lastLine];
        trimRight(next);
        bytes += next;
      }
      std::string cell;
      // Each comma-separated cell must be exactly two hex digits once blanks are trimmed, so
      // "01,,02" or "1" fails.
      auto addCell = [&](size_t at) {
        size_t b = cell.find_first_not_of(" \t");
        size_t e = cell.find_last_not_of(" \t");
        std::string digits = b == std::string::npos ? "" : cell.substr(b, e - b + 1);
        if (digits.size() != 2 || hexDigit(digits[0]) < 0 || hexDigit(digits[1]) < 0)
          malformed(at, "bad hex byte");
        value.Data += char(hexDigit(digits[0]) * 16 + hexDigit(digits[1]));
        cell.clear();
      };
      // An empty or all-blank list gives empty data; a trailing comma leaves an empty last cell,
      // which fails.
      if (bytes.find_first_not_of(" \t") != std::string::npos) {
        for (char c : bytes) {
          if (c == ',') addCell(lineNo);
          else cell += c;
        }
        addCell(lineNo);
      }
      // Only under the Unicode header and only for ExpandString and MultiString data are the bytes
      // decoded from UTF-16LE into the program's text.
      if (unicodeHex &&
          (value.Type == TRegistryValueKind::ExpandString || value.Type == TRegistryValueKind::MultiString)) {
        bool ok = false;
        value.Data = utf16leToUtf8(value.Data, ok);
        if (!ok) malformed(lineNo, "odd number of bytes in a UTF-16 text");
      }
      // Moves past the continuation lines so the outer loop does not read them as values.
      i = lastLine;
    } else {
      malformed(lineNo, "unknown kind of value");
    }

    bool replaced = false;
    auto& values = keys[current - 1].Values;
    // A later line for the same name overwrites the value in place, keeping its first position.
    for (auto& [existingName, existing] : values)
      if (SameText(existingName, name)) {
        existing = value;
        replaced = true;
      }
    if (!replaced) values.emplace_back(name, value);
  }
  return keys;
}

// Two lowercase digits per byte, comma separated, all on one line: "\x01\xAB" gives "01,ab".
std::string hexList(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ',';
    out += digits[std::uint8_t(bytes[i]) >> 4];
    out += digits[std::uint8_t(bytes[i]) & 0xF];
  }
  return out;
}

std::string formatValue(const TRegValue& value) {
  const std::string& d = value.Data;
  // The quoted form only when the single zero is the last byte and there is no line break, which
  // would split the value line on reading; other strings fall to the hex(N) form with their raw
  // bytes.
  if (value.Type == TRegistryValueKind::String && !d.empty() && d.find('\0') == d.size() - 1 &&
      d.find_first_of("\r\n") == std::string::npos)
    return quote(d.substr(0, d.size() - 1));
  if (value.Type == TRegistryValueKind::DWord && d.size() == 4) {
    std::uint32_t number = 0;
    // Rebuilds the little-endian number; "%08x" stays within the eight digits the reader accepts.
    // Data of another size falls to hex(N).
    for (int b = 3; b >= 0; --b) number = (number << 8) | std::uint8_t(d[b]);
    char text[16];
    std::snprintf(text, sizeof text, "dword:%08x", number);
    return text;
  }
  // Plain "hex:" parses back as Binary.
  if (value.Type == TRegistryValueKind::Binary) return "hex:" + hexList(d);
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(value.Type));
  return prefix + hexList(d);
}

}  // namespace

TRegistryText ParseRegistryText(const std::string& text) {
  TRegistryText result;
  try {
    // On a fault the assignment never happens, so Keys stays empty.
    result.Keys = parseKeys(text);
  } catch (const Malformed& fault) {
    result.ErrorLine = fault.Line;
    result.Error = fault.What;
  }
  return result;
}

std::string FormatRegistryText(const std::vector<TRegistryTextKey>& keys) {
  // Always the REGEDIT4 header, so hex data is read back byte for byte without UTF-16 decoding.
  std::string out = std::string(kAnsiHeader) + "\n\n";
  for (const auto& key : keys) {
    out += "[" + key.Path + "]\n";
    for (const auto& [name, value] : key.Values) out += (name.empty() ? "@" : quote(name)) + "=" + formatValue(value) + "\n";
    out += "\n";
  }
  return out;
}

}  // namespace orvella

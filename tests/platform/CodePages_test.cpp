// The code-page tables against Python's codecs (an independent source), and
// the UTF-8 / UTF-16 conversions on well-formed and malformed input.
#include "platform/CodePages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

// Unicode value of each byte as Python decodes it; undefined bytes give -1.
std::array<int, 256> pythonTable(const std::string& codec) {
  const std::string command = "/usr/bin/python3 -c \"import sys\n"
                              "for b in range(256):\n"
                              "  try: print(ord(bytes([b]).decode('" + codec + "')))\n"
                              "  except UnicodeDecodeError: print(-1)\"";
  std::array<int, 256> table{};
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  for (int& value : table) {
    if (std::fscanf(pipe, "%d", &value) != 1) ADD_FAILURE() << "python gave too few values for " << codec;
  }
  pclose(pipe);
  return table;
}

TEST(CodePages, WindowsAnsiMatchesPython) {
  const auto expected = pythonTable("cp1252");
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    // Windows reads its five undefined bytes as the control character of that value.
    const char16_t want = expected[b] < 0 ? char16_t(b) : char16_t(expected[b]);
    ASSERT_EQ(AnsiToUtf16(byte), std::u16string(1, want)) << "byte " << b;
    ASSERT_EQ(Utf16ToAnsi(std::u16string(1, want)), byte) << "byte " << b;
  }
}

TEST(CodePages, OemMatchesPythonAndKeepsEveryAnsiLetterItHas) {
  const auto oem = pythonTable("cp850");
  const auto ansi = pythonTable("cp1252");
  for (int b = 0; b < 256; ++b) {
    ASSERT_EQ(OemToUtf16(std::string(1, static_cast<char>(b))), std::u16string(1, char16_t(oem[b]))) << b;
  }
  for (int b = 1; b < 256; ++b) {
    const std::string converted = AnsiToOem(std::string(1, static_cast<char>(b)));
    ASSERT_EQ(converted.size(), 1u);
    bool inOem = false;
    for (int o = 0; o < 256; ++o) inOem = inOem || (ansi[b] >= 0 && oem[o] == ansi[b]);
    if (inOem) {
      EXPECT_EQ(OemToUtf16(converted), std::u16string(1, char16_t(ansi[b]))) << "byte " << b;
    } else {
      EXPECT_LT(static_cast<unsigned char>(converted[0]), 0x80) << "byte " << b << " needs an ASCII stand-in";
    }
  }
}

TEST(CodePages, SwedishLettersInOem) {
  EXPECT_EQ(AnsiToOem("\xE5\xE4\xF6\xC5\xC4\xD6"), "\x86\x84\x94\x8F\x8E\x99");
  EXPECT_EQ(AnsiToOem("a\x93q\x94"), "a\"q\"");  // curly quotes become straight ones
  EXPECT_EQ(AnsiToOem(std::string("x\0y", 3)), std::string("x\0y", 3));
}

TEST(CodePages, TextOutsideWindowsAnsiHasNoAnsiForm) {
  EXPECT_FALSE(Utf16ToAnsi(u"a\u0101b").has_value());     // a-macron
  EXPECT_FALSE(Utf16ToAnsi(u"\u4E2D").has_value());
  EXPECT_EQ(Utf16ToAnsi(u"\u20AC5"), std::string("\x80" "5"));  // the euro sign has 0x80
}

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
  bool roundTrips;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8Conversion : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Conversion, Converts) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
  if (c.roundTrips) {
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Conversion,
    ::testing::Values(Utf8Case{"ascii", "Orvella_240517.gbk", u"Orvella_240517.gbk", true},
                      Utf8Case{"swedish", "\xC3\xA5\xC3\xA4\xC3\xB6", u"\u00E5\u00E4\u00F6", true},
                      Utf8Case{"threeBytes", "\xE2\x82\xAC", u"\u20AC", true},
                      Utf8Case{"surrogatePair", "\xF0\x9F\x98\x80", u"\U0001F600", true},
                      Utf8Case{"strayContinuation", "a\x80z", u"a\uFFFDz", false},
                      Utf8Case{"truncatedSequence", "a\xE2\x82", u"a\uFFFD", false},
                      Utf8Case{"overlong", "\xC0\xAF", u"\uFFFD", false},
                      Utf8Case{"encodedSurrogate", "\xED\xA0\x80!", u"\uFFFD!", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodePages, LoneSurrogateBecomesReplacementCharacter) {
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

}  // namespace

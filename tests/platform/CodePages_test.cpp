// The code-page conversions on every platform: Swedish letters, text without
// an ANSI form, and UTF-8 / UTF-16 on well-formed and malformed input.
#include "platform/CodePages.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace orvella {

namespace {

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

}  // namespace orvella

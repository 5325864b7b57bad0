// The system's code-page conversions held against our own tables, which the
// Linux build checks against Python's codecs: every byte both ways.
#include "platform/CodePageTables.h"
#include "platform/CodePages.h"

#include <gtest/gtest.h>

#include <string>

namespace orvella {

namespace {

TEST(SystemCodePages, AnsiAgreesWithTheTablesOnEveryByte) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::u16string character = TableAnsiToUtf16(byte);
    ASSERT_EQ(AnsiToUtf16(byte), character) << "byte " << b;
    ASSERT_EQ(Utf16ToAnsi(character), TableUtf16ToAnsi(character)) << "byte " << b;
  }
}

TEST(SystemCodePages, OemAgreesWithTheTablesOnEveryByte) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    ASSERT_EQ(OemToUtf16(byte), TableOemToUtf16(byte)) << "byte " << b;
    EXPECT_EQ(AnsiToOem(byte), TableAnsiToOem(byte)) << "byte " << b;
  }
}

TEST(SystemCodePages, TextOutsideTheCodePageHasNoAnsiFormAndNoBestFit) {
  // The system would offer "a" for a-macron; an archive name must not change.
  EXPECT_EQ(Utf16ToAnsi(u"a\u0101b"), std::nullopt);
  EXPECT_EQ(TableUtf16ToAnsi(u"a\u0101b"), std::nullopt);
  EXPECT_EQ(Utf16ToAnsi(u"?"), std::string("?"));
  EXPECT_EQ(Utf16ToAnsi(u""), std::string());
}

}  // namespace

}  // namespace orvella

// The code-page tables against Python's codecs (an independent source).
#include "platform/CodePages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace orvella {

namespace {

// Unicode value of each byte as Python decodes it; undefined bytes give -1.
std::array<int, 256> pythonTable(const std::string& codec) {
  // The script prints one decimal per line for bytes 0 to 255, in order, and -1 where the codec
  // raises UnicodeDecodeError; the loop below reads the numbers back in that same order.
  const std::string command = "/usr/bin/python3 -c \"import sys\n"
                              "for b in range(256):\n"
                              "  try: print(ord(bytes([b]).decode('" + codec + "')))\n"
                              "  except UnicodeDecodeError: print(-1)\"";
  // Starts all zeros, so a value Python did not print stays 0 after the failure is recorded.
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
    // Both directions per byte: 0x80 must read as U+20AC and U+20AC must write back as the single
    // byte 0x80.
    ASSERT_EQ(AnsiToUtf16(byte), std::u16string(1, want)) << "byte " << b;
    ASSERT_EQ(Utf16ToAnsi(std::u16string(1, want)), byte) << "byte " << b;
  }
}

TEST(CodePages, OemMatchesPythonAndKeepsEveryAnsiLetterItHas) {
  const auto oem = pythonTable("cp850");
  const auto ansi = pythonTable("cp1252");
  for (int b = 0; b < 256; ++b) {
    // oem[b] is used as is, never checked for -1, so this relies on Python decoding every cp850
    // byte.
    ASSERT_EQ(OemToUtf16(std::string(1, static_cast<char>(b))), std::u16string(1, char16_t(oem[b]))) << b;
  }
  for (int b = 1; b < 256; ++b) {
    const std::string converted = AnsiToOem(std::string(1, static_cast<char>(b)));
    ASSERT_EQ(converted.size(), 1u);
    bool inOem = false;
    // True only when the ANSI byte has a character and cp850 holds that same character at any
    // byte; for example 0xE5 is U+00E5 in cp1252, which cp850 has at 0x86.
    for (int o = 0; o < 256; ++o) inOem = inOem || (ansi[b] >= 0 && oem[o] == ansi[b]);
    if (inOem) {
      EXPECT_EQ(OemToUtf16(converted), std::u16string(1, char16_t(ansi[b]))) << "byte " << b;
    } else {
      // With no such character in cp850, the one converted byte must still be ASCII (below 0x80).
      EXPECT_LT(static_cast<unsigned char>(converted[0]), 0x80) << "byte " << b << " needs an ASCII stand-in";
    }
  }
}

}  // namespace

}  // namespace orvella

// The registry store's text form read as a pure function: one table of texts
// and the keys and values they hold, or the line of their first fault; and
// every readable text written back reads back the same.
#include "platform/RegistryText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvella {

namespace {

using Values = std::vector<std::pair<std::string, TRegValue>>;

// Builds an expected String value as the parser stores text: the characters plus one terminating
// zero byte, so text("True") holds five bytes.
TRegValue text(const std::string& s) { return {TRegistryValueKind::String, s + std::string(1, '\0')}; }
// Builds an expected value from its exact bytes with no terminator added, for dword and hex data
// and for texts that already hold zero bytes.
TRegValue raw(TRegistryValueKind type, const std::string& bytes) { return {type, bytes}; }

// One row of the table: a text to parse and either the keys it must yield or the one-based line of
// its first fault.
struct TextCase {
  const char* label;
  std::string input;
  std::vector<TRegistryTextKey> keys;  // expected when errorLine is 0
  // Zero means the text must parse; any other number means the parse must fail on exactly that
  // line.
  std::size_t errorLine;
};

// Lets gtest name a row by its label when it prints a parameter, rather than dumping its bytes.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.label; }

// The section most rows use; DuplicateSectionsAreOneKey spells it in lower case to show that
// sections match without regard to ASCII case.
const std::string kKey = "HKEY_CURRENT_USER\\Software\\A";

class RegistryTextTable : public ::testing::TestWithParam<TextCase> {};

// Compares keys, and the values within each key, position by position, so the order the parser
// gives is part of what is checked; each size is asserted first so the loops never index past the
// shorter list.
void expectSameKeys(const std::vector<TRegistryTextKey>& actual, const std::vector<TRegistryTextKey>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t k = 0; k < actual.size(); ++k) {
    EXPECT_EQ(actual[k].Path, expected[k].Path);
    ASSERT_EQ(actual[k].Values.size(), expected[k].Values.size()) << actual[k].Path;
    for (std::size_t v = 0; v < actual[k].Values.size(); ++v) {
      EXPECT_EQ(actual[k].Values[v].first, expected[k].Values[v].first);
      EXPECT_EQ(actual[k].Values[v].second.Type, expected[k].Values[v].second.Type) << actual[k].Values[v].first;
      EXPECT_EQ(actual[k].Values[v].second.Data, expected[k].Values[v].second.Data) << actual[k].Values[v].first;
    }
  }
}

TEST_P(RegistryTextTable, ReadsKeysAndValuesOrNamesTheFaultyLine) {
  const TextCase& c = GetParam();
  const TRegistryText parsed = ParseRegistryText(c.input);
  // The parser's own message is streamed so a wrong line number shows why it stopped.
  EXPECT_EQ(parsed.ErrorLine, c.errorLine) << parsed.Error;
  if (c.errorLine != 0) {
    EXPECT_FALSE(parsed.Error.empty());
    EXPECT_TRUE(parsed.Keys.empty());
    return;
  }
  expectSameKeys(parsed.Keys, c.keys);
  // Written back, it reads back the same.
  const TRegistryText again = ParseRegistryText(FormatRegistryText(parsed.Keys));
  ASSERT_TRUE(again.Ok()) << again.Error;
  expectSameKeys(again.Keys, c.keys);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RegistryTextTable,
    ::testing::Values(
        TextCase{"Empty", "", {}, 0},
        TextCase{"HeaderOnly", "REGEDIT4\n", {}, 0},
        TextCase{"OneString", "REGEDIT4\n\n[" + kKey + "]\n\"1\"=\"True\"\n", {{kKey, Values{{"1", text("True")}}}}, 0},
        TextCase{"Escapes", "[" + kKey + "]\n\"a\\\\b\"=\"C:\\\\x \\\"q\\\"\"\n",
                 {{kKey, Values{{"a\\b", text("C:\\x \"q\"")}}}}, 0},
        TextCase{"DefaultValue", "[" + kKey + "]\n@=\"d\"\n", {{kKey, Values{{"", text("d")}}}}, 0},
        TextCase{"Dword", "[" + kKey + "]\n\"n\"=dword:0000002A\n",
                 {{kKey, Values{{"n", raw(TRegistryValueKind::DWord, std::string("\x2a\0\0\0", 4))}}}}, 0},
        TextCase{"HexTypes", "[" + kKey + "]\n\"b\"=hex:01,ff\n\"e\"=hex(2):25,00\n\"z\"=hex(0):\n",
                 {{kKey, Values{{"b", raw(TRegistryValueKind::Binary, "\x01\xff")},
                                {"e", raw(TRegistryValueKind::ExpandString, std::string("%\0", 2))},
                                {"z", raw(TRegistryValueKind::None, "")}}}},
                 0},
        TextCase{"HexContinued", "[" + kKey + "]\n\"b\"=hex:01,\\\n  02\n", {{kKey, Values{{"b", raw(TRegistryValueKind::Binary, "\x01\x02")}}}},
                 0},
        TextCase{"UnicodeExportTexts",
                 "Windows Registry Editor Version 5.00\r\n[" + kKey + "]\r\n\"e\"=hex(2):41,00,e4,00,00,00\r\n",
                 {{kKey, Values{{"e", raw(TRegistryValueKind::ExpandString, std::string("A\xc3\xa4\0", 4))}}}}, 0},
        TextCase{"CommentsAndBlankLines", "; c\n\n  [" + kKey + "]\n ; c\n\t\"1\"=\"x\"\n", {{kKey, Values{{"1", text("x")}}}},
                 0},
        TextCase{"DuplicateSectionsAreOneKey",
                 "[" + kKey + "]\n\"1\"=\"a\"\n[HKEY_CURRENT_USER\\B]\n[hkey_current_user\\software\\a]\n\"2\"=\"b\"\n\"1\"=\"c\"\n",
                 {{kKey, Values{{"1", text("c")}, {"2", text("b")}}}, {"HKEY_CURRENT_USER\\B", Values{}}}, 0},
        TextCase{"ALaterValueOfTheSameNameWins", "[" + kKey + "]\n\"N\"=\"1\"\n\"n\"=\"2\"\n",
                 {{kKey, Values{{"N", text("2")}}}}, 0},
        TextCase{"ATextWithAZeroByte", "[" + kKey + "]\n\"t\"=\"a" + std::string(1, '\0') + "b\"\n",
                 {{kKey, Values{{"t", raw(TRegistryValueKind::String, std::string("a\0b\0", 4))}}}}, 0},
        TextCase{"ValueBeforeKey", "REGEDIT4\n\"1\"=\"x\"\n", {}, 2},
        TextCase{"UnclosedKey", "[" + kKey + "\n", {}, 1},
        TextCase{"DeletedKey", "[-" + kKey + "]\n", {}, 1},
        TextCase{"UnknownEscape", "[" + kKey + "]\n\"1\"=\"\\t\"\n", {}, 2},
        TextCase{"DwordTooLong", "[" + kKey + "]\n\"1\"=dword:123456789\n", {}, 2},
        TextCase{"BadHexByte", "[" + kKey + "]\n\"1\"=hex:1\n", {}, 2},
        TextCase{"HexContinuedPastTheEnd", "[" + kKey + "]\n\"1\"=hex:01,\\", {}, 2},
        TextCase{"OddUtf16", "Windows Registry Editor Version 5.00\n[" + kKey + "]\n\"e\"=hex(2):41\n", {}, 3},
        TextCase{"Garbage", "[" + kKey + "]\n\"1\"=\"x\"\nwords\n", {}, 3}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace

}  // namespace orvella

// The service manager's answer to an output query, read from its bytes: one
// table of buffers and what they hold.
#include "dbservice/DbServiceOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvella {

namespace {

// One row of the table: the raw buffer as the service manager would return it, the lines the
// parser must collect and the four flags it must set.
struct OutputCase {
  const char* label;
  std::string bytes;
  std::vector<std::string> lines;
  bool endOfOutput;
  bool truncated;
  bool notReady;
  bool unknownItem;
};

// gtest calls this to name a row in its messages, so a failing case shows its label instead of a
// dump of binary bytes.
void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.label; }

// Each int becomes one byte of the result, in order, so buffers can be written as lists of item
// codes and length bytes.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// A line item: 62, the length low byte first, the text.
std::string lineItem(const std::string& text) {
  // The length takes two bytes, low then high; for 300 characters that is 44 (300 & 0xFF) and then
  // 1 (300 >> 8), so only lengths up to 65535 fit.
  return bytes({62, static_cast<int>(text.size() & 0xFF), static_cast<int>(text.size() >> 8)}) + text;
}

class ServiceOutputTable : public ::testing::TestWithParam<OutputCase> {};

TEST_P(ServiceOutputTable, ReadsTheItemsOfTheBuffer) {
  const OutputCase& c = GetParam();
  // The parser takes an unsigned byte pointer and a length, so the string's char data is
  // reinterpreted rather than copied.
  const TDbServiceOutput out =
      ParseServiceOutput(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
  EXPECT_EQ(out.Lines, c.lines);
  EXPECT_EQ(out.EndOfOutput, c.endOfOutput);
  EXPECT_EQ(out.Truncated, c.truncated);
  EXPECT_EQ(out.NotReady, c.notReady);
  EXPECT_EQ(out.UnknownItem, c.unknownItem);
}

// At 300 bytes, the length needs both of its bytes (44, 1), which a one-byte length reader would
// get wrong.
const std::string kLong(300, 'x');

// As the rows show, an empty line item sets EndOfOutput while the end marker 1 alone does not, and
// nothing after that marker is read. A leading 64 or 4 sets NotReady, and a 2 or an item cut short
// sets Truncated. A zero or unknown code sets UnknownItem, and an empty buffer sets no flag.
INSTANTIATE_TEST_SUITE_P(
    Buffers, ServiceOutputTable,
    ::testing::Values(
        OutputCase{"OneLine", lineItem("gbak:closing file") + bytes({1}), {"gbak:closing file"}, false, false, false,
                   false},
        OutputCase{"ALengthAboveOneByte", lineItem(kLong) + bytes({1}), {kLong}, false, false, false, false},
        OutputCase{"EmptyLineEndsTheOutput", lineItem("") + bytes({1}), {}, true, false, false, false},
        OutputCase{"EndMarkerAlone", bytes({1}), {}, false, false, false, false},
        OutputCase{"NothingAfterTheEndMarkerIsRead", bytes({1}) + lineItem("late"), {}, false, false, false, false},
        OutputCase{"TwoLines", lineItem("a") + lineItem("b") + bytes({1}), {"a", "b"}, false, false, false, false},
        OutputCase{"NotReadyThenALine", bytes({64}) + lineItem("a") + bytes({1}), {"a"}, false, false, true, false},
        OutputCase{"DataNotReady", bytes({4, 1}), {}, false, false, true, false},
        OutputCase{"TruncatedMarker", lineItem("a") + bytes({2}), {"a"}, false, true, false, false},
        OutputCase{"LineLongerThanTheBuffer", bytes({62, 10, 0}) + "abc", {"abc"}, false, true, false, false},
        OutputCase{"LengthCutOff", bytes({62, 10}), {}, false, true, false, false},
        OutputCase{"LengthMissing", bytes({62}), {}, false, true, false, false},
        OutputCase{"ZeroFilledBuffer", std::string(16, '\0'), {}, false, false, false, true},
        OutputCase{"UnknownCode", bytes({99, 5, 0}), {}, false, false, false, true},
        OutputCase{"EmptyBuffer", "", {}, false, false, false, false},
        OutputCase{"LineWithZeroBytes", lineItem(std::string("a\0b", 3)) + bytes({1}), {std::string("a\0b", 3)},
                   false, false, false, false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace

}  // namespace orvella

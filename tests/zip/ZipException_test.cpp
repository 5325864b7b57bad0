// The archiver's error texts: component prefix, message, formatted
// arguments and the five-digit native error number.
#include "zip/ZipException.h"

#include <gtest/gtest.h>

namespace orvella {

namespace {

// One row of the table: the native error number, the component name, a single optional argument,
// and the expected mapped code and full text.
struct TextCase {
  const char* name;
  int nativeError;
  const char* component;
  std::string argument;
  int errorCode;
  std::string text;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ZipErrorTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(ZipErrorTexts, Format) {
  const TextCase& c = GetParam();
  // An empty argument selects the constructor that takes no argument list, so no row can test an
  // argument that is itself an empty string.
  const EZipException e = c.argument.empty() ? EZipException(c.nativeError, c.component)
                                             : EZipException(c.nativeError, c.component, {c.argument});
  EXPECT_EQ(e.NativeError(), c.nativeError);
  EXPECT_EQ(e.ErrorCode(), c.errorCode);
  // The expected texts show the layout: "component: " (left out when the component name is empty),
  // then the table text with the argument filled in, then " - Native error: " and the number in a
  // five-place field.
  EXPECT_EQ(e.Message(), c.text);
}

// Native number 70 has no table row and falls back to code 0, "Unknown error". 123456 keeps all
// six digits, so five places is a minimum width and nothing is cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipErrorTexts,
    ::testing::Values(
        TextCase{"cannotOpen", 33, "zKomprimering", "C:\\Backup\\Orvella_240517.gbk", 12,
                 "zKomprimering: Cannot open file \"C:\\Backup\\Orvella_240517.gbk\" - Native error: 00033"},
        TextCase{"notOpen", 13, "zKomprimering", "", 7, "zKomprimering: Archive is not open - Native error: 00013"},
        TextCase{"noComponentName", 13, "", "", 7, "Archive is not open - Native error: 00013"},
        TextCase{"diskFull", 65, "", "", 39,
                 "Disk is full. There is not enough free space on disk. - Native error: 00065"},
        TextCase{"badMode", 5, "z", "", 2,
                 "z: Invalid compression mode. Mode must be in [0-9] range - Native error: 00005"},
        TextCase{"zip64", 43, "z", "/b/big.gbk", 23,
                 "z: Cannot compress file '/b/big.gbk'. Zip64 mode is not enabled - Native error: 00043"},
        TextCase{"nameTooLong", 61, "z", "/p", 36, "z: File name is too long: \r\n\"/p\" - Native error: 00061"},
        TextCase{"writeToStream", 46, "z", "", 25, "z: Write to stream error - Native error: 00046"},
        TextCase{"unpaired", 70, "", "", 0, "Unknown error - Native error: 00070"},
        // The padding spaces of a five-place field become zeros, also in front of a sign.
        TextCase{"negative", -1, "", "", 0, "Unknown error - Native error: 000-1"},
        TextCase{"sixDigits", 123456, "", "", 0, "Unknown error - Native error: 123456"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZipErrors, NumbersFormatSixtyFourBitValues) {
  // 4294967296 needs more than 32 bits. It appears whole in the text, so the arguments are not
  // narrowed to int.
  const EZipException e(34, "z", {int64_t(4294967296), int64_t(17)});
  EXPECT_EQ(e.ErrorCode(), 17);
  EXPECT_EQ(e.Message(), "z: Invalid compressed size, rfs.size = 4294967296, count = 17 - Native error: 00034");
}

TEST(ZipErrors, EveryNumberMapsIntoTheTable) {
  // Several numbers share a text; a few pairs pin the sharing down.
  const std::pair<int, int> pairs[] = {{0, 0}, {1, 1}, {24, 1}, {9, 5}, {29, 5}, {11, 6}, {54, 6}, {19, 9},
                                       {23, 9}, {22, 11}, {25, 11}, {41, 23}, {44, 24}, {45, 24}, {48, 27},
                                       {57, 27}, {58, 34}, {59, 34}, {63, 38}, {64, 38}, {66, 39}, {67, 40},
                                       {68, 41}, {69, 42}};
  // The streamed native number names the pair that failed.
  for (auto [native, code] : pairs) EXPECT_EQ(EZipException::ErrorCodeOf(native), code) << native;
  // Every native number from 0 to 69 must map to a code whose text is not empty.
  for (int native = 0; native < 70; ++native) {
    EXPECT_STRNE(EZipException::MessageText(EZipException::ErrorCodeOf(native)), "") << native;
  }
}

TEST(ZipErrors, CompressionErrorText) {
  // what() gives the fixed text "error".
  EXPECT_STREQ(ECompressionError().what(), "error");
}

}  // namespace

}  // namespace orvella

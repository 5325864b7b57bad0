// The check that a downloaded file may replace the program file: a Windows
// program ("MZ", and "PE\0\0" where the header's offset at 0x3C points, inside
// the file), of the size the server announced when it announced one.
#include "app/ProgramFileCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace orvella {

namespace {

// "MZ", filler up to 0x3C, `offset` there (little-endian), filler up to
// `offset` (at most 64 KiB), then `signature`.
std::string header(uint32_t offset, const std::string& signature = std::string("PE\0\0", 4)) {
  // Traced for header(0x40): "MZ" padded to 0x3C gives 60 bytes, and the four offset bytes make
  // 64. No padding is needed at offset 0x40, and the 4-byte signature brings the total to 68, the
  // size the size cases use.
  std::string bytes = "MZ";
  bytes.resize(0x3C, 'x');
  for (int i = 0; i < 4; ++i) bytes += char((offset >> (8 * i)) & 0xFF);
  // The padding stops at 64 KiB. For an offset of 0xFFFFFFFE the signature therefore lands far
  // before the place the offset names.
  if (bytes.size() < offset) bytes.resize(std::min<size_t>(offset, 64 * 1024), '\0');
  return bytes + signature;
}

struct HeadCase {
  const char* name;
  std::string head;
  bool program;
};

void PrintTo(const HeadCase& c, std::ostream* out) { *out << c.name; }

class WindowsProgramTest : public ::testing::TestWithParam<HeadCase> {};

// IsWindowsProgram is checked against each head. header(0x3C, "") points the offset at its own
// field, which holds the offset bytes and not "PE\0\0". substr(0, 0x42) keeps only two signature
// bytes. Other heads fail on case or order of "MZ", or on a wrong or incomplete signature.
TEST_P(WindowsProgramTest, IsRecognised) { EXPECT_EQ(IsWindowsProgram(GetParam().head), GetParam().program); }

INSTANTIATE_TEST_SUITE_P(
    Heads, WindowsProgramTest,
    ::testing::Values(
        HeadCase{"Empty", "", false}, HeadCase{"OnlyMZ", "MZ", false},
        HeadCase{"HtmlPage", "<html><body>404 Not Found</body></html>", false},
        HeadCase{"SmallestProgram", header(0x40), true},
        HeadCase{"SignatureRightAfterTheOffset", header(0x40) + std::string(500, '\0'), true},
        HeadCase{"SignatureFarIn", header(0x1000) + "rest", true},
        HeadCase{"SignatureOverlapsTheOffsetField", header(0x3C, ""), false},
        HeadCase{"LowerCaseMz", "mz" + header(0x40).substr(2), false},
        HeadCase{"ZMSwapped", "ZM" + header(0x40).substr(2), false},
        HeadCase{"SignatureCutShort", header(0x40).substr(0, 0x42), false},
        HeadCase{"OffsetFieldCutShort", header(0x40).substr(0, 0x3E), false},
        HeadCase{"OffsetBeyondTheFile", header(0x40).substr(0, 0x40) + std::string(0x10, '\0'), false},
        HeadCase{"OffsetNearTheTopOfItsRange", header(0xFFFFFFFE), false},
        HeadCase{"OtherSignature", header(0x40, std::string("NE\0\0", 4)), false},
        HeadCase{"SignatureWithoutItsZeros", header(0x40, "PEPE"), false}),
    [](const auto& info) { return std::string(info.param.name); });

// size is the file's actual length; announced is the size the server gave, with -1 meaning the
// server gave none.
struct SizeCase {
  const char* name;
  uint64_t size;
  int64_t announced;
  bool accepted;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class AnnouncedSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(AnnouncedSizeTest, MustMatchWhenTheServerToldIt) {
  const std::string program = header(0x40);
  // The head is 68 bytes. With nothing announced any size of at least 68 passes, and 60 fails
  // because the head is longer than the file. An announced size must equal the file size exactly,
  // so 0, 69 and a 69-byte file against 68 are all refused.
  EXPECT_EQ(IsAcceptableProgram(program, GetParam().size, GetParam().announced), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AnnouncedSizeTest,
                         ::testing::Values(SizeCase{"NotAnnounced", 68, -1, true},
                                           SizeCase{"NotAnnouncedLargerFile", 5000, -1, true},
                                           SizeCase{"Matches", 68, 68, true},
                                           SizeCase{"Fewer", 68, 69, false},
                                           SizeCase{"More", 69, 68, false},
                                           SizeCase{"AnnouncedZero", 68, 0, false},
                                           SizeCase{"HeadLongerThanTheFile", 60, -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The size check alone does not decide: "MZ" with matching sizes of 2 is refused because it is not
// a Windows program.
TEST(AcceptableProgram, IsAWindowsProgramFirst) { EXPECT_FALSE(IsAcceptableProgram("MZ", 2, 2)); }

}  // namespace

}  // namespace orvella

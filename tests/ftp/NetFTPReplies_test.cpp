// The reply texts the FTP client reads, as tables of lines and results.
#include <gtest/gtest.h>

#include <cstdint>

#include "ftp/NetFTPReplies.h"
#include "platform/Exceptions.h"

namespace orvella {

namespace {

// One row of the passive-reply table: the 227 line given to ParsePassiveReply, whether it must
// parse, and the host text and port expected when it does.
struct PassiveCase {
  const char* name;
  std::string line;
  // False means ParsePassiveReply must throw EConvertError, and host and port are then not
  // compared.
  bool valid;
  std::string host;
  int port;
};

// gtest calls PrintTo to show a parameter in failure output, so a failing row is named instead of
// dumped as bytes.
void PrintTo(const PassiveCase& c, std::ostream* os) { *os << c.name; }

class PassiveReplyText : public testing::TestWithParam<PassiveCase> {};

TEST_P(PassiveReplyText, GivesHostAndPortOrRaises) {
  const PassiveCase& c = GetParam();
  if (!c.valid) {
    EXPECT_THROW(ParsePassiveReply(c.line), EConvertError);
    return;
  }
  // The expected ports are the fifth field times 256 plus the sixth, e.g. 7*256+138 = 1930 and
  // 0*256+21 = 21.
  const TNetPassiveAddress address = ParsePassiveReply(c.line);
  EXPECT_EQ(address.Host, c.host);
  EXPECT_EQ(address.Port, c.port);
}

// The rows show that the fields come from inside the parentheses, or else from the text after the
// last blank. The whole line is taken when it has no blank. Host fields are joined with dots
// unchecked, and port fields may be hexadecimal ($1 = 1, x10 = 16, so 1*256+16 = 272) or negative
// (-1*256+0 = -256). Leading blanks in a field pass, but a trailing one fails. Fewer than six
// fields fail, and a seventh is dropped (5*256+6 = 1286).
INSTANTIATE_TEST_SUITE_P(
    Lines, PassiveReplyText,
    testing::Values(
        PassiveCase{"Parentheses", "227 Entering Passive Mode (192,168,1,2,7,138)", true, "192.168.1.2", 1930},
        PassiveCase{"AfterTheLastBlank", "227 Entering Passive Mode 192,168,1,2,7,138", true, "192.168.1.2", 1930},
        PassiveCase{"FullStopAfterParentheses", "227 Entering Passive Mode (10,0,0,1,0,21).", true, "10.0.0.1", 21},
        PassiveCase{"BlanksAfterCommasKept", "227 x (192, 168, 1, 2, 7, 138)", true, "192. 168. 1. 2", 1930},
        PassiveCase{"HostFieldsUnchecked", "227 (a,b,c,d,0,1)", true, "a.b.c.d", 1},
        PassiveCase{"PortNotRangeChecked", "227 (1,2,3,4,300,300)", true, "1.2.3.4", 77100},
        PassiveCase{"HexadecimalPortFields", "227 (1,2,3,4,$1,x10)", true, "1.2.3.4", 272},
        PassiveCase{"NegativePortField", "227 (1,2,3,4,-1,0)", true, "1.2.3.4", -256},
        PassiveCase{"ASeventhFieldIsIgnored", "227 (1,2,3,4,5,6,7)", true, "1.2.3.4", 1286},
        PassiveCase{"TrimmedFirst", "  227 ok 1,2,3,4,0,80 \r", true, "1.2.3.4", 80},
        PassiveCase{"NoBlankAtAll", "1,2,3,4,0,80", true, "1.2.3.4", 80},
        PassiveCase{"ClosingBeforeOpening", "227 )1,2,3,4,0,80(", false, "", 0},
        PassiveCase{"FiveFields", "227 (1,2,3,4,5)", false, "", 0},
        PassiveCase{"NoFields", "227 Entering Passive Mode", false, "", 0},
        PassiveCase{"EmptyLine", "", false, "", 0},
        PassiveCase{"TrailingBlankInAPortField", "227 (1,2,3,4,5 ,6)", false, "", 0},
        PassiveCase{"PortFieldOutOfRange", "227 (1,2,3,4,99999999999,6)", false, "", 0},
        PassiveCase{"LargestPortFields", "227 (1,2,3,4,2147483647,2147483647)", true, "1.2.3.4", 2147483391}),
    [](const testing::TestParamInfo<PassiveCase>& info) { return std::string(info.param.name); });

// One row for ParseDirectoryReply: a 257 line, whether a quoted name is found, and the name with
// doubled quotes made single.
struct DirectoryCase {
  const char* name;
  std::string line;
  bool found;
  std::string directory;
};

void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.name; }

class DirectoryReplyText : public testing::TestWithParam<DirectoryCase> {};

TEST_P(DirectoryReplyText, GivesTheQuotedDirectory) {
  const DirectoryCase& c = GetParam();
  // The sentinel shows that a line with no closed quoted name leaves the out-parameter as it was.
  std::string directory = "untouched";
  EXPECT_EQ(ParseDirectoryReply(c.line, directory), c.found);
  EXPECT_EQ(directory, c.found ? c.directory : "untouched");
}

// A doubled quote stands for one quote inside the name, so in "/a"" the quote pair is not a
// closing quote and the name is never closed. In "x""" the pair gives x" and the last quote closes
// the name.
INSTANTIATE_TEST_SUITE_P(
    Lines, DirectoryReplyText,
    testing::Values(DirectoryCase{"Plain", "257 \"/home/orvella\" is the current directory.", true, "/home/orvella"},
                    DirectoryCase{"DoubledQuotes", "257 \"/a \"\"quoted\"\" dir\" is current.", true,
                                  "/a \"quoted\" dir"},
                    DirectoryCase{"EndsWithADoubledQuote", "257 \"x\"\"\"", true, "x\""},
                    DirectoryCase{"Empty", "257 \"\" nothing", true, ""},
                    DirectoryCase{"BlanksAndNonAscii", "257 \"/Företag 1/ut\"", true, "/Företag 1/ut"},
                    DirectoryCase{"NoQuotes", "257 /home/orvella", false, ""},
                    DirectoryCase{"NotClosed", "257 \"/home/orvella", false, ""},
                    DirectoryCase{"NotClosedAfterADoubledQuote", "257 \"/a\"\"", false, ""},
                    DirectoryCase{"EmptyLine", "", false, ""}),
    [](const testing::TestParamInfo<DirectoryCase>& info) { return std::string(info.param.name); });

struct SizeCase {
  const char* name;
  std::string line;
  // Only "213", one blank and nothing but decimal digits give a count. Any sign, second blank,
  // trailing text, continuation dash, other code or value past INT64_MAX gives -1.
  int64_t size;  // -1: no byte count
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class SizeReplyText : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeReplyText, GivesTheByteCountOrMinusOne) { EXPECT_EQ(ParseSizeReply(GetParam().line), GetParam().size); }

INSTANTIATE_TEST_SUITE_P(
    Lines, SizeReplyText,
    testing::Values(SizeCase{"Plain", "213 126353408", 126353408}, SizeCase{"Zero", "213 0", 0},
                    SizeCase{"LeadingZeros", "213 0042", 42}, SizeCase{"TrimmedFirst", "  213 17 \r", 17},
                    SizeCase{"Largest", "213 9223372036854775807", INT64_MAX},
                    SizeCase{"OneMoreThanTheLargest", "213 9223372036854775808", -1},
                    SizeCase{"ManyDigits", "213 123456789012345678901234567890", -1},
                    SizeCase{"NoNumber", "213 ", -1}, SizeCase{"CodeAlone", "213", -1},
                    SizeCase{"TextAfterTheNumber", "213 17 bytes", -1}, SizeCase{"TwoBlanks", "213  17", -1},
                    SizeCase{"Negative", "213 -17", -1}, SizeCase{"Sign", "213 +17", -1},
                    SizeCase{"Hexadecimal", "213 $11", -1}, SizeCase{"Fraction", "213 1.5", -1},
                    SizeCase{"ContinuationLine", "213-17", -1}, SizeCase{"OtherCode", "550 17", -1},
                    SizeCase{"Refusal", "550 No such file.", -1}, SizeCase{"EmptyLine", "", -1}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// SystemTextOf drops the first three characters and keeps the rest, blank included, so "2151"
// gives "1" and lines of three characters or fewer give "".
TEST(SystemText, IsTheTextAfterTheCodeWithItsLeadingBlank) {
  EXPECT_EQ(SystemTextOf("215 UNIX Type: L8"), " UNIX Type: L8");
  EXPECT_EQ(SystemTextOf("215"), "");
  EXPECT_EQ(SystemTextOf("2151"), "1");
  EXPECT_EQ(SystemTextOf(""), "");
}

}  // namespace

}  // namespace orvella

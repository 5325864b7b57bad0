// The reply reader as a pure function: one table of buffers and what they hold.
#include <gtest/gtest.h>

#include "ftp/NetReply.h"

namespace orvella {

namespace {

using Status = TNetReplyParse::TStatus;

// One row of the table: the buffer handed to ParseReply, and the status, reply code, lines and
// consumed byte count expected from it.
struct ReplyCase {
  const char* name;
  std::string bytes;
  Status status;
  int code;
  std::vector<std::string> lines;
  size_t consumed;
};

// Names a failing row after its case rather than printing its bytes, some of which run to
// thousands of characters.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class ReplyReader : public testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyReader, ReadsTheFirstReply) {
  const ReplyCase& c = GetParam();
  // Consumed counts every byte up to the end of the first reply, skipped blank lines included: for
  // "\r\n  \r\n\t226 Done. \r\n" that is 2 + 4 + 1 + 10 + 2 = 19. A second reply behind the first
  // stays unread, so "150 Opening.\r\n226 Done.\r\n" gives 14.
  const TNetReplyParse reply = ParseReply(c.bytes.data(), c.bytes.size());
  EXPECT_EQ(reply.Status, c.status);
  // Code, lines and consumed count are compared only for a complete reply; for any other status,
  // the row's zeros and empty lists are never checked.
  if (c.status != TNetReplyParse::rpComplete) return;
  EXPECT_EQ(reply.Code, c.code);
  EXPECT_EQ(reply.Lines, c.lines);
  EXPECT_EQ(reply.Consumed, c.consumed);
}

// A line of exactly kMaxLineLength characters, line end not counted, is still read. One character
// more gives rpLineTooLong, even before any line end arrives.
const std::string kLongest(kMaxLineLength, 'a');
const auto kComplete = TNetReplyParse::rpComplete;
const auto kIncomplete = TNetReplyParse::rpIncomplete;

// Many lines of a multi-line reply that together pass the reply limit.
std::string manyLines(size_t lineLength, size_t total) {
  // Each added line is lineLength characters plus CRLF and begins "211x", which neither ends the
  // reply nor starts a new one. Lines are added until the size reaches total, so the result passes
  // total by at most one line plus the end line.
  std::string bytes = "211-start\r\n";
  // lineLength must be at least 4, or lineLength - 4 wraps around to a huge size_t.
  const std::string line = "211x" + std::string(lineLength - 4, 'b') + "\r\n";
  while (bytes.size() < total) bytes += line;
  return bytes + "211 end\r\n";
}

// The code comes out as 1 for "+ok", as 31 for hexadecimal "$1F", and as 0 where the first
// characters are not a number, as in "2aB-a", whose end line "2Ab end" is still matched without
// regard to case. EndlessBlankLines shows that blank lines count against kMaxReplyRawBytes even
// though they are dropped from Lines.
INSTANTIATE_TEST_SUITE_P(
    Buffers, ReplyReader,
    testing::Values(
        ReplyCase{"SingleLine", "220 ready\r\n", kComplete, 220, {"220 ready"}, 11},
        ReplyCase{"LfAlone", "220 ready\n", kComplete, 220, {"220 ready"}, 10},
        ReplyCase{"MultiLine", "230-Welcome\r\nsome text\r\n230 Logged in\r\n", kComplete, 230,
                  {"230-Welcome", "some text", "230 Logged in"}, 39},
        ReplyCase{"HyphenLineInsideDoesNotEnd", "230-a\r\n230-more\r\n230 x\r\n", kComplete, 230,
                  {"230-a", "230-more", "230 x"}, 24},
        ReplyCase{"EndMarkerCaseBlind", "2aB-a\r\n2Ab end\r\n", kComplete, 0, {"2aB-a", "2Ab end"}, 16},
        ReplyCase{"ShortLineEndsIt", "230-a\r\nok\r\n", kComplete, 0, {"230-a", "ok"}, 11},
        ReplyCase{"ThreeCharactersFirstLine", "230\r\n", kComplete, 230, {"230"}, 5},
        ReplyCase{"NoDigits", "abc text\r\n", kComplete, 0, {"abc text"}, 10},
        ReplyCase{"PlusOk", "+ok there\r\n", kComplete, 1, {"+ok there"}, 11},
        ReplyCase{"MinusErr", "-err no\r\n", kComplete, 0, {"-err no"}, 9},
        ReplyCase{"HexadecimalCode", "$1F x\r\n", kComplete, 31, {"$1F x"}, 7},
        ReplyCase{"BlankLinesSkippedAndLinesTrimmed", "\r\n  \r\n\t226 Done. \r\n", kComplete, 226,
                  {"226 Done."}, 19},
        ReplyCase{"BlankLinesInsideAMultiLineReply", "211-a\r\n\r\n211 b\r\n", kComplete, 211,
                  {"211-a", "211 b"}, 16},
        ReplyCase{"OnlyTheFirstOfTwoReplies", "150 Opening.\r\n226 Done.\r\n", kComplete, 150,
                  {"150 Opening."}, 14},
        ReplyCase{"OneCrOnlyIsDropped", "220 x\r\r\n", kComplete, 220, {"220 x"}, 8},
        ReplyCase{"Empty", "", kIncomplete, 0, {}, 0},
        ReplyCase{"OnlyBlankLines", "\r\n\r\n", kIncomplete, 0, {}, 0},
        ReplyCase{"NoLineEndYet", "220 ready", kIncomplete, 0, {}, 0},
        ReplyCase{"MultiLineNotEnded", "230-a\r\n230-b\r\n", kIncomplete, 0, {}, 0},
        ReplyCase{"LongestLineWithCrLf", kLongest + "\r\n", kComplete, 0, {kLongest}, kLongest.size() + 2},
        ReplyCase{"LongestLineWithLf", kLongest + "\n", kComplete, 0, {kLongest}, kLongest.size() + 1},
        ReplyCase{"LongestLineNotEnded", kLongest, kIncomplete, 0, {}, 0},
        ReplyCase{"OneMoreWithCrLf", kLongest + "a\r\n", TNetReplyParse::rpLineTooLong, 0, {}, 0},
        ReplyCase{"OneMoreWithLf", kLongest + "a\n", TNetReplyParse::rpLineTooLong, 0, {}, 0},
        ReplyCase{"TooLongWithoutLineEnd", kLongest + "aaa", TNetReplyParse::rpLineTooLong, 0, {}, 0},
        ReplyCase{"TooManyLines", manyLines(1000, kMaxReplyBytes + 2000), TNetReplyParse::rpReplyTooLong, 0, {}, 0},
        ReplyCase{"EndlessBlankLines", "211-a\r\n" + std::string(kMaxReplyRawBytes, '\n'),
                  TNetReplyParse::rpReplyTooLong, 0, {}, 0}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

struct BufferedCase {
  const char* name;
  std::string bytes;
  bool buffered;
};

void PrintTo(const BufferedCase& c, std::ostream* os) { *os << c.name; }

class BufferedReply : public testing::TestWithParam<BufferedCase> {};

// True only once a whole line with some non-blank character and a line end is buffered: "226 Do"
// has no line end and "\r\n \r\n\t\n" holds only blanks, so both give false.
TEST_P(BufferedReply, CountsOnlyAWholeNonBlankLine) {
  EXPECT_EQ(HasNonBlankLine(GetParam().bytes.data(), GetParam().bytes.size()), GetParam().buffered);
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, BufferedReply,
    testing::Values(BufferedCase{"Nothing", "", false}, BufferedCase{"BlankLines", "\r\n \r\n\t\n", false},
                    BufferedCase{"PartOfALine", "226 Do", false}, BufferedCase{"AfterBlankLines", "\r\n226 Done.\r\n", true},
                    BufferedCase{"LfAlone", "226\n", true}),
    [](const testing::TestParamInfo<BufferedCase>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace orvella

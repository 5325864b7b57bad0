// Reading the numbered replies of a line protocol ("220 ready", or the
// multi-line "230-Welcome" ... "230 Logged in") from received bytes, as pure
// functions over a byte buffer: the connection (NetTCPConnection.h) feeds
// them what it has buffered and receives more while a reply is incomplete.
//
// Lines end in LF, a CR before it is dropped; every line is trimmed of blanks
// and control characters, and blank lines are skipped. A reply whose first
// line has "-" as its fourth character runs until a line that begins with the
// same three characters and a blank (case-blind), or a line shorter than four
// characters.
//
// Threading: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvella {

// The longest reply line accepted, terminator excluded. A peer that sends
// more without a line end is refused instead of filling memory.
constexpr int64_t kMaxLineLength = 65536;

// The most text the lines of one multi-line reply may hold (its last line
// not counted).
constexpr size_t kMaxReplyBytes = 1 << 20;

// The most bytes, blank lines and line ends included, that one reply may
// span in the buffer.
constexpr size_t kMaxReplyRawBytes = 2 * kMaxReplyBytes + 2 * kMaxLineLength;

struct TNetReplyParse {
  enum TStatus {
    rpIncomplete,    // more bytes are needed
    rpComplete,      // Lines, Code and Consumed hold the reply
    rpLineTooLong,   // a line of more than kMaxLineLength bytes
    rpReplyTooLong,  // more than kMaxReplyBytes of lines, or kMaxReplyRawBytes in all
  };
  TStatus Status = rpIncomplete;
  std::vector<std::string> Lines;  // the trimmed non-blank lines
  int Code = 0;                    // ReplyCodeOf(the last line)
  size_t Consumed = 0;             // bytes of the buffer the reply takes, its last line end included
};

// Reads the first reply from bytes[0, size).
TNetReplyParse ParseReply(const char* bytes, size_t size);

// The code of a reply from its last line: 1 when it begins with "+OK", 0 when
// it begins with "-ERR" (both case-blind), else the first three characters by
// the integer rule (Text.h), 0 when they are no integer.
int ReplyCodeOf(const std::string& lastLine);

// True when bytes[0, size) hold a whole line (LF-terminated) that is not blank.
bool HasNonBlankLine(const char* bytes, size_t size);

}  // namespace orvella

// Pure reply reading over a byte buffer.
#include "ftp/NetReply.h"

#include <algorithm>

#include "platform/Text.h"

namespace orvella {

namespace {

// Splits received bytes into lines and gathers them into one reply. nextLine finds each
// LF-terminated line without searching past kMaxLineLength plus its CR and LF, and ParseReply
// trims each line, skips blank ones, and ends a single-line reply at once or a multi-line reply at
// its end marker. Sizes are checked in three ways: the raw position against kMaxReplyRawBytes,
// each line against kMaxLineLength, and the text of a multi-line reply against kMaxReplyBytes.
// ReplyCodeOf turns the last line into the reply's code.
enum class LineRead { found, incomplete, tooLong };

// The next line from position on, without its LF and the CR before it.
LineRead nextLine(const char* bytes, size_t size, size_t& position, std::string& line) {
  // A line of the longest length fits in this window with its CR and LF.
  const size_t window = static_cast<size_t>(kMaxLineLength) + 2;
  const size_t searched = std::min(size - position, window);
  const char* begin = bytes + position;
  const char* end = std::find(begin, begin + searched, '\n');
  // No LF in the window: when a whole window's worth of bytes is there, the line cannot fit
  // (tooLong), otherwise more bytes may still bring its end (incomplete); 100 bytes without an LF
  // give incomplete.
  if (end == begin + searched) return size - position >= window ? LineRead::tooLong : LineRead::incomplete;
  line.assign(begin, end);
  // The position moves past the LF before the CR is dropped, so the CR counts toward Consumed.
  position += line.size() + 1;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A line of kMaxLineLength + 1 characters ended by a bare LF still fits the window but is
  // refused here.
  return static_cast<int64_t>(line.size()) > kMaxLineLength ? LineRead::tooLong : LineRead::found;
}

}  // namespace

TNetReplyParse ParseReply(const char* bytes, size_t size) {
  TNetReplyParse result;
  size_t position = 0;
  size_t replyBytes = 0;
  std::string endMarker;
  std::string raw;
  for (;;) {
    // Blank lines add nothing to replyBytes, so this raw bound is what stops an endless run of
    // them.
    if (position > kMaxReplyRawBytes) {
      result.Status = TNetReplyParse::rpReplyTooLong;
      return result;
    }
    const LineRead read = nextLine(bytes, size, position, raw);
    if (read == LineRead::incomplete) {
      // Waiting for more bytes is pointless once the buffer already exceeds the raw bound.
      result.Status = size > kMaxReplyRawBytes ? TNetReplyParse::rpReplyTooLong : TNetReplyParse::rpIncomplete;
      return result;
    }
    if (read == LineRead::tooLong) {
      result.Status = TNetReplyParse::rpLineTooLong;
      return result;
    }
    std::string line = TrimText(raw);
    if (line.empty()) continue;
    result.Lines.push_back(line);
    if (result.Lines.size() == 1) {
      // "220 ready" ends here as a one-line reply; "230-Welcome" goes on with the end marker "230
      // ".
      if (line.size() <= 3 || line[3] != '-') break;
      endMarker = line.substr(0, 3) + " ";
      replyBytes = line.size();
      continue;
    }
    // The closing line ("230 Logged in") ends the loop before it is added to replyBytes, so the
    // last line is not counted.
    if (line.size() < 4 || SameText(line.substr(0, 4), endMarker)) break;
    replyBytes += line.size();
    if (replyBytes > kMaxReplyBytes) {
      result.Status = TNetReplyParse::rpReplyTooLong;
      return result;
    }
  }
  result.Status = TNetReplyParse::rpComplete;
  // Bytes after the last line's LF stay in the buffer for the next reply.
  result.Consumed = position;
  result.Code = ReplyCodeOf(result.Lines.back());
  return result;
}

int ReplyCodeOf(const std::string& lastLine) {
  if (SameText(lastLine.substr(0, 3), "+OK")) return 1;
  if (SameText(lastLine.substr(0, 4), "-ERR")) return 0;
  int32_t code = 0;
  // A failed conversion gives 0, the same code as "-ERR".
  if (!TryStrToInt(lastLine.substr(0, 3), code)) return 0;
  return code;
}

bool HasNonBlankLine(const char* bytes, size_t size) {
  size_t start = 0;
  // Bytes after the last LF are never examined, so an unterminated line never counts.
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != '\n') continue;
    for (size_t j = start; j < i; ++j)
      if (static_cast<unsigned char>(bytes[j]) > ' ') return true;
    start = i + 1;
  }
  return false;
}

}  // namespace orvella

// Pure reading of the FTP reply texts the client needs.
#include "ftp/NetFTPReplies.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/Text.h"

namespace orvella {

namespace {

// Splits at "," from the left; the sixth field ends at a further comma.
std::vector<std::string> splitFields(const std::string& text) {
  // Always yields at least one field: "" gives one empty field, and "1,2," gives "1", "2" and an
  // empty third.
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    fields.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

}  // namespace

TNetPassiveAddress ParsePassiveReply(const std::string& line) {
  const std::string text = TrimText(line);
  std::string kept;
  // Only the first of each bracket counts; a ")" before the "(" keeps nothing, so every field ends
  // up empty and the port conversion raises.
  const size_t open = text.find('('), close = text.find(')');
  if (open != std::string::npos && close != std::string::npos) {
    kept = close > open ? text.substr(open + 1, close - open - 1) : std::string();
  } else {
    const size_t blank = text.rfind(' ');
    kept = blank == std::string::npos ? text : text.substr(blank + 1);
  }
  std::vector<std::string> fields = splitFields(kept);
  // Pads missing fields with empty strings so the six indexes stay in range; an empty port field
  // then fails in StrToInt.
  fields.resize(std::max<size_t>(fields.size(), 6));
  TNetPassiveAddress address;
  address.Host = fields[0] + "." + fields[1] + "." + fields[2] + "." + fields[3];
  // Worked out in 64 bits, then narrowed to 32: "(10,0,0,1,19,137)" gives 19 * 256 + 137 = 5001.
  const int64_t value = static_cast<int64_t>(StrToInt(fields[4])) * 256 + StrToInt(fields[5]);
  address.Port = static_cast<int>(static_cast<int32_t>(value));
  return address;
}

bool ParseDirectoryReply(const std::string& line, std::string& directory) {
  size_t position = line.find('"');
  if (position == std::string::npos) return false;
  std::string text;
  // Walks on from after the opening quote: a doubled quote adds one quote and skips its twin, a
  // single one ends the name, so `"/a ""b"""` gives `/a "b"`.
  for (++position; position < line.size(); ++position) {
    if (line[position] != '"') {
      text += line[position];
    } else if (position + 1 < line.size() && line[position + 1] == '"') {
      text += '"';
      ++position;
    } else {
      directory = text;
      return true;
    }
  }
  return false;
}

std::string SystemTextOf(const std::string& line) { return line.size() > 3 ? line.substr(3) : std::string(); }

int64_t ParseSizeReply(const std::string& line) {
  const std::string text = TrimText(line);
  if (text.size() < 5 || text.compare(0, 4, "213 ") != 0) return -1;
  int64_t size = 0;
  for (size_t i = 4; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return -1;
    // Checks before multiplying that size * 10 + digit stays within INT64_MAX, so an overlong
    // number returns -1 instead of wrapping.
    if (size > (INT64_MAX - (c - '0')) / 10) return -1;
    size = size * 10 + (c - '0');
  }
  return size;
}

}  // namespace orvella

// The texts an FTP client reads out of the server's replies, as pure
// functions: the address of a passive-mode reply (227), the directory of a
// PWD reply (257), the system text of a SYST reply (215) and the byte count
// of a SIZE reply (213).
//
// Threading: pure functions.
#pragma once

#include <cstdint>
#include <string>

namespace orvella {

struct TNetPassiveAddress {
  std::string Host;  // the first four fields joined by ".", as they stand
  int Port = 0;      // fifth field * 256 + sixth field
};

// Reads "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)." (the line is trimmed
// first): the fields between the first "(" and the first ")", or, without
// both, the text after the last blank. The host fields are neither trimmed
// nor checked; the port fields follow the integer rule (Text.h) and are not
// range-checked. Raises EConvertError when a port field is missing or no
// integer.
TNetPassiveAddress ParsePassiveReply(const std::string& line);

// Reads the directory of `257 "/a ""quoted"" dir" is current.`: the text
// between the first double quote and the next one that is not doubled, with
// each doubled quote made one. False (directory untouched) when the line has
// no such quoted text.
bool ParseDirectoryReply(const std::string& line, std::string& directory);

// The text after the three-digit code of a SYST reply, from the blank that
// follows the code on ("215 UNIX Type: L8" gives " UNIX Type: L8"); empty for
// a line of three characters or fewer.
std::string SystemTextOf(const std::string& line);

// Reads the byte count of "213 12345" (the line is trimmed first): the
// decimal digits after the code and one blank, nothing else on the line.
// -1 when the line is no such reply or the number does not fit 63 bits.
int64_t ParseSizeReply(const std::string& line);

}  // namespace orvella

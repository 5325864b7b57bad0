// The FTP server field of the settings page: a host name, or "host:port".
// A parser of what the user typed (and the settings store keeps), so it is a
// pure function without the window toolkit.
//
// Threading: any thread.
#pragma once

#include <string>

namespace orvella {

inline constexpr int kDefaultFtpPort = 21;

// Where the program's FTP connections go: every connection of the program
// uses this port; a bare host uses 21.
struct TFtpServerAddress {
  std::string Host;
  int Port = kDefaultFtpPort;
};

// Trims the field's text of blanks and control characters and splits it at
// its last ":"; the host part is trimmed again ("ftp.kvalda.se :21" names
// the same host as "ftp.kvalda.se"). Raises EConvertError when the port is no
// integer ("'<text>' is not a valid integer value") or lies outside
// 1..65535 ("'<text>' is not a valid port number").
TFtpServerAddress ParseFtpServer(const std::string& fieldText);

}  // namespace orvella

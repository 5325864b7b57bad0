// The FTP server field: a bare host keeps port 21; "host:port" sets the port;
// a port that is no number in 1..65535 is a conversion error.
#include "app/FtpServerField.h"

#include <gtest/gtest.h>

#include "platform/Exceptions.h"

namespace orvella {

// A null host means ParseFtpServer must throw EConvertError; in those cases the port is not
// checked.
struct FtpServerCase {
  const char* field;
  const char* host;  // nullptr: EConvertError expected
  int port;
};

class FtpServerField : public ::testing::TestWithParam<FtpServerCase> {};

TEST_P(FtpServerField, SplitsHostAndPort) {
  const FtpServerCase& c = GetParam();
  if (!c.host) {
    EXPECT_THROW(ParseFtpServer(c.field), EConvertError);
    return;
  }
  // The traced cases set the rules. Blanks, tabs and CR/LF are trimmed around the host and after
  // the colon, but a blank inside the port ("2 1") is refused. The split is at the last colon, so
  // "::1:2121" keeps host "::1", and "h:21:" and "h::" fail because the port is empty. ":21" gives
  // an empty host, and an overflowing 99999999999 is refused.
  const TFtpServerAddress address = ParseFtpServer(c.field);
  EXPECT_EQ(address.Host, c.host);
  EXPECT_EQ(address.Port, c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FtpServerField,
    ::testing::Values(FtpServerCase{"ftp.kvalda.se ", "ftp.kvalda.se", 21}, FtpServerCase{"", "", 21},
                      FtpServerCase{" 127.0.0.1:2121\t", "127.0.0.1", 2121}, FtpServerCase{"h:1", "h", 1},
                      FtpServerCase{"h:65535", "h", 65535}, FtpServerCase{"h:0", nullptr, 0},
                      FtpServerCase{"h:65536", nullptr, 0}, FtpServerCase{"h:-21", nullptr, 0},
                      FtpServerCase{"h:", nullptr, 0}, FtpServerCase{"h:21x", nullptr, 0},
                      FtpServerCase{"h:99999999999", nullptr, 0},
                      FtpServerCase{"ftp.kvalda.se :2121", "ftp.kvalda.se", 2121},
                      FtpServerCase{"h: 21", "h", 21}, FtpServerCase{"::1:2121", "::1", 2121},
                      FtpServerCase{":21", "", 21}, FtpServerCase{"\tftp.kvalda.se\r\n", "ftp.kvalda.se", 21},
                      FtpServerCase{"h:21:", nullptr, 0}, FtpServerCase{"h::", nullptr, 0},
                      FtpServerCase{"h:2 1", nullptr, 0}));

}  // namespace orvella

// The FTP settings every job connects with: formed from the fields, put into
// the client, and the failures of an encrypted connection told in Swedish.
#include "app/FtpSettings.h"

#include <gtest/gtest.h>

#include "app/JobTexts.h"
#include "ftp/NetException.h"
#include "ftp/NetFTP.h"

namespace orvella {

namespace {

TEST(FtpSettings, TravelFromTheFieldsIntoTheClient) {
  // Both TLS settings are checked. The host and port come from the field, the user is always
  // kFtpUser, passive mode is always on, and UseTls follows the flag.
  for (const bool tls : {false, true}) {
    const TFtpSettings settings = FtpSettingsFrom("ftp.example.se:2121", "/foretag/kvalda", tls);
    TNetFTP ftp;
    ApplyFtpSettings(ftp, settings);
    EXPECT_EQ(ftp.Host, "ftp.example.se");
    EXPECT_EQ(ftp.Port, 2121);
    EXPECT_EQ(ftp.User, kFtpUser);
    EXPECT_TRUE(ftp.Passive);
    EXPECT_EQ(ftp.UseTls, tls);
  }
}

// name labels each instance, through PrintTo and the name generator; reason is the TLS failure to
// raise; shown is the cause text expected.
struct TlsCase {
  const char* name;
  TNetTlsFailure reason;
  std::string shown;
};

void PrintTo(const TlsCase& c, std::ostream* os) { *os << c.name; }

class TlsFailures : public ::testing::TestWithParam<TlsCase> {};

TEST_P(TlsFailures, AreToldInSwedishWithNothingSent) {
  const TFtpSettings settings = FtpSettingsFrom("ftp.example.se", "/foretag/kvalda", true);
  // Four reasons map to fixed texts. WrongHost builds in the settings' host, ftp.example.se, and
  // Failed adds the exception's own text, "handshake: detail", in parentheses.
  EXPECT_EQ(FtpFailureCause(ENetTlsError(GetParam().reason, "handshake: detail"), settings), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, TlsFailures,
    ::testing::Values(
        TlsCase{"NotOffered", TNetTlsFailure::NotOffered, kTlsNotOffered},
        TlsCase{"Untrusted", TNetTlsFailure::Untrusted, kTlsUntrusted},
        TlsCase{"Expired", TNetTlsFailure::Expired, kTlsExpired},
        TlsCase{"WrongHost", TNetTlsFailure::WrongHost,
                "Serverns certifikat gäller inte för ftp.example.se. Inget har skickats till servern"},
        TlsCase{"Unavailable", TNetTlsFailure::Unavailable, kTlsUnavailable},
        TlsCase{"Failed", TNetTlsFailure::Failed,
                "Den krypterade förbindelsen med servern misslyckades (handshake: detail)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only TLS failures are reworded: a plain ENetException passes its message through unchanged.
TEST(FtpFailureCause, LeavesOtherFailuresAsTheySay) {
  const TFtpSettings settings = FtpSettingsFrom("ftp.example.se", "/foretag/kvalda", true);
  EXPECT_EQ(FtpFailureCause(ENetException("Connection refused."), settings), "Connection refused.");
}

}  // namespace

}  // namespace orvella

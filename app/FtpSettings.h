// Where and as whom the program's FTP jobs connect: one value that travels
// with every job's request, formed from the settings fields (or the stored
// settings) in one place.
//
// Threading: any thread.
#pragma once

#include "app/FtpServerField.h"

#include <string>

namespace orvella {

class TNetFTP;

// The maker's fixed account, the same for the upgrade, the test and the
// transmission.
inline constexpr const char* kFtpUser = "286542-gbmvtq";
inline constexpr const char* kFtpPassword = "vintra5839";

struct TFtpSettings {
  std::string Host;
  int Port = kDefaultFtpPort;
  std::string Folder;  // as the user typed it, untrimmed
  std::string User = kFtpUser;
  std::string Password = kFtpPassword;
  // Every connection encrypted (FTPS), or no session at all: a server
  // without TLS, or with a certificate that is not trusted, gets nothing,
  // not even the account.
  bool UseTls = false;
};

// From the FTP server field ("host" or "host:port", see FtpServerField.h),
// the FTP folder field and the FTPS check box. Raises EConvertError for a
// port that is no port.
TFtpSettings FtpSettingsFrom(const std::string& serverField, const std::string& folderField, bool useTls);

// Puts host, port, account, passive mode and encryption into `ftp`.
void ApplyFtpSettings(TNetFTP& ftp, const TFtpSettings& settings);

// Why an FTP job failed, for the user: a TLS failure in Swedish (what is
// wrong and that nothing was sent), anything else as the error says it.
std::string FtpFailureCause(const std::exception& error, const TFtpSettings& settings);

}  // namespace orvella

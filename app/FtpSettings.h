// Where and as whom the program's FTP jobs connect: one value that travels
// with every job's request, formed from the settings fields (or the stored
// settings) in one place.
//
// Threading: any thread.
#pragma once

#include "app/FtpServerField.h"

#include <string>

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
};

// From the FTP server field ("host" or "host:port", see FtpServerField.h)
// and the FTP folder field. Raises EConvertError for a port that is no port.
TFtpSettings FtpSettingsFrom(const std::string& serverField, const std::string& folderField);

// Puts host, port, account and passive mode into `ftp`.
void ApplyFtpSettings(TNetFTP& ftp, const TFtpSettings& settings);

#include "app/FtpSettings.h"

#include "ftp/NetFTP.h"

TFtpSettings FtpSettingsFrom(const std::string& serverField, const std::string& folderField) {
  const TFtpServerAddress server = ParseFtpServer(serverField);
  TFtpSettings settings;
  settings.Host = server.Host;
  settings.Port = server.Port;
  settings.Folder = folderField;
  return settings;
}

void ApplyFtpSettings(TNetFTP& ftp, const TFtpSettings& settings) {
  ftp.Host = settings.Host;
  ftp.Port = settings.Port;
  ftp.User = settings.User;
  ftp.Password = settings.Password;
  ftp.Passive = true;
}

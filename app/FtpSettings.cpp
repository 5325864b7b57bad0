/*
 * Turns the settings page's fields into one TFtpSettings, copies those settings onto a TNetFTP
 * before it connects, and turns a failed job's exception into the line the user sees.
 * FtpSettingsFrom parses the server field before it builds anything, so a bad port raises before
 * any settings value exists. FtpFailureCause reads the failure reason from an ENetTlsError and
 * picks one fixed text for each reason.
 */
#include "app/FtpSettings.h"

#include "app/JobTexts.h"
#include "ftp/NetException.h"
#include "ftp/NetFTP.h"

namespace orvella {

TFtpSettings FtpSettingsFrom(const std::string& serverField, const std::string& folderField, bool useTls) {
  // Parsed first: an EConvertError for the port leaves the function before any field is set.
  const TFtpServerAddress server = ParseFtpServer(serverField);
  TFtpSettings settings;
  settings.Host = server.Host;
  settings.Port = server.Port;
  settings.Folder = folderField;
  settings.UseTls = useTls;
  return settings;
}

void ApplyFtpSettings(TNetFTP& ftp, const TFtpSettings& settings) {
  ftp.Host = settings.Host;
  ftp.Port = settings.Port;
  ftp.User = settings.User;
  ftp.Password = settings.Password;
  // Passive mode is set whatever the settings hold; no field of TFtpSettings controls it.
  ftp.Passive = true;
  ftp.UseTls = settings.UseTls;
}

std::string FtpFailureCause(const std::exception& error, const TFtpSettings& settings) {
  // Only ENetTlsError carries a reason; any other exception is shown with its own what() text.
  const auto* tls = dynamic_cast<const ENetTlsError*>(&error);
  if (tls == nullptr) return error.what();
  switch (tls->Reason()) {
    case TNetTlsFailure::NotOffered: return kTlsNotOffered;
    case TNetTlsFailure::Untrusted: return kTlsUntrusted;
    case TNetTlsFailure::Expired: return kTlsExpired;
    // The only reason whose text names the host, so the user sees which name the certificate
    // failed to match.
    case TNetTlsFailure::WrongHost: return std::string(kTlsWrongHost) + settings.Host + kTlsNothingSent;
    case TNetTlsFailure::Unavailable: return kTlsUnavailable;
    // Failed, and any reason no case lists, reaches the general text, with the engine's message
    // added in parentheses.
    case TNetTlsFailure::Failed: break;
  }
  return std::string(kTlsFailed) + " (" + tls->what() + ")";
}

}  // namespace orvella

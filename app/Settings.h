// Where the program keeps its settings in the per-user registry, and the
// reading of the database location that the database application keeps
// there. The window loads and saves the settings itself (foUppgradering).
//
// Threading: any thread; each call uses a registry object of its own.
#pragma once

#include <string>

namespace orvella {

// Every key is opened with create-if-missing; each setting is a key of its
// own holding one string value named "1".
inline constexpr const char* kCompanyKey = "\\Software\\Orvella\\Företag 1\\";
inline constexpr const char* kStartKey = "\\Software\\Orvella\\Företag 1\\Uppgradering\\Start\\";
inline constexpr const char* kServerFtpKey = "\\Software\\Orvella\\Företag 1\\Uppgradering\\ServerFTP\\";
inline constexpr const char* kSokvagFtpKey = "\\Software\\Orvella\\Företag 1\\Uppgradering\\SokvagFTP\\";
inline constexpr const char* kSokvagBackupKey = "\\Software\\Orvella\\Företag 1\\Uppgradering\\SokvagBackup\\";
// Encrypted FTP (FTPS): "True" or "False", written by "Spara" with the
// fields of its page; anything but "True" (a first start too) means off.
inline constexpr const char* kFtpsKey = "\\Software\\Orvella\\Företag 1\\Uppgradering\\FTPS\\";
inline constexpr const char* kTicked = "True";
inline constexpr const char* kNotTicked = "False";
inline constexpr const char* kSettingValue = "1";
inline constexpr const char* kDatabaseLocationValue = "SokvagDatabas";


struct TDatabaseLocation {
  std::string Server;  // before the first ":", empty when there is none
  std::string Path;    // after the first ":", or the whole text
};

TDatabaseLocation SplitDatabaseLocation(const std::string& location);

// Reads SokvagDatabas under the company key (creating the key when missing)
// and splits it. A missing value gives two empty texts. Raises
// ERegistryException "Invalid data type for 'SokvagDatabas'" for a value
// that is not a string, and when the store cannot be read.
TDatabaseLocation ReadDatabaseLocation();

// The value "1" of the setting's key (kServerFtpKey, ...), as stored; empty
// when missing. Raises ERegistryException for a value that is not a string.
std::string ReadSetting(const char* key);

}  // namespace orvella

// The Swedish texts of the jobs and their progress fields, each once: the
// window and the unattended run show the same words.
#pragma once

// Files of the upgrade and the test, in the current folder.

namespace orvella {

inline constexpr const char* kProgramFile = "Orvella2.exe";
inline constexpr const char* kProbeFile = "Orvella2.dsk";
// The backup folder's subfolder for the archives.
inline constexpr const char* kArchiveFolderName = "Archive";

// Progress texts, shown while a job runs (and written back by a page change).
inline constexpr const char* kProgramProgress = "Uppgradering - pågår under några minuter ...";
inline constexpr const char* kDatabaseProgress = "Kopiering - pågår under någon minut ...";
inline constexpr const char* kTransmissionProgress = "Databasen sänds - pågår under några minuter ...";

// The upgrade and the FTP test.
inline constexpr const char* kUpgradeDone = "Uppgradering av Orvella är klar!";
inline constexpr const char* kUpgradeFailed = "Uppgradering misslyckades. Kontrollera inställningarna!";
inline constexpr const char* kTestStarting = "Test av kommunikation med FTP-servern.";
inline constexpr const char* kTestWait = "Tryck Ok och vänta några sekunder";
inline constexpr const char* kTestWorks = "Kommunikationen med FTP-servern fungerar!";
inline constexpr const char* kTestFailed = "Fel på kommunikationen. Kontrollera inställningarna!";

// An FTP job with encryption that could not be encrypted. Nothing was sent
// to the server, not even the account.
inline constexpr const char* kTlsNothingSent = ". Inget har skickats till servern";
inline constexpr const char* kTlsNotOffered =
    "Servern erbjuder inte krypterad överföring (FTPS). Inget har skickats till servern";
inline constexpr const char* kTlsUntrusted = "Serverns certifikat är inte betrott. Inget har skickats till servern";
inline constexpr const char* kTlsExpired =
    "Serverns certifikat har gått ut eller är ännu inte giltigt. Inget har skickats till servern";
inline constexpr const char* kTlsWrongHost = "Serverns certifikat gäller inte för ";  // + host + kTlsNothingSent
inline constexpr const char* kTlsUnavailable = "Krypterad överföring (FTPS) är inte tillgänglig på den här datorn";
inline constexpr const char* kTlsFailed = "Den krypterade förbindelsen med servern misslyckades";

// What keeps the upgrade from changing the program file, and the offer to
// upgrade with administrator rights when its folder cannot be written.
inline constexpr const char* kProgramInUse = "Orvella är igång. Stäng Orvella och uppgradera igen!";
inline constexpr const char* kFolderNotWritable = "Uppgradering misslyckades. Programmappen är skrivskyddad!";
inline constexpr const char* kElevationQuestion =
    "Programmappen går inte att skriva i. Vill du uppgradera med administratörsbehörighet?";
inline constexpr const char* kElevationDeclined = "Uppgradering avbruten. Programmappen är skrivskyddad!";

// The backup.
inline constexpr const char* kBackupDone = "Databasen är kopierad till: ";  // + the backup folder
inline constexpr const char* kBackupFailed = "Fel har uppstått! Databasen kunde inte säkerhetskopieras.";

// The transmission.
inline constexpr const char* kSent = "Databasen är kopierad och sänd till mottagaren";
inline constexpr const char* kNotSent = "Fel har uppstått! Databasen kunde inte sändas";
inline constexpr const char* kNotCompressed = "Fel har uppstått! Databasen kunde inte komprimeras";

}  // namespace orvella

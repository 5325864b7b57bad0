// The working values that the window's operations share for the whole run.
// Texts start empty and flags false; each keeps its last value between
// operations.
//
// Threading: written on the main thread, except UploadOk, which the upload
// worker also writes. The worker reads BackupDirectory, ArchiveFileName,
// UploadHost, UploadPort and UploadDirectory, which the main thread writes
// before the worker is created and not again until the window has destroyed
// (joined) that worker.
#pragma once

#include <string>

inline std::string CurrentFtpFile;   // the file being fetched: "Orvella2.exe" or "Orvella2.dsk"
inline std::string DatabaseServer;   // from the database location
inline std::string DatabasePath;     // from the database location
inline std::string BackupDirectory;  // the backup folder with its trailing separator
inline std::string BackupFileName;   // "Orvella_" + date stamp + ".gbk"
inline std::string ArchiveFileName;  // "Orvella_" + date stamp + ".zip"
inline std::string UploadHost;
inline int UploadPort = 21;         // from "host:port" in the FTP server field
inline std::string UploadDirectory;
inline bool UploadOk = false;
inline bool BackupOk = false;

// The upload worker of a transmission.
//
// Threading: see CallbackThread.h; the window owns the worker and destroys it
// on the main thread, which breaks a running upload off (its sockets are
// shut) and joins it. The worker reads the working values UploadHost,
// UploadPort, UploadDirectory, BackupDirectory and ArchiveFileName, which
// the main thread writes before creating it and not again until it is
// destroyed.
#pragma once

#include "app/CallbackThread.h"

#include <memory>
#include <string>

class TNetFTP;

// Report codes of an upload.
inline constexpr int kUploadSucceeded = 3;
inline constexpr int kUploadFailed = 4;

// Uploads BackupDirectory + "Archive/" + ArchiveFileName under the name it is
// given into UploadDirectory on UploadHost:UploadPort, replacing a remote
// file of that name, and reports once, unless stopped first:
// kUploadSucceeded when the server accepted the upload with its closing
// reply, kUploadFailed for any error on the way (connection, login,
// directory, local file, refused or broken-off transfer).
class TUploadThread final : public TCallbackThread {
 public:
  // Starts running at once.
  TUploadThread(const std::string& fileName, TCallbackEvent callback);
  // Breaks a running upload off and joins the worker.
  ~TUploadThread() override;

 protected:
  void Execute() override;
  void BreakOff() override;

 private:
  std::string FFileName;
  std::unique_ptr<TNetFTP> FFtp;
};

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

// How long the worker waits for each answer while it removes the partial
// archive of a failed upload, in milliseconds.
inline constexpr int kCleanupReplyBound = 1500;

// Uploads BackupDirectory + "Archive/" + ArchiveFileName under the name it is
// given into UploadDirectory on UploadHost:UploadPort, replacing a remote
// file of that name, and reports once, unless stopped first:
// kUploadSucceeded when the server accepted the upload with its closing
// reply, kUploadFailed for any error on the way (connection, login,
// directory, local file, refused or broken-off transfer). An upload that
// failed or was broken off once its command had gone out is followed, while
// the server still answers, by a DELE of that name (each wait bounded by
// kCleanupReplyBound), so that no truncated archive stays on the server
// under the day's name.
//
// Stopping the worker (Terminate) during the transfer breaks off only the
// data connection, with a reset, and leaves the body that cleanup within
// kWorkerCleanupBound; at any other moment, and when that bound runs out,
// every connection is broken off at once.
class TUploadThread final : public TCallbackThread {
 public:
  // Starts running at once.
  TUploadThread(const std::string& fileName, TCallbackEvent callback);
  // Breaks a running upload off and joins the worker.
  ~TUploadThread() override;

 protected:
  void Execute() override;
  void BreakOff() override;
  void BreakOffNow() override;

 private:
  // DELE of the remote name after a failed upload, while the server answers.
  void removePartialUpload();

  std::string FFileName;
  std::unique_ptr<TNetFTP> FFtp;
};

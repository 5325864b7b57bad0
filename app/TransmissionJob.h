// The transmission of the day's backup: the backup file is compressed into
// the day's archive in the backup folder's "Archive" subfolder, then the
// archive is uploaded to the maker's FTP server.
//
// The archive is written beside the day's archive under a temporary name
// and takes its place only when it holds the backup: an archive without it
// (no backup of the day, or one left out by the answer to the archiver's
// question) is nothing worth sending, and the day's archive stays as it
// was. The upload replaces a remote archive of that name (STOR): a second
// upload on the same day must not be glued onto the end of the first. An
// upload that failed or was broken off once its command had gone out is
// followed, while the server still answers, by a DELE of that name, so that
// no truncated archive stays on the server under the day's name.
//
// The archiver's question for a backup it cannot read (Abort, Retry,
// Ignore) goes to the observer, and the job waits for the answer.
//
// Threading: as UpgradeJob.h. Destroying a running job breaks it off: the
// compression's temporary archive is removed; during the upload only the
// data connection is broken off first, leaving the job its cleanup on the
// server within the worker's bounds.
#pragma once

#include "app/FtpSettings.h"
#include "app/JobObserver.h"
#include "app/JobWorker.h"

#include <functional>
#include <memory>
#include <string>

namespace orvella {

class FileSystem;
class TNetFTP;

enum class TTransmissionOutcome {
  Sent,           // the server confirmed the whole archive
  NotCompressed,  // no archive that holds the day's backup could be written
  NotSent,        // the upload failed: Cause says why
};

struct TTransmissionRequest {
  std::string BackupDirectory;  // with its trailing separator
  std::string BackupFileName;   // "Orvella_" + stamp + ".gbk"
  TFtpSettings Ftp;
  FileSystem* Files = nullptr;  // what the archiver reads and writes through; the system's when null
};

// How long the job waits for each answer while it removes the partial
// archive of a failed upload, in milliseconds.
inline constexpr int kCleanupReplyBound = 1500;

// "Orvella_<stamp>.zip" for "Orvella_<stamp>.gbk".
std::string ArchiveNameFor(const std::string& backupFileName);

class TTransmissionJob {
 public:
  using TResult = TJobResult<TTransmissionOutcome>;
  using TFinished = std::function<void(const TResult&)>;

  TTransmissionJob(TTransmissionRequest request, TJobObserver& observer, TFinished finished);
  ~TTransmissionJob();

  void Start();
  void Stop();
  void Wait();
  bool Running() const { return FWorker.Running(); }

  // The local archive's path: the backup folder's "Archive" subfolder.
  std::string ArchivePath() const;

 private:
  class TPrompt;
  TResult Run(std::stop_token stop);
  bool Compress(std::stop_token stop, std::string& cause);
  void Upload(std::stop_token stop);
  void RemovePartialUpload(const std::string& remoteName);

  const TTransmissionRequest FRequest;
  TJobObserver& FObserver;
  TFinished FFinished;
  std::unique_ptr<TNetFTP> FFtp;
  TJobWorker FWorker;
};

}  // namespace orvella

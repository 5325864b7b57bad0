// The upgrade of the product's program file, and the FTP test that fetches
// the probe file the same way.
//
// The upgrade keeps the present "Orvella2.exe" as "Orvella2_<stamp>.exe"
// (a dated copy of the day that exists already is kept: it holds the
// program from before the day's first upgrade), then downloads the new one
// into a file beside it, which replaces the program file only after the
// server confirmed the whole transfer and only when it is a Windows program
// of the size the server announced. Before any of that it looks whether the
// program file is in use or its folder cannot be written, and stops with
// that outcome, so that the user learns what to mend; a copy or replacement
// that fails later for one of these reasons ends the same way. The test
// downloads "Orvella2.dsk", tells that the communication works (a message
// the job waits on) and removes the file again.
//
// Threading: construct, Start, Stop and destroy on one thread (the window's
// main thread, or the unattended run's); the observer and `finished` are
// called on the job's worker. Destroying a running job breaks it off: the
// partial download is removed and the program file stays as it was.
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

// How an upgrade or a test ended. The view has a text for each.
enum class TUpgradeOutcome {
  Upgraded,           // the new program file is in place
  ProbeFetched,       // the test's probe came and is removed again
  DownloadFailed,     // refused, broken off or not a program: nothing replaced
  Error,              // the dated copy, the connection or the login failed: Cause says why
  ProgramInUse,       // the program file is held by a running program: nothing replaced
  FolderNotWritable,  // the program's folder takes no new file: nothing replaced
};

struct TUpgradeRequest {
  bool Probe = false;  // the FTP test rather than the upgrade
  TFtpSettings Ftp;
  std::string DateStamp;       // of the dated copy
  FileSystem* Files = nullptr; // the files of the dated copy and the check; the system's when null
};

class TUpgradeJob {
 public:
  using TResult = TJobResult<TUpgradeOutcome>;
  using TFinished = std::function<void(const TResult&)>;

  TUpgradeJob(TUpgradeRequest request, TJobObserver& observer, TFinished finished);
  ~TUpgradeJob();

  // Runs the job on its worker; `finished` comes once at its end.
  void Start();
  // Breaks a running job off and joins its worker (bounded).
  void Stop();
  // Waits for the job's end without breaking it off.
  void Wait();
  bool Running() const { return FWorker.Running(); }

  // The file the job fetches: "Orvella2.exe" or "Orvella2.dsk".
  const char* FileName() const;

 private:
  TResult Run(std::stop_token stop);
  TResult Fetch(std::stop_token stop);
  TUpgradeOutcome ObstacleOutcome(TUpgradeOutcome otherwise);
  static const char* TextOf(TUpgradeOutcome outcome, bool probe);
  void MakeDatedCopy();
  bool HoldsAProgram(const std::string& path, int64_t announcedSize);
  void WatchProgress(int64_t announcedSize);

  const TUpgradeRequest FRequest;
  TJobObserver& FObserver;
  TFinished FFinished;
  FileSystem& FFiles;
  std::unique_ptr<TNetFTP> FFtp;
  TJobWorker FWorker;
};

}  // namespace orvella

// The backup request: the database server is asked, through its service
// manager, to write a backup of the product's database into the backup
// folder; the job then reads the service's output to its end (the server
// accepts requests it cannot carry out and tells so only there) and takes
// the server's verdict. The database client library is bound by this job
// alone, when it runs.
//
// Threading: as UpgradeJob.h. Destroying a running job stops the reading at
// the next line of output and detaches: the server finishes the backup on
// its own.
#pragma once

#include "app/JobObserver.h"
#include "app/JobWorker.h"

#include <functional>
#include <string>

namespace orvella {

enum class TBackupOutcome {
  Finished,      // the server wrote the backup
  ServerFailed,  // the server accepted the request and then reported a failure
  Refused,       // the server refused the request when it was sent
  NotMade,       // no request was made: no client library, no server, login refused
};

struct TBackupRequest {
  std::string Server;        // "" for the local machine
  std::string DatabasePath;  // as the server names it
  std::string BackupFile;    // folder, separator and name, as the server sees them
};

// The day's backup file: "Orvella_" + date stamp + ".gbk".
std::string BackupFileNameFor(const std::string& dateStamp);

class TBackupJob {
 public:
  using TResult = TJobResult<TBackupOutcome>;
  using TFinished = std::function<void(const TResult&)>;

  TBackupJob(TBackupRequest request, TJobObserver& observer, TFinished finished);
  ~TBackupJob();

  void Start();
  void Stop();
  void Wait();
  bool Running() const { return FWorker.Running(); }

 private:
  TResult Run(std::stop_token stop);

  const TBackupRequest FRequest;
  TJobObserver& FObserver;
  TFinished FFinished;
  TJobWorker FWorker;
};

}  // namespace orvella

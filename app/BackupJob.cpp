/*
 * Runs one database backup through the server's service manager and maps each way it can end to a
 * TBackupOutcome. Start hands Run to the worker and passes Run's result to the finished callback.
 * Run builds and attaches the service, starts the backup, reads the output while sending throttled
 * progress to the observer, and detaches on every exit once the service exists.
 */
#include "app/BackupJob.h"

#include "app/JobTexts.h"
#include "app/ProgressText.h"
#include "dbservice/DbServices.h"

#include <memory>

namespace orvella {

namespace {

const char kAdministratorUser[] = "user_name=SYSDBA";
const char kAdministratorPassword[] = "password=bramblefx";

std::unique_ptr<TDbBackupService> makeService() {
  auto service = std::make_unique<TDbBackupService>();
  service->SetName("dbBackup");
  service->SetProtocol(TProtocol::TCP);
  service->SetParams({kAdministratorUser, kAdministratorPassword});
  service->SetLoginPrompt(false);
  service->SetVerbose(true);
  service->SetDatabaseName("Orvella");
  return service;
}

// Errors while detaching are swallowed, so cleanup never replaces the result being returned.
void detach(TDbBackupService& service) {
  try {
    if (service.Active()) service.Detach();
  } catch (const std::exception&) {
  }
}

}  // namespace

std::string BackupFileNameFor(const std::string& dateStamp) { return "Orvella_" + dateStamp + ".gbk"; }

TBackupJob::TBackupJob(TBackupRequest request, TJobObserver& observer, TFinished finished)
    : FRequest(std::move(request)), FObserver(observer), FFinished(std::move(finished)) {}

// Stop runs before any member is destroyed, so Run is no longer using the request, observer or
// callback.
TBackupJob::~TBackupJob() { Stop(); }

void TBackupJob::Start() {
  FWorker.Start([this](std::stop_token stop) { FFinished(Run(stop)); });
}

void TBackupJob::Stop() { FWorker.Stop(); }

void TBackupJob::Wait() { FWorker.Wait(); }

TBackupJob::TResult TBackupJob::Run(std::stop_token stop) {
  std::unique_ptr<TDbBackupService> service;
  try {
    service = makeService();  // binds the client library
    service->SetServerName(FRequest.Server);
    service->Attach();
  } catch (const std::exception& error) {
    if (service) detach(*service);
    return {TBackupOutcome::NotMade, kBackupFailed, error.what()};
  }
  // Attach returned without an error but left the service inactive. Nothing was sent, so the
  // result is NotMade with no detail.
  if (!service->Active()) return {TBackupOutcome::NotMade, kBackupFailed, {}};
  try {
    service->SetDatabaseName(FRequest.DatabasePath);
    // Cleared first so that the requested file is the only backup target.
    service->BackupFile().Clear();
    service->BackupFile().Add(FRequest.BackupFile);
    service->SetVerbose(true);
    service->ServiceStart();
  } catch (const std::exception& error) {
    detach(*service);
    return {TBackupOutcome::Refused, kBackupFailed, error.what()};
  }
  // The server's latest line is the progress; the end of the output is its
  // verdict. A stop ends the reading at the next line.
  TResult result{TBackupOutcome::Finished, kBackupDone, {}};
  try {
    TProgressThrottle throttle(FObserver.ProgressInterval());
    std::string line;
    // Every line is read, including those the throttle drops, because the server gives its verdict
    // only at the end of the output.
    while (!stop.stop_requested() && service->GetNextLine(line))
      if (!line.empty() && throttle.Due(TProgressThrottle::TClock::now())) FObserver.Progress(line);
    // This is checked after the loop, so a stop counts as a failure even when the output had just
    // ended.
    if (stop.stop_requested()) result = {TBackupOutcome::ServerFailed, kBackupFailed, "broken off"};
  } catch (const std::exception& error) {
    result = {TBackupOutcome::ServerFailed, kBackupFailed, error.what()};
  }
  detach(*service);
  return result;
}

}  // namespace orvella

#include "app/BackupReader.h"

#include "dbservice/DbServices.h"

#include <string>

TBackupReader::TBackupReader(TDbBackupService& service, TCallbackEvent callback)
    : TCallbackThread(false, std::move(callback)), FService(service) {
  if (!FCreateSuspended) Resume();
}

TBackupReader::~TBackupReader() { Stop(); }

void TBackupReader::Execute() {
  int code = kBackupFinished;
  try {
    std::string line;
    while (!Terminated() && FService.GetNextLine(line)) {
    }
  } catch (...) {
    code = kBackupFailed;
  }
  // Also when stopped: a detached service goes on with the backup on the
  // server's side.
  try {
    if (FService.Active()) FService.Detach();
  } catch (...) {
  }
  Report(std::string(), code);
}

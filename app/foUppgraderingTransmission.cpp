// The window's transmission ("Sänd databas"): the day's backup goes to a
// transmission job, which compresses it into the "Archive" folder and
// uploads the archive; its result sets the page.
#include "app/foUppgradering.h"

#include "app/Application.h"
#include "app/FtpSettings.h"
#include "app/JobTexts.h"
#include "app/MainThreadObserver.h"
#include "controls/ScreenCursor.h"

namespace orvella {

void TfmUppgradering::btExternkopiaClick() {
  if (FBackupInProgress || FTransmission || FUpgrade) return;
  BeginDatabaseOperation(edKompText, kTransmissionProgress);
  TTransmissionRequest request;
  try {
    PrepareBackupNames();
    request.Ftp = FtpSettingsFrom(edServerFTP->text(), edSokvagFTP->text(), cbFTPS->isChecked());
  } catch (const std::exception& error) {
    // Nothing is sent (the database location cannot be read, a server field
    // that names no port): the general error handler says why, and the page
    // shows the failure.
    EndDatabaseOperation();
    HandleException(error);
    edKompText->setText(kNotSent);
    SetStatusLamp(kLampFailure);
    return;
  }
  request.BackupDirectory = FBackupDirectory;
  request.BackupFileName = FBackupFileName;
  request.Files = FFiles;
  FTransmission = std::make_unique<TTransmissionJob>(
      std::move(request), *FObserver, [this](const TTransmissionJob::TResult& result) {
        FObserver->Post([this, result] { RunHandler([&] { TransmissionFinished(result); }); });
      });
  FTransmission->Start();
  UpdateJobButtons();
  // The busy cursor and the disabled buttons stay until the job's result.
}

void TfmUppgradering::TransmissionFinished(const TTransmissionJob::TResult& result) {
  FTransmission.reset();
  if (!FUpgrade) btUppgradera->setEnabled(true);
  edKompText->setText(result.Text);
  SetStatusLamp(result.Outcome == TTransmissionOutcome::Sent ? kLampSuccess : kLampFailure);
  EndDatabaseOperation();
}

}  // namespace orvella

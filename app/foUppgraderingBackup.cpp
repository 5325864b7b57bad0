// The window's backup ("Säkerhetskopiera"): the request goes to a backup
// job; the report comes when both the 30-second timer has ticked and the
// job has the server's verdict, so a backup that failed is never shown as
// done.
#include "app/foUppgradering.h"

#include "app/Application.h"
#include "app/JobTexts.h"
#include "app/MainThreadObserver.h"
#include "app/Settings.h"
#include "controls/ScreenCursor.h"
#include "platform/Files.h"

namespace orvella {

void TfmUppgradering::PrepareBackupNames() {
  const TDatabaseLocation location = ReadDatabaseLocation();
  FDatabaseServer = location.Server;
  FDatabasePath = location.Path;
  btInternkopia->setHint("Servernamn: " + FDatabaseServer + "  " + "Databas: " + FDatabasePath);
  // The backup folder is a path of this system, with its separator.
  FBackupDirectory = edSokvagBackup->text() + kPathSeparator;
  FBackupFileName = BackupFileNameFor(DateStamp());
}

void TfmUppgradering::BeginDatabaseOperation(TTextField* progressField, const char* progressText) {
  btInternkopia->setEnabled(false);
  btExternkopia->setEnabled(false);
  pnDatabasTabla->setVisible(progressField == edDatabasText);
  pnKompTabla->setVisible(progressField == edKompText);
  progressField->setText(progressText);
  SetStatusLamp(kLampNeutral);
  SetScreenCursor(kHourglassCursor);
}

void TfmUppgradering::EndDatabaseOperation() {
  edFramsteg->setText("");
  UpdateJobButtons();
  SetScreenCursor(kDefaultCursor);
}

void TfmUppgradering::btInternkopiaClick() {
  if (FBackupInProgress || FTransmission || FUpgrade) return;
  BeginDatabaseOperation(edDatabasText, kDatabaseProgress);
  try {
    PrepareBackupNames();
  } catch (const std::exception& error) {
    // No request (the database location cannot be read): the general error
    // handler says why, and the page shows the failure at once.
    EndDatabaseOperation();
    HandleException(error);
    SetStatusLamp(kLampFailure);
    edDatabasText->setText(kBackupFailed);
    return;
  }
  FBackupOk = false;
  FBackupReportDue = false;
  FBackupInProgress = true;
  TBackupRequest request{FDatabaseServer, FDatabasePath, FBackupDirectory + FBackupFileName};
  FBackup = std::make_unique<TBackupJob>(std::move(request), *FObserver, [this](const TBackupJob::TResult& result) {
    FObserver->Post([this, result] { RunHandler([&] { BackupFinished(result); }); });
  });
  FBackup->Start();
  tiVisaTabla->setEnabled(true);
  // Both buttons stay disabled until the report: a transmission must not
  // compress a backup file that the server is still writing.
}

void TfmUppgradering::BackupFinished(const TBackupJob::TResult& result) {
  FBackup.reset();
  edFramsteg->setText("");
  FBackupOk = result.Outcome == TBackupOutcome::Finished;
  if (result.Outcome == TBackupOutcome::NotMade && !result.Cause.empty()) {
    // The request was not made (no client library, the server cannot be
    // reached, the login refused): the general error handler says why, and
    // the page shows the failure at once, as the report would.
    tiVisaTabla->setEnabled(false);
    FBackupInProgress = false;
    EndDatabaseOperation();
    ShowMessageBox(TMessageIcon::Stop, kApplicationTitle, GeneralErrorText(result.Cause));
    SetStatusLamp(kLampFailure);
    edDatabasText->setText(kBackupFailed);
    return;
  }
  if (FBackupReportDue) ShowBackupReport();
}

void TfmUppgradering::tiVisaTablaTimer() {
  tiVisaTabla->setEnabled(false);
  if (FBackup) {
    FBackupReportDue = true;
    return;
  }
  ShowBackupReport();
}

void TfmUppgradering::ShowBackupReport() {
  FBackupReportDue = false;
  FBackupInProgress = false;
  if (FBackupOk) {
    SetStatusLamp(kLampSuccess);
    edDatabasText->setText(kBackupDone + edSokvagBackup->text());
  } else {
    SetStatusLamp(kLampFailure);
    edDatabasText->setText(kBackupFailed);
  }
  EndDatabaseOperation();
}

}  // namespace orvella

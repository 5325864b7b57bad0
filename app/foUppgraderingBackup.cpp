// The window's backup request ("Säkerhetskopiera") and its report. Kept apart
// from foUppgradering.cpp because the database client's and the FTP client's
// headers each declare an event type of the same name.
#include "app/foUppgradering.h"

#include "app/Application.h"
#include "app/BackupReader.h"
#include "app/Settings.h"
#include "app/WorkingValues.h"
#include "controls/ScreenCursor.h"
#include "dbservice/DbServices.h"
#include "platform/Files.h"


namespace {

const char kAdministratorUser[] = "user_name=SYSDBA";
const char kAdministratorPassword[] = "password=bramblefx";
const char kBackupReportedFailed[] = "Fel har uppstått! Databasen kunde inte säkerhetskopieras.";

}  // namespace

void TfmUppgradering::CreateBackupService() {
  dbBackup = new TDbBackupService;
  dbBackup->SetName("dbBackup");
  dbBackup->SetProtocol(TProtocol::TCP);
  dbBackup->SetParams({kAdministratorUser, kAdministratorPassword});
  dbBackup->SetLoginPrompt(false);
  dbBackup->SetVerbose(true);
  dbBackup->SetDatabaseName("Orvella");
}

void TfmUppgradering::DestroyBackupService() {
  // The component must outlive the reading of its output.
  FBackupReader.reset();
  delete dbBackup;
  dbBackup = nullptr;
}

void TfmUppgradering::PrepareBackupNames() {
  const TDatabaseLocation location = ReadDatabaseLocation();
  DatabaseServer = location.Server;
  DatabasePath = location.Path;
  btInternkopia->setHint("Servernamn: " + DatabaseServer + "  " + "Databas: " + DatabasePath);
  // The backup folder is a path of this system, with its separator.
  BackupDirectory = edSokvagBackup->text() + kPathSeparator;
  BackupFileName = "Orvella_" + DateStamp() + ".gbk";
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
  btInternkopia->setEnabled(true);
  btExternkopia->setEnabled(true);
  SetScreenCursor(kDefaultCursor);
}

void TfmUppgradering::btInternkopiaClick() {
  BeginDatabaseOperation(edDatabasText, "Kopiering - pågår under någon minut ...");
  try {
    PrepareBackupNames();
    BackupOk = false;
    BackupOk = StartBackup();
  } catch (const std::exception& error) {
    // The request was not made (no database location, the server cannot be
    // reached, the login refused): the general error handler says why, and
    // the page shows the failure at once, as the report would.
    EndDatabaseOperation();
    HandleException(error);
    SetStatusLamp(kLampFailure);
    edDatabasText->setText(kBackupReportedFailed);
    return;
  }
  tiVisaTabla->setEnabled(true);
  // Both buttons stay disabled until the report: a transmission must not
  // compress a backup file that the server is still writing.
}

bool TfmUppgradering::StartBackup() {
  // The last backup's reader has reported; it must be gone before the
  // component is used here again.
  FBackupReader.reset();
  bool result = false;
  dbBackup->SetServerName(DatabaseServer);
  dbBackup->Attach();
  if (dbBackup->Active()) {
    result = true;
    try {
      dbBackup->SetDatabaseName(DatabasePath);
      dbBackup->BackupFile().Clear();
      dbBackup->BackupFile().Add(BackupDirectory + BackupFileName);
      dbBackup->SetVerbose(true);
      dbBackup->ServiceStart();
    } catch (const std::exception&) {
      result = false;
    }
  }
  if (result && dbBackup->Active()) {
    // The server accepts requests it cannot carry out and tells so only in
    // the service's output: it is read to its end without holding the
    // window, and the report waits for that verdict (not only for the
    // timer), so a backup that failed is not shown as done.
    try {
      FBackupReader = std::make_unique<TBackupReader>(*dbBackup, [this](const std::string&, int code) {
        RunHandler([this, code] { BackupFinished(code == kBackupFinished); });
      });
    } catch (...) {
      // No thread to read the output (the system is out of them): leave the
      // server and let the general error handler say why.
      dbBackup->Detach();
      throw;
    }
    FBackupRunning = true;
    return true;
  }
  if (dbBackup->Active()) dbBackup->Detach();
  return result;
}

// The reader has detached the service before it reports.
void TfmUppgradering::BackupFinished(bool serverSucceeded) {
  FBackupRunning = false;
  BackupOk = BackupOk && serverSucceeded;
  if (FBackupReportDue) ShowBackupReport();
}

void TfmUppgradering::tiVisaTablaTimer() {
  tiVisaTabla->setEnabled(false);
  if (FBackupRunning) {
    FBackupReportDue = true;
    return;
  }
  ShowBackupReport();
}

void TfmUppgradering::ShowBackupReport() {
  FBackupReportDue = false;
  if (BackupOk) {
    SetStatusLamp(kLampSuccess);
    edDatabasText->setText("Databasen är kopierad till: " + edSokvagBackup->text());
  } else {
    SetStatusLamp(kLampFailure);
    edDatabasText->setText(kBackupReportedFailed);
  }
  EndDatabaseOperation();
}

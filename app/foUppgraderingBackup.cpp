// The window's backup request ("Säkerhetskopiera") and its report. Kept apart
// from foUppgradering.cpp because the database client's and the FTP client's
// headers each declare an event type of the same name.
#include "app/foUppgradering.h"

#include "app/Application.h"
#include "app/Settings.h"
#include "app/WorkingValues.h"
#include "controls/ScreenCursor.h"
#include "dbservice/DbServices.h"

#include <QMetaObject>

namespace {

const char kAdministratorUser[] = "user_name=SYSDBA";
const char kAdministratorPassword[] = "password=bramblefx";
const char kPathSeparator[] = "/";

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
  JoinBackupReader();
  delete dbBackup;
  dbBackup = nullptr;
}

void TfmUppgradering::JoinBackupReader() {
  if (FBackupReader.joinable()) FBackupReader.join();
}

void TfmUppgradering::PrepareBackupNames() {
  const TDatabaseLocation location = ReadDatabaseLocation();
  DatabaseServer = location.Server;
  DatabasePath = location.Path;
  btInternkopia->setToolTip(
      QString::fromStdString("Servernamn: " + DatabaseServer + "  " + "Databas: " + DatabasePath));
  BackupDirectory = edSokvagBackup->text().toStdString() + kPathSeparator;
  BackupFileName = "Orvella_" + DateStamp() + ".gbk";
}

void TfmUppgradering::BeginDatabaseOperation(TTextField* progressField, const char* progressText) {
  btInternkopia->setEnabled(false);
  btExternkopia->setEnabled(false);
  pnDatabasTabla->setVisible(progressField == edDatabasText);
  pnKompTabla->setVisible(progressField == edKompText);
  progressField->setText(QString::fromUtf8(progressText));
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
  } catch (...) {
    EndDatabaseOperation();
    throw;
  }
  tiVisaTabla->setEnabled(true);
  // Both buttons stay disabled until the report: a transmission must not
  // compress a backup file that the server is still writing.
}

bool TfmUppgradering::StartBackup() {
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
    // the service's output: read it to its end without holding the window,
    // and detach when the reading is done.
    try {
      FBackupReader = std::thread([this] {
        bool succeeded = true;
        try {
          dbBackup->ReadOutputToEnd();
        } catch (...) {
          succeeded = false;
        }
        QMetaObject::invokeMethod(
            this, [this, succeeded] { RunHandler([this, succeeded] { BackupFinished(succeeded); }); },
            Qt::QueuedConnection);
      });
    } catch (...) {
      // No thread to read the output (the system is out of them): leave the
      // server and let the general error handler say why.
      dbBackup->Detach();
      throw;
    }
    // Set only once the reader runs; its report is queued to this thread, so
    // it cannot arrive before this.
    FBackupRunning = true;
    return true;
  }
  if (dbBackup->Active()) dbBackup->Detach();
  return result;
}

void TfmUppgradering::BackupFinished(bool serverSucceeded) {
  JoinBackupReader();
  FBackupRunning = false;
  BackupOk = BackupOk && serverSucceeded;
  struct ReportWhenDue {
    TfmUppgradering* window;
    ~ReportWhenDue() {
      if (window->FBackupReportDue) window->ShowBackupReport();
    }
  } reportWhenDue{this};
  if (dbBackup->Active()) dbBackup->Detach();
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
    edDatabasText->setText(QString::fromUtf8("Databasen är kopierad till: ") + edSokvagBackup->text());
  } else {
    SetStatusLamp(kLampFailure);
    edDatabasText->setText(QString::fromUtf8("Fel har uppstått! Databasen kunde inte säkerhetskopieras."));
  }
  EndDatabaseOperation();
}

// The window's transmission ("Sänd databas"): the day's backup compressed
// into the "Archive" folder on the main thread, then uploaded by a
// TUploadThread that reports back through UploadFinished.
#include "app/foUppgradering.h"

#include "app/Application.h"
#include "app/FtpServerField.h"
#include "app/Settings.h"
#include "app/UploadThread.h"
#include "app/WorkingValues.h"
#include "controls/ScreenCursor.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "zip/ZipArchiver.h"


namespace {

const std::string kArchiveFolder = std::string("Archive") + kPathSeparator;
const uint32_t kArchiveAttributes = 0x28BF;
const char kNotSent[] = "Fel har uppstått! Databasen kunde inte sändas";

}  // namespace

// The archiver's questions, question boxes on the main thread through the
// window's presenter like every other box: Abort, Retry or Ignore when a file
// cannot be stored; Yes, No, No to all or Yes to all before an entry is
// replaced.
class TfmUppgradering::TCompressionPrompt : public TZipFailurePrompt {
 public:
  TZipFailureAnswer AskOnFailure(const std::string& text, bool retryAllowed) override {
    TMessageButtons buttons{TMessageButton::Abort};
    if (retryAllowed) buttons.push_back(TMessageButton::Retry);
    buttons.push_back(TMessageButton::Ignore);
    switch (ShowMessageBox(TMessageIcon::Question, kApplicationTitle, text, buttons)) {
      case TMessageButton::Retry:
        return TZipFailureAnswer::Retry;
      case TMessageButton::Ignore:
        return TZipFailureAnswer::Ignore;
      default:
        return TZipFailureAnswer::Abort;
    }
  }

  // Asked only when an archiver replaces entries by asking (the window's never does).
  TZipOverwriteAnswer AskOverwrite(const std::string& text) override {
    const TMessageButtons buttons{TMessageButton::Yes, TMessageButton::No, TMessageButton::NoToAll,
                                  TMessageButton::YesToAll};
    switch (ShowMessageBox(TMessageIcon::Question, kApplicationTitle, text, buttons)) {
      case TMessageButton::Yes:
        return TZipOverwriteAnswer::Yes;
      case TMessageButton::YesToAll:
        return TZipOverwriteAnswer::YesToAll;
      case TMessageButton::NoToAll:
        return TZipOverwriteAnswer::NoToAll;
      default:
        return TZipOverwriteAnswer::No;
    }
  }
};

void TfmUppgradering::CreateArchiver() {
  FCompressionPrompt = new TCompressionPrompt;
  zKomprimering = new TZipArchiver;
  zKomprimering->SetName("zKomprimering");
  zKomprimering->SetCompressionLevel(clFastest);
  zKomprimering->SetCompressionMode(1);
  zKomprimering->Options().FlushBuffers = true;
  zKomprimering->Options().OEMFileNames = true;
  // Zip64 records only in an archive that needs them (a backup over 4 GiB):
  // every smaller archive is the classic format.
  zKomprimering->SetZip64Mode(zmAuto);
  zKomprimering->SetFailurePrompt(FCompressionPrompt);
}

void TfmUppgradering::DestroyArchiver() {
  delete zKomprimering;
  zKomprimering = nullptr;
  delete FCompressionPrompt;
  FCompressionPrompt = nullptr;
}

void TfmUppgradering::btExternkopiaClick() {
  BeginDatabaseOperation(edKompText, "Databasen sänds - pågår under några minuter ...");
  try {
    PrepareBackupNames();
  } catch (const std::exception& error) {
    // Nothing is sent (the database location cannot be read): the general
    // error handler says why, and the page shows the failure.
    EndDatabaseOperation();
    HandleException(error);
    edKompText->setText(kNotSent);
    SetStatusLamp(kLampFailure);
    return;
  }
  if (CompressBackup()) {
    // The busy cursor and the disabled buttons stay until the worker reports.
    StartUpload();
    return;
  }
  edKompText->setText("Fel har uppstått! Databasen kunde inte komprimeras");
  SetStatusLamp(kLampFailure);
  EndDatabaseOperation();
}

// The archive is written beside the day's archive under a temporary name and
// takes its place only when it holds the backup: an archive without it (no
// backup of the day, or one left out by Abort or Ignore) is nothing worth
// sending, and the day's archive stays as it was.
bool TfmUppgradering::CompressBackup() {
  std::string partial;
  try {
    ArchiveFileName = BackupFileName.substr(0, BackupFileName.size() - 4) + ".zip";
    const std::string archive = BackupDirectory + kArchiveFolder + ArchiveFileName;
    partial = ReserveFileBeside(archive);
    zKomprimering->SetFileName(partial);
    zKomprimering->Open(fmCreate);
    zKomprimering->SetBaseDir(BackupDirectory);
    zKomprimering->AddMatching(BackupFileName, kArchiveAttributes, "");
    const bool holdsBackup = zKomprimering->IndexOf(BackupFileName) >= 0;
    zKomprimering->Close();
    if (holdsBackup) {
      ReplaceInOneStep(partial, archive);
      return true;
    }
  } catch (const std::exception&) {
    // The archive is released before its file is removed.
    zKomprimering->Close();
  }
  if (!partial.empty()) SystemFileSystem().DeleteFile(partial);
  return false;
}

void TfmUppgradering::StartUpload() {
  // The last worker has reported; it must be gone before the working values
  // it read are written again.
  FUpload.reset();
  UploadOk = true;
  try {
    const TFtpServerAddress server = ParseFtpServer(edServerFTP->text());
    UploadHost = server.Host;
    UploadPort = server.Port;
    const std::string directory = edSokvagFTP->text();
    // A directory given without its leading "/" keeps all its characters:
    // "foretag/x" is "/foretag/x", not "/foretag/".
    UploadDirectory = directory.starts_with("/") ? directory : "/" + directory;
    FTransmitting = true;
    btUppgradera->setEnabled(false);
    FUpload = std::make_unique<TUploadThread>(ArchiveFileName, [this](const std::string& text, int code) {
      RunHandler([&] { UploadFinished(text, code); });
    });
  } catch (const EConvertError&) {
    // A port that is no port is the user's to see; the window still leaves
    // its uploading state.
    UploadOk = false;
    UploadFinished(std::string(), kUploadFailed);
    throw;
  } catch (const std::exception&) {
    UploadOk = false;
    UploadFinished(std::string(), kUploadFailed);
  }
}

void TfmUppgradering::UploadFinished(const std::string& /*text*/, int code) {
  btInternkopia->setEnabled(true);
  btExternkopia->setEnabled(true);
  if (FTransmitting) {
    FTransmitting = false;
    btUppgradera->setEnabled(true);
  }
  if (code == kUploadSucceeded) {
    edKompText->setText("Databasen är kopierad och sänd till mottagaren");
    SetStatusLamp(kLampSuccess);
    SetScreenCursor(kDefaultCursor);
  } else if (code == kUploadFailed) {
    edKompText->setText(kNotSent);
    SetStatusLamp(kLampFailure);
    SetScreenCursor(kDefaultCursor);
  }
}

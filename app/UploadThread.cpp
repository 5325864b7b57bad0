#include "app/UploadThread.h"

#include "app/WorkingValues.h"
#include "ftp/NetFTP.h"
#include "platform/Files.h"

namespace {

const char kFtpUser[] = "286542-gbmvtq";
const char kFtpPassword[] = "vintra5839";
const std::string kArchiveFolder = std::string("Archive") + kPathSeparator;

}  // namespace

TUploadThread::TUploadThread(const std::string& fileName, TCallbackEvent callback)
    : TCallbackThread(false, std::move(callback)), FFileName(fileName), FFtp(std::make_unique<TNetFTP>()) {
  if (!FCreateSuspended) Resume();
}

TUploadThread::~TUploadThread() {
  // The body uses FFtp: it must have ended before the members go.
  Stop();
}

void TUploadThread::BreakOff() { FFtp->BreakOffTransfer(); }

void TUploadThread::BreakOffNow() { FFtp->BreakOff(); }

void TUploadThread::removePartialUpload() {
  // The server has the command's file open or written in part: a STOR that
  // did not end in its closing reply leaves a truncated archive under the
  // day's name, which must not stay there. A control connection that is gone
  // or does not answer leaves nothing more to do.
  if (!FFtp->TransferMayHaveStarted() || !FFtp->Connected()) return;
  try {
    FFtp->ReadTimeout = kCleanupReplyBound;
    FFtp->Delete(FFileName);
  } catch (...) {
  }
}

void TUploadThread::Execute() {
  int code = kUploadFailed;
  try {
    UploadOk = true;
    FFtp->Host = UploadHost;
    FFtp->Port = UploadPort;
    FFtp->User = kFtpUser;
    FFtp->Password = kFtpPassword;
    FFtp->Passive = true;
    FFtp->OpenSession();
    if (FFtp->Connected() && !Terminated()) {
      FFtp->ChangeDirectory(UploadDirectory);
      FFtp->TransferType(ftBinary);
      if (Terminated()) UploadOk = false;
      // STOR, not APPE: a second upload on the same day must replace the
      // archive, not be glued onto its end.
      if (UploadOk) {
        try {
          FFtp->UploadFile(BackupDirectory + kArchiveFolder + ArchiveFileName, FFileName, false);
        } catch (...) {
          removePartialUpload();
          throw;
        }
      }
      // Success is decided by the server's closing reply, which UploadFile
      // reads before it returns, not by the end of the data transfer: a
      // transfer that breaks off, or an archive the server refuses at its
      // end, is no upload. So no end-of-transfer handler reports here.
      if (UploadOk) code = kUploadSucceeded;
    }
  } catch (...) {
    UploadOk = false;
  }
  try {
    FFtp->HangUp();
  } catch (...) {
  }
  Report(std::string(), code);
}

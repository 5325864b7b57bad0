#include "app/UploadThread.h"

#include "app/WorkingValues.h"
#include "ftp/NetFTP.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <thread>

namespace {

const char kFtpUser[] = "286542-gbmvtq";
const char kFtpPassword[] = "vintra5839";
const char kArchiveFolder[] = "Archive/";

}  // namespace

TCallbackThread::TCallbackThread(bool createSuspended, TCallbackEvent callback)
    : FCreateSuspended(createSuspended), FCallback(std::move(callback)) {}

TCallbackThread::~TCallbackThread() = default;

void TCallbackThread::Resume() {
  if (FStarted) return;
  FStarted = true;
  std::thread([this] {
    try {
      Execute();
    } catch (...) {
    }
    delete this;
  }).detach();
}

void TCallbackThread::Report(const std::string& text, int code) {
  FText = text;
  FCode = code;
  auto step = [this] {
    if (FCallback) FCallback(FText, FCode);
  };
  QCoreApplication* application = QCoreApplication::instance();
  if (!application || QThread::currentThread() == application->thread())
    step();
  else
    QMetaObject::invokeMethod(application, step, Qt::BlockingQueuedConnection);
}

TUploadThread::TUploadThread(const std::string& fileName, TCallbackEvent callback)
    : TCallbackThread(false, std::move(callback)), FFileName(fileName), FFtp(std::make_unique<TNetFTP>()) {
  if (!FCreateSuspended) Resume();
}

TUploadThread::~TUploadThread() = default;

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
      if (UploadOk) FFtp->UploadFile(BackupDirectory + kArchiveFolder + ArchiveFileName, FFileName, false);
      // UploadFile returns only after the server accepted the closing reply.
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

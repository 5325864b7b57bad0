#include "app/TransmissionJob.h"

#include "app/CountingFiles.h"
#include "app/JobTexts.h"
#include "app/ProgressText.h"
#include "ftp/NetFTP.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "zip/ZipArchiver.h"

#include <mutex>

namespace orvella {

namespace {

const uint32_t kArchiveAttributes = 0x28BF;

}  // namespace

std::string ArchiveNameFor(const std::string& backupFileName) {
  const size_t keep = backupFileName.size() >= 4 ? backupFileName.size() - 4 : 0;
  return backupFileName.substr(0, keep) + ".zip";
}

// The archiver's questions, put to the job's observer.
class TTransmissionJob::TPrompt : public TZipFailurePrompt {
 public:
  TPrompt(TJobObserver& observer, std::stop_token stop) : FObserver(observer), FStop(std::move(stop)) {}

  TZipFailureAnswer AskOnFailure(const std::string& text, bool retryAllowed) override {
    TMessageButtons buttons{TMessageButton::Abort};
    if (retryAllowed) buttons.push_back(TMessageButton::Retry);
    buttons.push_back(TMessageButton::Ignore);
    // A job that is being stopped gives up the file.
    if (FStop.stop_requested()) return TZipFailureAnswer::Abort;
    switch (FObserver.Ask(TMessageIcon::Question, text, buttons, FStop)) {
      case TMessageButton::Retry:
        return FStop.stop_requested() ? TZipFailureAnswer::Abort : TZipFailureAnswer::Retry;
      case TMessageButton::Ignore:
        return TZipFailureAnswer::Ignore;
      default:
        return TZipFailureAnswer::Abort;
    }
  }

 private:
  TJobObserver& FObserver;
  std::stop_token FStop;
};

TTransmissionJob::TTransmissionJob(TTransmissionRequest request, TJobObserver& observer, TFinished finished)
    : FRequest(std::move(request)),
      FObserver(observer),
      FFinished(std::move(finished)),
      FFtp(std::make_unique<TNetFTP>()) {}

TTransmissionJob::~TTransmissionJob() { Stop(); }

void TTransmissionJob::Start() {
  FWorker.Start([this](std::stop_token stop) { FFinished(Run(stop)); }, [this] { FFtp->BreakOff(); });
}

void TTransmissionJob::Stop() { FWorker.Stop(); }

void TTransmissionJob::Wait() { FWorker.Wait(); }

std::string TTransmissionJob::ArchivePath() const {
  return FRequest.BackupDirectory + kArchiveFolderName + kPathSeparator + ArchiveNameFor(FRequest.BackupFileName);
}

TTransmissionJob::TResult TTransmissionJob::Run(std::stop_token stop) {
  std::string cause;
  if (!Compress(stop, cause)) return {TTransmissionOutcome::NotCompressed, kNotCompressed, cause};
  try {
    Upload(stop);
  } catch (const std::exception& error) {
    return {TTransmissionOutcome::NotSent, kNotSent, FtpFailureCause(error, FRequest.Ftp)};
  }
  return {TTransmissionOutcome::Sent, kSent, {}};
}

bool TTransmissionJob::Compress(std::stop_token stop, std::string& cause) {
  FileSystem& real = FRequest.Files ? *FRequest.Files : SystemFileSystem();
  int64_t backupSize = -1;
  if (auto found = real.Find(FRequest.BackupDirectory + FRequest.BackupFileName)) backupSize = found->Size;
  std::mutex progressLock;
  TProgressThrottle throttle(FObserver.ProgressInterval());
  TCountingFiles files(real, [&](int64_t read) {
    std::lock_guard<std::mutex> guard(progressLock);
    if (backupSize > 0 && throttle.Due(TProgressThrottle::TClock::now()))
      FObserver.Progress(CompressionProgressText(FRequest.BackupFileName, read, backupSize));
  });
  std::stop_callback refuse(stop, [&files] { files.RefuseReads(); });
  TPrompt prompt(FObserver, stop);
  TZipArchiver archiver;
  archiver.SetName("zKomprimering");
  archiver.SetCompressionLevel(clFastest);
  archiver.SetCompressionMode(1);
  archiver.Options().FlushBuffers = true;
  archiver.Options().OEMFileNames = true;
  // Zip64 records only in an archive that needs them (a backup over 4 GiB):
  // every smaller archive is the classic format.
  archiver.SetZip64Mode(zmAuto);
  archiver.SetFailurePrompt(&prompt);
  archiver.SetFileSystem(&files);

  const std::string archive = ArchivePath();
  std::string partial;
  try {
    partial = ReserveFileBeside(archive);
    archiver.SetFileName(partial);
    archiver.Open(fmCreate);
    archiver.SetBaseDir(FRequest.BackupDirectory);
    archiver.AddMatching(FRequest.BackupFileName, kArchiveAttributes, "");
    const bool holdsBackup = archiver.IndexOf(FRequest.BackupFileName) >= 0;
    archiver.Close();
    if (holdsBackup && !stop.stop_requested()) {
      ReplaceInOneStep(partial, archive);
      return true;
    }
    cause = stop.stop_requested() ? "broken off" : "the archive does not hold " + FRequest.BackupFileName;
  } catch (const std::exception& error) {
    // The archive is released before its file is removed.
    archiver.Close();
    cause = error.what();
  }
  if (!partial.empty()) SystemFileSystem().DeleteFile(partial);
  return false;
}

void TTransmissionJob::RemovePartialUpload(const std::string& remoteName) {
  // The server has the command's file open or written in part; a control
  // connection that is gone or does not answer leaves nothing more to do.
  if (!FFtp->TransferMayHaveStarted() || !FFtp->Connected()) return;
  try {
    FFtp->ReadTimeout = kCleanupReplyBound;
    FFtp->Delete(remoteName);
  } catch (...) {
  }
}

void TTransmissionJob::Upload(std::stop_token stop) {
  // During the transfer only its data connection is broken off, so that the
  // job can still remove the partial archive on the server; elsewhere every
  // call ends at once.
  std::stop_callback breakOff(stop, [this] { FFtp->BreakOffTransfer(); });
  const std::string remoteName = ArchiveNameFor(FRequest.BackupFileName);
  const std::string& folder = FRequest.Ftp.Folder;
  // A folder given without its leading "/" keeps all its characters:
  // "foretag/x" is "/foretag/x".
  const std::string remoteFolder = folder.starts_with("/") ? folder : "/" + folder;

  const int64_t size = [&]() -> int64_t {
    auto found = SystemFileSystem().Find(ArchivePath());
    return found ? static_cast<int64_t>(found->Size) : -1;
  }();
  TProgressThrottle throttle(FObserver.ProgressInterval());
  auto began = TProgressThrottle::TClock::now();
  auto report = [&](int64_t count) {
    const double seconds = std::chrono::duration<double>(TProgressThrottle::TClock::now() - began).count();
    FObserver.Progress(TransferProgressText({true, remoteName, count, size, seconds}));
  };
  FFtp->OnWorkBegin = [&](TNetComponent*, TWorkMode, int64_t) {
    began = TProgressThrottle::TClock::now();
    throttle = TProgressThrottle(FObserver.ProgressInterval(), began);
  };
  FFtp->OnWork = [&](TNetComponent*, TWorkMode, int64_t count) {
    if (throttle.Due(TProgressThrottle::TClock::now())) report(count);
  };

  struct THangUp {
    TNetFTP& Ftp;
    ~THangUp() {
      try {
        Ftp.HangUp();
      } catch (...) {
      }
    }
  } hangUp{*FFtp};
  ApplyFtpSettings(*FFtp, FRequest.Ftp);
  FFtp->OpenSession();
  if (!FFtp->Connected()) throw Exception("not connected");
  if (stop.stop_requested()) throw Exception("broken off");
  FFtp->ChangeDirectory(remoteFolder);
  FFtp->TransferType(ftBinary);
  if (stop.stop_requested()) throw Exception("broken off");
  try {
    // Success is decided by the server's closing reply, which UploadFile
    // reads before it returns, not by the end of the data transfer.
    FFtp->UploadFile(ArchivePath(), remoteName, false);
  } catch (...) {
    RemovePartialUpload(remoteName);
    throw;
  }
}

}  // namespace orvella

#include "app/UpgradeJob.h"

#include "app/JobTexts.h"
#include "app/ProgramFileCheck.h"
#include "app/ProgressText.h"
#include "ftp/NetFTP.h"
#include "platform/Files.h"

#include <filesystem>

namespace orvella {

namespace {

const int kFtpBufferSize = 327680;

}  // namespace

TUpgradeJob::TUpgradeJob(TUpgradeRequest request, TJobObserver& observer, TFinished finished)
    : FRequest(std::move(request)),
      FObserver(observer),
      FFinished(std::move(finished)),
      FFiles(FRequest.Files ? *FRequest.Files : SystemFileSystem()),
      FFtp(std::make_unique<TNetFTP>()) {
  FFtp->SetRecvBufferSize(kFtpBufferSize);
  FFtp->SendBufferSize = kFtpBufferSize;
}

// The worker uses FFtp: it must have ended before the members go.
TUpgradeJob::~TUpgradeJob() { Stop(); }

const char* TUpgradeJob::FileName() const { return FRequest.Probe ? kProbeFile : kProgramFile; }

void TUpgradeJob::Start() {
  FWorker.Start([this](std::stop_token stop) { FFinished(Run(stop)); }, [this] { FFtp->BreakOff(); });
}

void TUpgradeJob::Stop() { FWorker.Stop(); }

void TUpgradeJob::Wait() { FWorker.Wait(); }

TUpgradeJob::TResult TUpgradeJob::Run(std::stop_token stop) {
  // A stop ends whatever the client waits in; the download then fails and
  // its partial file is removed.
  std::stop_callback breakOff(stop, [this] { FFtp->BreakOff(); });
  TResult result{TUpgradeOutcome::DownloadFailed, {}, {}};
  try {
    result = Fetch(stop);
  } catch (const std::exception& error) {
    // The dated copy cannot be made, the server cannot be reached or
    // refuses the login: the view shows why, and then the failure.
    result = {TUpgradeOutcome::Error, {}, FtpFailureCause(error, FRequest.Ftp)};
  }
  // No session is left behind, so that the next job starts afresh.
  try {
    FFtp->HangUp();
  } catch (const std::exception&) {
  }
  result.Text = TextOf(result.Outcome, FRequest.Probe);
  return result;
}

const char* TUpgradeJob::TextOf(TUpgradeOutcome outcome, bool probe) {
  switch (outcome) {
    case TUpgradeOutcome::Upgraded: return kUpgradeDone;
    case TUpgradeOutcome::ProbeFetched: return kTestWorks;
    case TUpgradeOutcome::ProgramInUse: return kProgramInUse;
    case TUpgradeOutcome::FolderNotWritable: return kFolderNotWritable;
    default: return probe ? kTestFailed : kUpgradeFailed;
  }
}

// What keeps the program file from being replaced, as an outcome; `otherwise`
// when nothing does (the failure had another cause).
TUpgradeOutcome TUpgradeJob::ObstacleOutcome(TUpgradeOutcome otherwise) {
  switch (ObstacleToChanging(FFiles, kProgramFile)) {
    case ChangeObstacle::FileInUse: return TUpgradeOutcome::ProgramInUse;
    case ChangeObstacle::FolderNotWritable: return TUpgradeOutcome::FolderNotWritable;
    case ChangeObstacle::None: break;
  }
  return otherwise;
}

// Without a program file there is nothing to keep and the upgrade goes on.
// A copy that cannot be made raises before anything is downloaded.
void TUpgradeJob::MakeDatedCopy() {
  const std::string datedName = std::string(kProgramFile).substr(0, 8) + "_" + FRequest.DateStamp + ".exe";
  if (!FFiles.Find(kProgramFile)) return;
  CopyToNewFile(FFiles, kProgramFile, datedName);
}

void TUpgradeJob::WatchProgress(int64_t announcedSize) {
  auto throttle = std::make_shared<TProgressThrottle>(FObserver.ProgressInterval());
  auto began = std::make_shared<TProgressThrottle::TClock::time_point>(TProgressThrottle::TClock::now());
  const std::string name = FileName();
  auto report = [this, name, announcedSize, began](int64_t count) {
    const double seconds = std::chrono::duration<double>(TProgressThrottle::TClock::now() - *began).count();
    FObserver.Progress(TransferProgressText({false, name, count, announcedSize, seconds}));
  };
  FFtp->OnWorkBegin = [began, throttle, this](TNetComponent*, TWorkMode, int64_t) {
    *began = TProgressThrottle::TClock::now();
    *throttle = TProgressThrottle(FObserver.ProgressInterval(), *began);
  };
  FFtp->OnWork = [throttle, report](TNetComponent*, TWorkMode, int64_t count) {
    if (throttle->Due(TProgressThrottle::TClock::now())) report(count);
  };
}

TUpgradeJob::TResult TUpgradeJob::Fetch(std::stop_token stop) {
  const bool program = !FRequest.Probe;
  const std::string file = FileName();
  if (program) {
    // Looked at before anything is copied or fetched: the user mends it and
    // clicks again.
    const TUpgradeOutcome obstacle = ObstacleOutcome(TUpgradeOutcome::Upgraded);
    if (obstacle != TUpgradeOutcome::Upgraded) return {obstacle, {}, {}};
    try {
      MakeDatedCopy();
    } catch (const std::exception& error) {
      // Started or locked since the look above: said as such; any other
      // cause goes to the general error handler.
      const TUpgradeOutcome late = ObstacleOutcome(TUpgradeOutcome::Error);
      if (late != TUpgradeOutcome::Error) return {late, {}, error.what()};
      throw;
    }
  }
  ApplyFtpSettings(*FFtp, FRequest.Ftp);
  FFtp->OpenSession();
  if (!FFtp->Connected() || stop.stop_requested()) return {TUpgradeOutcome::DownloadFailed, {}, {}};

  const std::string remotePath = FRequest.Ftp.Folder + "/" + file;
  std::string partial;
  bool replaced = false;
  bool changingFiles = false;  // a failure now may have an obstacle as its cause
  std::string cause;
  try {
    const int64_t announcedSize = program ? FFtp->FileSize(remotePath) : -1;
    WatchProgress(announcedSize);
    changingFiles = true;
    partial = ReserveFileBeside(file);
    changingFiles = false;
    // Success is decided by the server's closing reply, which DownloadFile
    // reads before it returns, not by the end of the data transfer: a
    // transfer that broke off is no upgrade.
    FFtp->DownloadFile(remotePath, partial, true);
    if (!program || HoldsAProgram(partial, announcedSize)) {
      changingFiles = true;
      ReplaceInOneStep(partial, file);
      changingFiles = false;
      partial.clear();
      replaced = true;
    } else {
      cause = "the downloaded file is no Windows program of the announced size";
    }
  } catch (const std::exception& error) {
    cause = FtpFailureCause(error, FRequest.Ftp);
  }
  if (!partial.empty()) FFiles.DeleteFile(partial);
  // The program file may have been started, or the folder locked, while the
  // download ran.
  if (changingFiles && program) return {ObstacleOutcome(TUpgradeOutcome::DownloadFailed), {}, cause};
  if (!replaced) return {TUpgradeOutcome::DownloadFailed, {}, cause};
  if (program) return {TUpgradeOutcome::Upgraded, {}, {}};

  // The test: the message first, then the probe goes again.
  FObserver.Ask(TMessageIcon::Information, kTestWorks, {TMessageButton::Ok}, stop);
  std::error_code ignored;
  std::filesystem::remove(kProbeFile, ignored);
  return {TUpgradeOutcome::ProbeFetched, {}, {}};
}

bool TUpgradeJob::HoldsAProgram(const std::string& path, int64_t announcedSize) {
  int error = 0;
  const std::unique_ptr<FileHandle> file = FFiles.OpenRead(path, error);
  if (!file) return false;
  std::string head(kProgramHeadLength, '\0');
  head.resize(file->Read(head.data(), head.size()));
  return IsAcceptableProgram(head, file->Size(), announcedSize);
}

}  // namespace orvella

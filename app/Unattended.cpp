/*
 * Runs the listed jobs one after another on the calling thread and reports each in prefixed lines
 * instead of a window. Each job gets its own line observer, which writes progress and answers
 * questions without a user. The job reads the stored settings, builds its request, starts its
 * worker, waits for it and then writes its result line. An exception during setup ends only that
 * job, so the later jobs still run. The exit code is 0 only when every job succeeded.
 */
#include "app/Unattended.h"

#include "app/BackupJob.h"
#include "app/DateStamp.h"
#include "app/FtpSettings.h"
#include "app/JobTexts.h"
#include "app/Settings.h"
#include "app/TransmissionJob.h"
#include "app/UpgradeJob.h"
#include "platform/Files.h"

#include <algorithm>
#include <mutex>

namespace orvella {

namespace {

// Lines in place of the window: progress now and then, questions answered
// without a user.
class TLineObserver : public TJobObserver {
 public:
  TLineObserver(const TLineWriter& write, std::string prefix) : FWrite(write), FPrefix(std::move(prefix)) {}

  void Progress(const std::string& line) override { Write(line); }
  std::chrono::milliseconds ProgressInterval() const override { return kUnattendedProgressInterval; }

  // A message that is not a question gets its first button, or Ok when none is offered. A question
  // gets Abort when it is offered, and otherwise the last button: the archiver's Abort, Retry,
  // Ignore gets Abort, while Retry, Ignore would get Ignore.
  TMessageButton Ask(TMessageIcon icon, const std::string& text, const TMessageButtons& buttons,
                     std::stop_token) override {
    if (icon != TMessageIcon::Question) return buttons.empty() ? TMessageButton::Ok : buttons.front();
    // Nobody can answer: the archiver gives the file up.
    const bool abortOffered = std::find(buttons.begin(), buttons.end(), TMessageButton::Abort) != buttons.end();
    const TMessageButton answer = abortOffered ? TMessageButton::Abort : buttons.back();
    Write(OneLine(text) + " (answered " + (abortOffered ? "Abort" : "with the last choice") + ")");
    return answer;
  }

  // The lock keeps whole lines apart when the worker's progress and questions and the caller's
  // result line all write.
  void Write(const std::string& line) {
    std::lock_guard<std::mutex> guard(FLock);
    FWrite(FPrefix + ": " + OneLine(line));
  }

 private:
  // Turns CR and LF into spaces, so that a multi-line message or cause stays on its own prefixed
  // line.
  static std::string OneLine(std::string text) {
    for (char& c : text)
      if (c == '\r' || c == '\n') c = ' ';
    return text;
  }

  // Held by reference: the caller's writer must outlive every observer, as it does in
  // RunUnattended.
  const TLineWriter& FWrite;
  const std::string FPrefix;
  std::mutex FLock;
};

struct TStored {
  std::string ServerFtp;
  std::string SokvagFtp;
  std::string SokvagBackup;
  bool Ftps = false;
};

// FTPS counts as on only when its stored value equals kTicked; any other value means off.
TStored readStored() {
  return {ReadSetting(kServerFtpKey), ReadSetting(kSokvagFtpKey), ReadSetting(kSokvagBackupKey),
          ReadSetting(kFtpsKey) == kTicked};
}

// The text of a result, with its cause when there is one.
template <class TResult>
std::string resultLine(const TResult& result) {
  return result.Cause.empty() ? result.Text : result.Text + " (" + result.Cause + ")";
}

// Runs one job to its end and writes its result; true on success.
template <class TJob, class TRequest, class TSuccess>
bool runToEnd(TRequest request, TLineObserver& observer, TSuccess succeeded) {
  // The finished callback runs on the worker and fills these by reference; they are read only
  // after Wait. If it never comes, the result stays empty and `ok` stays false.
  typename TJob::TResult result{};
  bool ok = false;
  TJob job(std::move(request), observer, [&](const typename TJob::TResult& r) {
    result = r;
    ok = succeeded(r);
  });
  job.Start();
  job.Wait();
  observer.Write(resultLine(result));
  return ok;
}

bool upgrade(bool probe, TLineObserver& observer, FileSystem* files) {
  const TStored stored = readStored();
  TUpgradeRequest request;
  request.Probe = probe;
  request.Ftp = FtpSettingsFrom(stored.ServerFtp, stored.SokvagFtp, stored.Ftps);
  request.DateStamp = TodaysDateStamp();
  request.Files = files;
  return runToEnd<TUpgradeJob>(std::move(request), observer, [](const TUpgradeJob::TResult& r) {
    return r.Outcome == TUpgradeOutcome::Upgraded || r.Outcome == TUpgradeOutcome::ProbeFetched;
  });
}

std::string backupFileName() { return BackupFileNameFor(TodaysDateStamp()); }

bool backup(TLineObserver& observer) {
  const TStored stored = readStored();
  const TDatabaseLocation location = ReadDatabaseLocation();
  // The backup target is the stored backup folder, a separator and the day's file name, so a later
  // --sand in the same run finds this same file.
  TBackupRequest request{location.Server, location.Path, stored.SokvagBackup + kPathSeparator + backupFileName()};
  typename TBackupJob::TResult result{};
  TBackupJob job(std::move(request), observer, [&](const TBackupJob::TResult& r) { result = r; });
  job.Start();
  job.Wait();
  const bool ok = result.Outcome == TBackupOutcome::Finished;
  // On success, the backup folder follows the job's text; a failure shows its text with its cause.
  observer.Write(ok ? result.Text + stored.SokvagBackup : resultLine(result));
  return ok;
}

bool send(TLineObserver& observer) {
  const TStored stored = readStored();
  TTransmissionRequest request;
  // The trailing separator is needed because the transmission joins the directory and the name
  // directly.
  request.BackupDirectory = stored.SokvagBackup + kPathSeparator;
  request.BackupFileName = backupFileName();
  request.Ftp = FtpSettingsFrom(stored.ServerFtp, stored.SokvagFtp, stored.Ftps);
  return runToEnd<TTransmissionJob>(std::move(request), observer, [](const TTransmissionJob::TResult& r) {
    return r.Outcome == TTransmissionOutcome::Sent;
  });
}

// Only the upgrade and the test use `files`; the backup and the send always work on the system's
// files.
bool runJob(TUnattendedJob job, TLineObserver& observer, FileSystem* files) {
  switch (job) {
    case TUnattendedJob::Upgrade: return upgrade(false, observer, files);
    case TUnattendedJob::Test: return upgrade(true, observer, files);
    case TUnattendedJob::Backup: return backup(observer);
    case TUnattendedJob::Send: return send(observer);
  }
  return false;
}

}  // namespace

int RunUnattended(const std::vector<TUnattendedJob>& jobs, const TLineWriter& write, FileSystem* files) {
  bool allSucceeded = true;
  for (const TUnattendedJob job : jobs) {
    // A new observer is made for each job, so each job's lines carry that job's option as their
    // prefix.
    TLineObserver observer(write, OptionOf(job));
    try {
      if (!runJob(job, observer, files)) allSucceeded = false;
    } catch (const std::exception& error) {
      // The settings cannot be read or name no port: the job cannot start.
      observer.Write(std::string("cannot start: ") + error.what());
      allSucceeded = false;
    }
  }
  return allSucceeded ? 0 : 1;
}

}  // namespace orvella

// orvella-window-bench: what the window's jobs cost the user.
//
//   orvella-window-bench stall BACKUP-FILE FTP-PORT
//     The window compresses and sends BACKUP-FILE (as the day's backup) to
//     the FTP server on 127.0.0.1:FTP-PORT ("Sänd databas"), while a timer
//     on the main thread ticks every 5 ms: prints the largest gap between
//     two ticks, the main thread's longest stall.
//
//   orvella-window-bench backup-name
//     Prints the name the day's backup has (what --sand sends today).
//
//   orvella-window-bench progress BACKUP-FILE FTP-PORT RUNS
//     The transmission job alone, RUNS times in turn with its progress
//     lines (four a second) and without them (one interval longer than the
//     run): prints the median times and the cost of progress in per cent.
//
// Both work in a fresh folder under the system's temporary folder and with
// the settings store the environment names (XDG_CONFIG_HOME on Linux).
#include "app/Application.h"
#include "app/BackupJob.h"
#include "app/DateStamp.h"
#include "app/TransmissionJob.h"
#include "app/foUppgradering.h"
#include "controls/GuiApplication.h"
#include "controls/IntervalTimer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace orvella {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A backup folder with its Archive subfolder and BACKUP-FILE as the day's
// backup (a hard link where the file system allows, else a copy).
fs::path prepareBackupFolder(const fs::path& backup) {
  const fs::path folder = fs::temp_directory_path() / ("orv-window-bench-" + std::to_string(::time(nullptr)));
  fs::create_directories(folder / "Archive");
  const fs::path day = folder / ("Orvella_" + TodaysDateStamp() + ".gbk");
  std::error_code error;
  fs::create_hard_link(backup, day, error);
  if (error) fs::copy_file(backup, day);
  return folder;
}

double megabytes(const fs::path& file) { return static_cast<double>(fs::file_size(file)) / 1e6; }

int stall(int argc, char** argv, const fs::path& backup, int port) {
  TGuiApplication application(argc, argv, "orvella-window-bench: no display\n");
  PrepareApplication();
  SetMessagePresenter([](TMessageIcon, const std::string&, const std::string& text, const TMessageButtons& buttons) {
    std::fprintf(stderr, "box: %s\n", text.c_str());
    return buttons.front();
  });
  const fs::path folder = prepareBackupFolder(backup);
  TfmUppgradering window;
  window.show();
  window.edServerFTP->setText("127.0.0.1:" + std::to_string(port));
  window.edSokvagFTP->setText("/");
  window.edSokvagBackup->setText(folder.string());
  window.pcUppgradering->setCurrentIndex(1);
  RunMessageLoopFor(200);

  Clock::time_point last = Clock::now();
  Clock::duration largest{};
  int ticks = 0;
  TIntervalTimer timer;
  timer.setInterval(5);
  timer.OnTimer = [&] {
    const auto now = Clock::now();
    largest = std::max(largest, now - last);
    last = now;
    ++ticks;
  };
  timer.setEnabled(true);
  RunMessageLoopFor(100);
  largest = {};
  last = Clock::now();
  const auto start = Clock::now();
  window.btExternkopia->OnClick();
  while (window.JobRunning()) RunMessageLoopFor(20);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  timer.setEnabled(false);
  std::printf("window stall: largest gap between 5 ms ticks on the main thread %.1f ms (%d ticks) while "
              "compressing and sending %.1f MB in %.3f s; result: %s\n",
              std::chrono::duration<double, std::milli>(largest).count(), ticks, megabytes(backup), seconds,
              window.edKompText->text().c_str());
  fs::remove_all(folder);
  return window.edKompText->text() == "Databasen är kopierad och sänd till mottagaren" ? 0 : 1;
}

// Counts the progress lines; `interval` decides how often they come.
class CountingObserver : public TJobObserver {
 public:
  explicit CountingObserver(std::chrono::milliseconds interval) : FInterval(interval) {}
  void Progress(const std::string&) override { ++lines; }
  std::chrono::milliseconds ProgressInterval() const override { return FInterval; }
  TMessageButton Ask(TMessageIcon, const std::string&, const TMessageButtons& buttons, std::stop_token) override {
    return buttons.front();
  }
  int lines = 0;

 private:
  std::chrono::milliseconds FInterval;
};

double sendOnce(const fs::path& folder, int port, std::chrono::milliseconds interval, int& lines, bool& sent) {
  CountingObserver observer(interval);
  TTransmissionRequest request;
  request.BackupDirectory = folder.string() + "/";
  request.BackupFileName = "Orvella_" + TodaysDateStamp() + ".gbk";
  request.Ftp.Host = "127.0.0.1";
  request.Ftp.Port = port;
  request.Ftp.Folder = "/";
  TTransmissionJob::TResult result{};
  TTransmissionJob job(request, observer, [&](const TTransmissionJob::TResult& r) { result = r; });
  const auto start = Clock::now();
  job.Start();
  job.Wait();
  lines = observer.lines;
  sent = result.Outcome == TTransmissionOutcome::Sent;
  if (!sent) std::fprintf(stderr, "not sent: %s (%s)\n", result.Text.c_str(), result.Cause.c_str());
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int progress(const fs::path& backup, int port, int runs) {
  const fs::path folder = prepareBackupFolder(backup);
  std::vector<double> with, without;
  int linesWith = 0, linesWithout = 0;
  bool allSent = true;
  // In turn, and each kind first every other run, so that what one run
  // leaves behind (the page cache, the server's file) favours neither.
  for (int run = 0; run < runs; ++run) {
    for (int kind = 0; kind < 2; ++kind) {
      bool sent = false;
      if ((kind == 0) == (run % 2 == 0))
        with.push_back(sendOnce(folder, port, std::chrono::milliseconds(250), linesWith, sent));
      else
        without.push_back(sendOnce(folder, port, std::chrono::hours(24), linesWithout, sent));
      allSent = allSent && sent;
    }
  }
  const double a = median(with), b = median(without);
  std::printf("progress cost: compress and send %.1f MB, median of %d runs in turn: %.2f s with progress "
              "(%d lines), %.2f s without (%d lines): %+.2f %%\n",
              megabytes(backup), runs, a, linesWith, b, linesWithout, (a - b) / b * 100.0);
  fs::remove_all(folder);
  return allSent ? 0 : 1;
}

}  // namespace

}  // namespace orvella

using namespace orvella;

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "stall") return stall(argc, argv, args[1], std::stoi(args[2]));
  if (args.size() == 1 && args[0] == "backup-name") {
    std::printf("%s\n", BackupFileNameFor(TodaysDateStamp()).c_str());
    return 0;
  }
  if (args.size() == 4 && args[0] == "progress") return progress(args[1], std::stoi(args[2]), std::stoi(args[3]));
  std::fputs("usage: orvella-window-bench stall BACKUP-FILE FTP-PORT\n"
             "       orvella-window-bench backup-name\n"
             "       orvella-window-bench progress BACKUP-FILE FTP-PORT RUNS\n",
             stderr);
  return 2;
}

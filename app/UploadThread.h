// The upload worker of a transmission and its base, a worker thread that
// hands a text and a code to a callback on the main thread.
//
// Threading: a worker is created on the main thread and then lives on its
// own; it frees itself when its body ends, so nothing may keep a pointer to
// it. Report blocks the worker until the main thread (which must run a Qt
// message loop) has run the callback. The worker reads the working values
// UploadHost, UploadPort, UploadDirectory, BackupDirectory and
// ArchiveFileName, which the main thread writes before creating it and not
// again until its report.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class TNetFTP;

// The main thread's side of a report: a text and a code.
using TCallbackEvent = std::function<void(const std::string& text, int code)>;

class TCallbackThread {
 public:
  // A thread created with `createSuspended` false is started by the most
  // derived class's constructor as its last step (see TUploadThread), so
  // that its body never sees a half-built object.
  TCallbackThread(bool createSuspended, TCallbackEvent callback);
  virtual ~TCallbackThread();
  TCallbackThread(const TCallbackThread&) = delete;
  TCallbackThread& operator=(const TCallbackThread&) = delete;

  // Starts a suspended thread; does nothing when it already runs.
  void Resume();
  // Asks the body to stop at its next check.
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }

 protected:
  // The thread body. An error that escapes it ends the thread without a
  // report.
  virtual void Execute() = 0;
  // Stores text and code in FText and FCode, then runs FCallback with them on
  // the main thread and waits until it has run.
  virtual void Report(const std::string& text, int code);

  bool FCreateSuspended;
  TCallbackEvent FCallback;
  std::string FText;
  int FCode = 0;

 private:
  std::atomic<bool> FTerminated{false};
  bool FStarted = false;
};

// Report codes of an upload.
inline constexpr int kUploadSucceeded = 3;
inline constexpr int kUploadFailed = 4;

// Uploads BackupDirectory + "Archive/" + ArchiveFileName under the name it is
// given into UploadDirectory on UploadHost:UploadPort, replacing a remote
// file of that name, and always reports once: kUploadSucceeded when the
// server accepted the upload with its closing reply, kUploadFailed for any
// error on the way (connection, login, directory, local file, refused or
// broken-off transfer).
class TUploadThread final : public TCallbackThread {
 public:
  // Starts running at once.
  TUploadThread(const std::string& fileName, TCallbackEvent callback);
  ~TUploadThread() override;

 protected:
  void Execute() override;

 private:
  std::string FFileName;
  std::unique_ptr<TNetFTP> FFtp;
};

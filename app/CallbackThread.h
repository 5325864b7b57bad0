// A worker thread that hands a text and a code to a callback on the main
// thread, owned by the object that creates it: the upload of a transmission
// (UploadThread.h) and the reading of a backup's output (BackupReader.h)
// are both of this kind.
//
// Ownership, as with std::jthread: the owner keeps the worker and destroys
// it on the main thread; destroying it stops the body and joins its thread,
// waiting at most kWorkerStopBound. Nothing runs detached, so nothing a body
// uses (its own FTP client, the shared socket layer, the working values) can
// be freed under it while the process ends.
//
//   auto worker = std::make_unique<TUploadThread>(name, callback);  // runs
//   ...                              // the callback comes on the main thread
//   worker.reset();                  // stops and joins, within the bound
//
// Threading: construct, Resume, Terminate, Stop and destroy on the main
// thread; Execute and Report run on the worker's thread. Report blocks the
// worker until the main thread (which must run the toolkit's message loop) has run
// the callback, or until the worker is asked to stop: a report that the
// main thread has not taken by then is dropped, so a window that is closing
// never waits for its own message loop.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

struct TCallbackHandOver;  // what the worker and the main thread share

// The main thread's side of a report: a text and a code.
using TCallbackEvent = std::function<void(const std::string& text, int code)>;

// How long stopping a worker waits for its body to end. A body whose call
// cannot be broken off (a database server that says nothing) and that does
// not end in time ends the process at once, with kForcedExitStatus: the
// alternatives are waiting without end or freeing what the body still uses.
inline constexpr std::chrono::milliseconds kWorkerStopBound{5000};
// Within that bound, how long the body may still clean up after BreakOff
// (an upload tells the server that the transfer is off and removes its
// partial file there) before BreakOffNow ends every call it waits in.
inline constexpr std::chrono::milliseconds kWorkerCleanupBound{3500};
// The exit status of a program ended because a worker did not end in time:
// never 0, since the program's work did not end in order.
inline constexpr int kForcedExitStatus = 3;

class TCallbackThread {
 public:
  // A thread created with `createSuspended` false is started by the most
  // derived class's constructor as its last step (see TUploadThread), so
  // that its body never sees a half-built object.
  TCallbackThread(bool createSuspended, TCallbackEvent callback);
  // Stops and joins (Stop). A derived class whose body uses its own members
  // calls Stop in its own destructor first.
  virtual ~TCallbackThread();
  TCallbackThread(const TCallbackThread&) = delete;
  TCallbackThread& operator=(const TCallbackThread&) = delete;

  // Starts a suspended thread; does nothing when it already runs.
  void Resume();
  // Asks the body to stop: Terminated becomes true, a report waiting for the
  // main thread is given up and BreakOff ends a blocked call where it can.
  void Terminate();
  bool Terminated() const { return FTerminated.load(); }
  // Terminate, then wait up to kWorkerStopBound for the body to end and join
  // its thread: after kWorkerCleanupBound, BreakOffNow; for a body that
  // still does not end, see kWorkerStopBound. Idempotent.
  void Stop();
  // The body has ended (or never started).
  bool Finished() const;

 protected:
  // The thread body. An error that escapes it ends the thread without a
  // report.
  virtual void Execute() = 0;
  // Stores text and code in FText and FCode, then runs FCallback with them on
  // the main thread and waits until it has run (or the worker is stopped).
  virtual void Report(const std::string& text, int code);
  // Called by Terminate on the owner's thread while the body may be blocked:
  // ends that block when the body's work allows it, leaving the body a
  // short, bounded cleanup. Does nothing by default.
  virtual void BreakOff() {}
  // Called by Stop on the owner's thread when the body has not ended within
  // kWorkerCleanupBound: ends every call the body still waits in. Does
  // nothing by default.
  virtual void BreakOffNow() {}

  bool FCreateSuspended;
  TCallbackEvent FCallback;
  std::string FText;
  int FCode = 0;

 private:
  std::shared_ptr<TCallbackHandOver> FHandOver;
  std::atomic<bool> FTerminated{false};
  std::thread FThread;
};

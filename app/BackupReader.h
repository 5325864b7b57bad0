// The reader of a backup's output: the database server accepts backup
// requests that it cannot carry out and tells so only in the service's
// output, which comes while it works. The reader reads that output to its
// end on its own thread, so that the window is not held, then detaches the
// service and reports the server's verdict.
//
// Threading: see CallbackThread.h; the window owns the reader and destroys
// it on the main thread. The service is used by the reader alone from its
// start until its body has ended. Destroying the reader stops the reading
// at the next line of output and detaches: the server finishes the backup on
// its own.
#pragma once

#include "app/CallbackThread.h"

class TDbBackupService;

// Report codes of a backup.
inline constexpr int kBackupFinished = 1;  // the server finished the backup
inline constexpr int kBackupFailed = 0;    // the server reported a failure

class TBackupReader final : public TCallbackThread {
 public:
  // Starts reading at once. REQUIRES: `service` is attached and has started
  // its backup; it outlives the reader.
  TBackupReader(TDbBackupService& service, TCallbackEvent callback);
  ~TBackupReader() override;

 protected:
  void Execute() override;

 private:
  TDbBackupService& FService;
};

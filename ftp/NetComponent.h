// The base of every network component: it keeps the shared socket layer alive
// for as long as the component lives, and carries the status events and the
// work events (a span of receiving or sending with a running byte count).
//
// Events are plain function objects, raised synchronously on the thread doing
// the work, with the object doing the work as Sender. An exception thrown by a
// handler leaves the operation that raised the event.
//
// Threading: a component is used by one thread at a time; different components
// may work on different threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orvella {

enum TWorkMode { wkReceive = 0, wkSend = 1 };

enum TNetStatus { stResolving = 0, stConnecting = 1, stConnected = 2, stDisconnecting = 3, stDisconnected = 4, stText = 5 };

class TNetComponent;

using TNetNotifyEvent = std::function<void(TNetComponent* Sender)>;
using TNetStatusEvent = std::function<void(TNetComponent* axSender, TNetStatus axStatus, const std::string& asStatusText)>;
// Byte counts are 64-bit so that files past 2 GiB count correctly.
using TWorkBeginEvent = std::function<void(TNetComponent* Sender, TWorkMode AWorkMode, int64_t AWorkCountMax)>;
using TWorkEvent = std::function<void(TNetComponent* Sender, TWorkMode AWorkMode, int64_t AWorkCount)>;
using TWorkEndEvent = std::function<void(TNetComponent* Sender, TWorkMode AWorkMode)>;

class TNetComponent {
 public:
  // Creates SharedStack when it is the first component; raises the stack's
  // load error (ENetStackCanNotLoadWinsock, ENetStackInitializationFailed).
  TNetComponent();
  // Frees SharedStack when it is the last component.
  virtual ~TNetComponent();
  TNetComponent(const TNetComponent&) = delete;
  TNetComponent& operator=(const TNetComponent&) = delete;

  TNetStatusEvent OnStatus;
  TWorkEvent OnWork;
  TWorkBeginEvent OnWorkBegin;
  // Raised once when the outermost span of a mode ends, also when an exception
  // ends the work. For an FTP transfer it comes after the last byte was moved
  // and before the server's closing reply was read (see NetFTP.h).
  TWorkEndEvent OnWorkEnd;

  struct TWorkStateRecord {
    int64_t Count = 0;  // bytes counted in the running span
    int64_t Max = 0;    // expected total, 0 for unknown
    int Level = 0;      // open spans; events fire only at the outermost
  };
  TWorkStateRecord WorkState[2];

  // Opens a span; OnWorkBegin fires for the outermost one.
  virtual void StartWork(TWorkMode mode, int64_t max);
  // Counts n bytes in an open span and fires OnWork (also for n = 0).
  virtual void AddWork(TWorkMode mode, int64_t n);
  // Closes a span; OnWorkEnd fires for the outermost one, while it is still open.
  virtual void FinishWork(TWorkMode mode);

  // Raises OnStatus, when bound, with the status's text formatted with argument.
  void ReportStatus(TNetStatus status, const std::string& argument = std::string());
};

}  // namespace orvella

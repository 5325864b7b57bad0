// Service components of the database service client: a connection to one
// database server's service manager (TDbCustomService), the generic start
// request (TDbControlService), reading the service's output
// (TDbControlAndQueryService) and the backup request (TDbBackupService).
//
// How the program asks for a backup:
//
//   TDbBackupService backup;                      // loads the client library
//   backup.SetServerName("localhost/3050");       // host, optionally "/PORT"
//   backup.SetProtocol(TProtocol::TCP);
//   backup.SetLoginPrompt(false);
//   backup.SetParams({"user_name=SYSDBA", "password=..."});
//   backup.Attach();                              // service manager attach
//   backup.SetDatabaseName("/path/db.fdb");       // as the server names it
//   backup.BackupFile().Clear();
//   backup.BackupFile().Add("/path/backup.gbk");  // written by the server
//   backup.SetVerbose(true);
//   backup.ServiceStart();                        // the server accepts the request
//   backup.ReadOutputToEnd();                     // waits for the end; raises the server's error
//   if (backup.Active()) backup.Detach();
//
// The server usually accepts a request it cannot carry out (a missing
// database, a backup folder that does not exist) and reports the failure only
// in the service's output: only ReadOutputToEnd tells a finished backup from a
// failed one. When the action fails at once, ServiceStart itself may already
// raise the server's error; either way the component is detached afterwards.
//
// Threading: a component has no locks. Use it from one thread at a time; the
// calls may move between threads (e.g. Attach and ServiceStart on the main
// thread, then ReadOutputToEnd on a worker, then Detach after the worker has
// finished). Library calls use the calling thread's status vector. Never
// destroy a component while one of its calls runs on another thread.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "dbservice/DbClientLib.h"
#include "dbservice/DbErrors.h"
#include "dbservice/DbTrace.h"

namespace orvella {

// An ordered list of text lines, each possibly of the form name=value, that
// tells its owner before (OnChanging, which may raise to refuse the change)
// and after (OnChange) every change.
class TDbStringList {
 public:
  TDbStringList() = default;
  TDbStringList(std::initializer_list<std::string> lines) : FLines(lines) {}
  // Copies the lines only, never the owner's notifications.
  TDbStringList(const TDbStringList& other) : FLines(other.FLines) {}
  TDbStringList& operator=(const TDbStringList& other) {
    Assign(other.FLines);
    return *this;
  }

  int Count() const { return static_cast<int>(FLines.size()); }
  const std::string& operator[](int index) const { return FLines.at(index); }
  const std::vector<std::string>& Lines() const { return FLines; }

  void Add(const std::string& line);
  void Put(int index, const std::string& line);
  void Delete(int index);
  void Clear();
  void Assign(const std::vector<std::string>& lines);
  void Assign(const TDbStringList& other) { Assign(other.FLines); }

  std::function<void()> OnChanging;
  std::function<void()> OnChange;

 private:
  void changing() {
    if (OnChanging) OnChanging();
  }
  void changed() {
    if (OnChange) OnChange();
  }
  std::vector<std::string> FLines;
};

enum class TProtocol : std::uint8_t { TCP = 0, SPX = 1, NamedPipe = 2, Local = 3 };

class TDbCustomService;
using TDbNotifyEvent = std::function<void(TDbCustomService& Sender)>;
// May edit LoginParams; they replace Params afterwards.
using TLoginEvent = std::function<void(TDbCustomService& Database, TDbStringList& LoginParams)>;

// The application's login dialog: offered the server name, user name and
// password, may change the latter two; returns whether the user confirmed.
// None is installed by default (the login step then reports false).
using TDbLoginDialog = std::function<bool(const std::string& serverName, std::string& userName,
                                          std::string& password)>;
void SetDbLoginDialogHook(TDbLoginDialog dialog);

// One connection to the service manager of one server.
class TDbCustomService {
 public:
  // Loads the client library (RequireClientLibrary): raises EDbClientError 1,
  // or EOSError for a library without a required function.
  TDbCustomService();
  // Detaches when attached (a failing detach is swallowed here).
  virtual ~TDbCustomService();
  TDbCustomService(const TDbCustomService&) = delete;
  TDbCustomService& operator=(const TDbCustomService&) = delete;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& name) { FName = name; }

  // Attached: the library's service handle is not 0. Setting true attaches,
  // false detaches (while being loaded the value is only remembered).
  bool Active() const { return FServiceHandle != 0; }
  void SetActive(bool active);

  // Where the server is. A non-empty name on a Local component switches it to
  // TCP; an empty name on a non-Local one switches it to Local. For TCP the
  // name may carry a port: "host/PORT". Raises EDbClientError 91 while attached.
  const std::string& ServerName() const { return FServerName; }
  void SetServerName(const std::string& serverName);
  // Setting Local clears ServerName. Raises EDbClientError 91 while attached.
  TProtocol Protocol() const { return FProtocol; }
  void SetProtocol(TProtocol protocol);

  // Lines "user_name=..." and "password=..." (names case-insensitive, an
  // optional "isc_spb_" prefix). Changing them while attached raises
  // EDbClientError 91 and changes nothing.
  TDbStringList& Params() { return FParams; }
  const TDbStringList& Params() const { return FParams; }
  void SetParams(const TDbStringList& params) { FParams.Assign(params); }

  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool loginPrompt) { FLoginPrompt = loginPrompt; }
  TTraceFlags TraceFlags() const { return FTraceFlags; }
  void SetTraceFlags(TTraceFlags flags) { FTraceFlags = flags; }
  TDbNotifyEvent OnAttach;
  TLoginEvent OnLogin;

  TDbServiceHandle ServiceHandle() const { return FServiceHandle; }

  // Attaches to the service manager.
  // REQUIRES: detached (else EDbClientError 91); a ServerName unless Local
  // (else 92). Raises 10 when the login step is refused, 88 / 89 for Params
  // lines that do not belong in the service parameters (or a value longer
  // than 255 bytes: 88), 94 for a service name longer than 65535 bytes (its
  // length would not fit), and EDbEngineError / EDbEngineRoleError with the
  // server's text when the library call fails (detached afterwards).
  void Attach();
  // REQUIRES: attached (else EDbClientError 90). Detached afterwards, also
  // when the library call fails (EDbEngineError / EDbEngineRoleError).
  void Detach();

  // Index of the first Params line in which `name` first occurs at its start or
  // right behind an eight-character prefix such as "isc_spb_"; -1 for none.
  int FindParamLine(const std::string& name) const;

  // The service parameter buffer for `params`: 2, 2, then per line a code,
  // the value's length in one byte and the value. Raises EDbClientError 88 /
  // 89 as Attach says.
  static std::string BuildSpb(const TDbStringList& params);

  // Reading the component from a stored layout: between BeginLoading and
  // Loaded, SetActive only remembers its value; Loaded attaches when it was
  // true.
  void BeginLoading() { FLoading = true; }
  void Loaded();

 protected:
  void RequireAttached();
  void RequireDetached();
  void RequireServerName();
  // After a failed library call: the handle is gone; raise the library's error.
  [[noreturn]] void dropHandleAndRaise();
  // After a failed call that leaves the server connection open: detach with a
  // scratch status vector (its outcome ignored), then as dropHandleAndRaise.
  [[noreturn]] void releaseHandleAndRaise();

  std::int32_t FBufferSize = 32000;
  std::vector<char> FOutputBuffer;  // allocated on the first read of service output
  TDbServiceHandle FServiceHandle = 0;

 private:
  bool login();
  std::string serviceName() const;

  bool FClientLibraryLoaded = false;
  bool FParamsChanged = true;
  std::string FSpb;
  int FSpbLength = 0;
  TTraceFlags FTraceFlags;
  bool FLoginPrompt = true;
  std::string FServerName;
  bool FStreamedActive = false;
  bool FLoading = false;
  TProtocol FProtocol = TProtocol::Local;
  TDbStringList FParams;
  std::string FName;
};

// Adds the generic start request: an action buffer built by BuildStartParams
// and sent with isc_service_start.
class TDbControlService : public TDbCustomService {
 public:
  TDbControlService() = default;

  // Fills StartParams with the action; nothing here, the backup overrides it.
  virtual void BuildStartParams();
  // REQUIRES: attached (else EDbClientError 90). Builds the action buffer and
  // sends it (SendStartParams). Returns once the server has accepted the
  // request, not when the action is done. Raises EDbEngineError /
  // EDbEngineRoleError when the server refuses the request, and the
  // component then counts as detached.
  virtual void ServiceStart();

  // Appends a text item: code, length as 16 bits low byte first, the bytes.
  // An empty text adds nothing. A text longer than 65535 bytes raises
  // EDbClientError 94 (its length would not fit).
  void AddStartParam(const std::string& text, std::uint8_t code);
  // Appends a number item: code, the value as 32 bits low byte first.
  void AddStartParam(std::int32_t value, std::uint8_t code);

  // Sends StartParams. Raises EDbClientError 94 when it is empty or longer
  // than 65535 bytes; on a failed call the component is released (a detach
  // with a scratch status vector, handle 0) and the library's error raised. StartParams is empty after.
  void SendStartParams();

  const std::string& StartParams() const { return FStartParams; }

 protected:
  std::string FStartParams;

 private:
  std::unique_ptr<char[]> FStartBuffer;
  std::int32_t FStartBufferLength = 0;
};

// Adds the service's output: the last action prepared and reading its lines.
class TDbControlAndQueryService : public TDbControlService {
 public:
  TDbControlAndQueryService() = default;

  // Size of the buffer one output query fills (default 32000; at most 65535
  // is used per query). Changing it resizes an existing buffer, zero-filled.
  std::int32_t BufferSize() const { return FBufferSize; }
  void SetBufferSize(std::int32_t size);

  // The end of the service's output has been read.
  bool OutputEof() const { return FOutputEof; }
  // Code of the action last prepared; 1 after a backup request.
  std::int32_t Action() const { return FAction; }

  // Reads one line of the service's output (isc_service_query for a line),
  // waiting until the server has one. Returns false, with OutputEof set, at the
  // end of the output.
  // REQUIRES: attached (else EDbClientError 90).
  // When the server reports that the action failed, the component detaches
  // (the service is of no further use) and raises EDbEngineError /
  // EDbEngineRoleError with the server's text.
  bool GetNextLine(std::string& line);

  // Reads the service's output to its end and returns its lines; returns at
  // once when OutputEof is already set. Errors as GetNextLine. Blocks until
  // the server has finished the action: call it from a worker thread in a
  // program that must stay responsive.
  std::vector<std::string> ReadOutputToEnd();

 protected:
  void PrepareAction(std::int32_t action) {
    FOutputEof = false;
    FAction = action;
  }

 private:
  bool FOutputEof = false;
  std::int32_t FAction = 0;
};

class TDbBackupRestoreService : public TDbControlAndQueryService {
 public:
  TDbBackupRestoreService() = default;
  bool Verbose() const { return FVerbose; }
  void SetVerbose(bool verbose) { FVerbose = verbose; }

 private:
  bool FVerbose = false;
};

enum TBackupOption {
  IgnoreChecksums,
  IgnoreLimbo,
  MetadataOnly,
  NoGarbageCollection,
  OldMetadataDesc,
  NonTransportable,
  ConvertExtTables,
};

// A set of TBackupOption; each sets the bit 1 << ordinal of the options value.
class TBackupOptions {
 public:
  TBackupOptions() = default;
  TBackupOptions(std::initializer_list<TBackupOption> options) {
    for (TBackupOption o : options) FBits |= static_cast<std::uint8_t>(1u << o);
  }
  bool Contains(TBackupOption o) const { return FBits & (1u << o); }
  std::uint8_t Bits() const { return FBits; }
  bool operator==(const TBackupOptions&) const = default;

 private:
  std::uint8_t FBits = 0;
};

// The backup request.
class TDbBackupService : public TDbBackupRestoreService {
 public:
  TDbBackupService();

  // The database as the server names it (a path on the server's machine).
  const std::string& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const std::string& name) { FDatabaseName = name; }
  TBackupOptions Options() const { return FOptions; }
  void SetOptions(TBackupOptions options) { FOptions = options; }
  // One backup file per line, as the server names it; "FILE=LENGTH" adds a
  // length limit. Blank lines are skipped.
  TDbStringList& BackupFile() { return FBackupFile; }
  const TDbStringList& BackupFile() const { return FBackupFile; }
  void SetBackupFile(const TDbStringList& files) { FBackupFile.Assign(files); }
  std::int32_t BlockingFactor() const { return FBlockingFactor; }
  void SetBlockingFactor(std::int32_t factor) { FBlockingFactor = factor; }

  // The backup action: 1; database name; options (always); verbose flag;
  // blocking factor when > 0; each backup file with its length limit.
  // Raises EDbClientError 94 when DatabaseName is empty (nothing changes) and
  // EConvertError when a length limit is no integer.
  void BuildStartParams() override;

 private:
  std::string FDatabaseName;
  TBackupOptions FOptions;
  TDbStringList FBackupFile;
  std::int32_t FBlockingFactor = 0;
};

}  // namespace orvella

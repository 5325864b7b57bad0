// The service components against a fake client library that records the
// bytes it receives: the service name, the service parameter buffer, the
// backup action buffer and the reading of the service's output.
#include "dbservice/DbServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "tests/dbservice/FakeClient.h"

namespace orvella {

namespace {

// gtest builds a new fixture for each test, so every test gets its own FakeClient, whose calls()
// and recorded() report what the components sent.
class ServiceTest : public ::testing::Test {
 protected:
  FakeClient fake;

  // Configured as the program configures its backup component.
  static void configure(TDbCustomService& service, const std::string& server = "localhost") {
    // The server name is set before the protocol because setting a name switches the protocol to
    // TCP. The login prompt is turned off so Attach needs neither an OnLogin handler nor a dialog
    // hook, which would otherwise cancel with code 10.
    service.SetServerName(server);
    service.SetProtocol(TProtocol::TCP);
    service.SetLoginPrompt(false);
    service.SetParams({"user_name=SYSDBA", "password=bramblefx"});
  }

  // Catches the client error of `action` and returns its code (0: none raised).
  template <typename F>
  static int clientErrorOf(F action) {
    // Only EDbClientError is caught, so an engine or convert error escapes and fails the test; 0
    // stands for "none raised".
    try {
      action();
    } catch (const EDbClientError& e) {
      return e.SqlErrorCode();
    }
    return 0;
  }
};

// ---- service parameters ----

struct SpbCase {
  // One row: the lines put into Params() and either the exact service parameter buffer sent or the
  // client error that must stop the attach.
  const char* name;
  std::vector<std::string> params;
  std::string expected;  // the buffer sent, when no error
  int error;             // client error code, 0 for none
};

void PrintTo(const SpbCase& c, std::ostream* os) { *os << c.name; }

class SpbTest : public ServiceTest, public ::testing::WithParamInterface<SpbCase> {};

TEST_P(SpbTest, ParamsBecomeTheServiceParameterBufferOrAreRefusedBeforeSending) {
  const SpbCase& c = GetParam();
  TDbBackupService service;
  configure(service);
  // The lines from configure are cleared so only the row's lines are sent; adding them through
  // Params() exercises editing the live list.
  service.SetParams(TDbStringList{});
  for (const std::string& line : c.params) service.Params().Add(line);
  int error = clientErrorOf([&] { service.Attach(); });
  EXPECT_EQ(error, c.error);
  // A refused buffer must be caught before the client's attach is called, so the component never
  // becomes active.
  if (c.error) {
    EXPECT_EQ(fake.calls("attach"), 0);
    EXPECT_FALSE(service.Active());
  } else {
    EXPECT_EQ(showBytes(fake.recorded("spb")), showBytes(c.expected));
  }
}

const std::string k255(255, 'p');

// Each accepted buffer starts with the two bytes 2, 2. After them comes, per line, an item code
// (28 for the user name, 29 for the password), one length byte and the value, so 255 is the
// longest value. A too-long value or a known but unsupported name gives 88 and an unknown name
// gives 89, refusing the whole attach even when other lines are valid. Lines with no name are
// dropped, while "user_name=" sends an empty value with length 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpbTest,
    ::testing::Values(
        SpbCase{"TheProgramsAccount", {"user_name=SYSDBA", "password=bramblefx"},
                (Bytes() << 2 << 2 << 28 << 6 << "SYSDBA" << 29 << 9 << "bramblefx").value, 0},
        SpbCase{"NamesInCapitals", {"USER_NAME=a", "Password=b"},
                (Bytes() << 2 << 2 << 28 << 1 << "a" << 29 << 1 << "b").value, 0},
        SpbCase{"NamesBehindTheApiPrefix", {"isc_spb_user_name=a", "ISC_SPB_PASSWORD=b"},
                (Bytes() << 2 << 2 << 28 << 1 << "a" << 29 << 1 << "b").value, 0},
        SpbCase{"EverythingAfterTheFirstEqualsIsTheValue", {"password=p=q"},
                (Bytes() << 2 << 2 << 29 << 3 << "p=q").value, 0},
        SpbCase{"LinesWithoutANameAreSkipped", {"no equals sign", "", "=value", " \t=x", "user_name="},
                (Bytes() << 2 << 2 << 28 << 0).value, 0},
        SpbCase{"NoParamsAtAll", {}, (Bytes() << 2 << 2).value, 0},
        SpbCase{"AValueOf255BytesIsCarriedWhole", {"password=" + k255},
                (Bytes() << 2 << 2 << 29 << 255 << k255).value, 0},
        SpbCase{"AValueOf256BytesIsRefused", {"user_name=a", "password=" + k255 + "x"}, "", 88},
        SpbCase{"ANameBeginningWithABlankIsUnknown", {" user_name=a"}, "", 89},
        SpbCase{"AnUnknownName", {"user=a"}, "", 89},
        SpbCase{"VerboseIsKnownButNotSupported", {"user_name=a", "verbose=1"}, "", 88},
        SpbCase{"ARoleIsKnownButNotSupported", {"sql_role_name=r"}, "", 88}),
    [](const auto& info) { return std::string(info.param.name); });

// The first attach records a good buffer; then an unsupported line is added.
TEST_F(ServiceTest, RefusedParamsAreRefusedAgainOnARetryAndNeverReplacedByOlderOnes) {
  TDbBackupService service;
  configure(service);
  service.Attach();
  service.Detach();
  const std::string goodSpb = fake.recorded("spb");

  service.Params().Add("verbose=1");
  // Both attempts give 88 and the client's attach is still not called, so neither the refusal nor
  // the older good buffer is reused.
  for (int attempt = 0; attempt < 2; ++attempt) EXPECT_EQ(clientErrorOf([&] { service.Attach(); }), 88);
  EXPECT_EQ(fake.calls("attach"), 1);

  // Index 2 is the third line, "verbose=1"; with it gone, the rebuilt buffer matches the first one
  // byte for byte.
  service.Params().Delete(2);
  service.Attach();
  EXPECT_EQ(fake.recorded("spb"), goodSpb);
}

TEST_F(ServiceTest, ABufferTooLongForItsSixteenBitLengthIsRefused) {
  TDbBackupService service;
  configure(service);
  TDbStringList params;
  // Each item is 1 code byte, 1 length byte and 255 value bytes, so 300 of them are 77100 bytes,
  // beyond the 65535 a sixteen-bit length can hold.
  for (int i = 0; i < 300; ++i) params.Add("password=" + k255);  // 300 * 257 bytes
  service.SetParams(params);
  EXPECT_EQ(clientErrorOf([&] { service.Attach(); }), 88);
  EXPECT_EQ(fake.calls("attach"), 0);
}

TEST_F(ServiceTest, AServiceNameTooLongForItsSixteenBitLengthIsRefused) {
  TDbBackupService service;
  // ":service_mgr" is 12 characters, so a 65523-character server name gives a TCP service name of
  // exactly 65535 bytes, the largest allowed.
  configure(service, std::string(65535 - std::string(":service_mgr").size(), 's'));  // 65535 bytes in all
  service.Attach();
  EXPECT_EQ(fake.recorded("service_name").size(), 65535u);
  service.Detach();

  service.SetServerName(std::string(65536 - std::string(":service_mgr").size(), 's'));
  // One byte more gives 94, before the client is called, so the attach count stays at 1.
  EXPECT_EQ(clientErrorOf([&] { service.Attach(); }), 94);
  EXPECT_FALSE(service.Active());
  EXPECT_EQ(fake.calls("attach"), 1);
}

TEST_F(ServiceTest, ASecondAttachSendsTheSameBytes) {
  TDbBackupService service;
  // A port written as "/3051" is passed through inside the service name unchanged.
  configure(service, "localhost/3051");
  service.Attach();
  const std::string name = fake.recorded("service_name"), spb = fake.recorded("spb");
  // The handle given to the client's attach is 0, recorded by the fake as text.
  EXPECT_EQ(fake.recorded("attach_handle_before"), "0");
  service.Detach();
  service.Attach();
  EXPECT_EQ(fake.recorded("service_name"), name);
  EXPECT_EQ(fake.recorded("spb"), spb);
}

TEST_F(ServiceTest, FindParamLineMatchesAtTheStartOrBehindAnEightCharacterPrefix) {
  TDbBackupService service;
  service.SetParams({"xuser_name=a", "isc_spb_password=b", "user_name=c", "password=d"});
  EXPECT_EQ(service.FindParamLine("user_name"), 2);
  EXPECT_EQ(service.FindParamLine("password"), 1);
  EXPECT_EQ(service.FindParamLine("Password"), -1);
  EXPECT_EQ(service.FindParamLine("role"), -1);
}

// ---- where the server is ----

struct NameCase {
  const char* name;
  TProtocol protocol;
  std::string server;
  std::string expected;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ServiceNameTest : public ServiceTest, public ::testing::WithParamInterface<NameCase> {};

// The protocol is set after configure; setting Local clears the server name, which is why that row
// ignores it.
TEST_P(ServiceNameTest, TheServiceNameFollowsTheProtocol) {
  const NameCase& c = GetParam();
  TDbBackupService service;
  configure(service, c.server);
  service.SetProtocol(c.protocol);
  service.Attach();
  EXPECT_EQ(fake.recorded("service_name"), c.expected);
}

// TCP appends ":service_mgr" and SPX joins with "@". A named pipe becomes \\server\service_mgr,
// whose backslashes are doubled in the literal, and Local sends "service_mgr" alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceNameTest,
    ::testing::Values(NameCase{"Tcp", TProtocol::TCP, "db.example", "db.example:service_mgr"},
                      NameCase{"TcpWithAPort", TProtocol::TCP, "localhost/3051", "localhost/3051:service_mgr"},
                      NameCase{"Spx", TProtocol::SPX, "srv", "srv@service_mgr"},
                      NameCase{"NamedPipe", TProtocol::NamedPipe, "srv", "\\\\srv\\service_mgr"},
                      NameCase{"LocalIgnoresTheServerName", TProtocol::Local, "srv", "service_mgr"}),
    [](const auto& info) { return std::string(info.param.name); });

// A new component starts Local; a non-empty name switches to TCP and an empty one back to Local.
// Choosing Local clears the name, while other protocols keep it.
TEST_F(ServiceTest, ServerNameAndProtocolSwitchEachOther) {
  TDbBackupService service;
  EXPECT_EQ(service.Protocol(), TProtocol::Local);
  service.SetServerName("srv");
  EXPECT_EQ(service.Protocol(), TProtocol::TCP);
  service.SetServerName("");
  EXPECT_EQ(service.Protocol(), TProtocol::Local);
  service.SetServerName("srv");
  service.SetProtocol(TProtocol::SPX);
  EXPECT_EQ(service.ServerName(), "srv");
  service.SetProtocol(TProtocol::Local);
  EXPECT_EQ(service.ServerName(), "");

  // TCP without a name, reached by setting the protocol last.
  service.SetProtocol(TProtocol::TCP);
  service.SetLoginPrompt(false);
  EXPECT_EQ(clientErrorOf([&] { service.Attach(); }), 92);
  EXPECT_EQ(fake.calls("attach"), 0);
}

// Every connection setting, including edits made through the Params() list, is refused with 91
// while attached and leaves the old value in place.
TEST_F(ServiceTest, NothingAboutTheConnectionChangesWhileAttached) {
  TDbBackupService service;
  configure(service);
  service.Attach();
  EXPECT_EQ(clientErrorOf([&] { service.Attach(); }), 91);
  EXPECT_EQ(clientErrorOf([&] { service.SetServerName("other"); }), 91);
  EXPECT_EQ(clientErrorOf([&] { service.SetProtocol(TProtocol::SPX); }), 91);
  EXPECT_EQ(clientErrorOf([&] { service.Params().Add("password=x"); }), 91);
  EXPECT_EQ(clientErrorOf([&] { service.SetParams({"user_name=x"}); }), 91);
  EXPECT_EQ(clientErrorOf([&] { service.Params().Clear(); }), 91);
  EXPECT_EQ(service.ServerName(), "localhost");
  EXPECT_EQ(service.Protocol(), TProtocol::TCP);
  EXPECT_EQ(service.Params().Lines(), (std::vector<std::string>{"user_name=SYSDBA", "password=bramblefx"}));
  EXPECT_EQ(fake.calls("attach"), 1);
  // This must not raise: an exception here would escape the test body and fail it.
  service.SetServerName("localhost");  // the same name is no change
}

// ---- attach, detach and their failures ----

TEST_F(ServiceTest, AFailedAttachLeavesTheComponentDetached) {
  // The fake's attach is armed to fail with an engine code, an SQL code and message lines. The
  // failure comes out as an engine error, and the component stays detached, so Detach is refused
  // with 90 without reaching the client.
  fake.fail("attach", 335544721, -902, {"Unable to complete network request to host \"srv\".", "Failed."});
  TDbBackupService service;
  configure(service, "srv");
  EXPECT_THROW(service.Attach(), EDbEngineError);
  EXPECT_FALSE(service.Active());
  EXPECT_EQ(clientErrorOf([&] { service.Detach(); }), 90);
  EXPECT_EQ(fake.calls("detach"), 0);
}

// Even when the client's detach fails, the component counts as detached. The handle passed, 77, is
// the same value the client's start receives elsewhere.
TEST_F(ServiceTest, AFailedDetachStillDetaches) {
  TDbBackupService service;
  configure(service);
  service.Attach();
  fake.fail("detach", 335544326, -901, {"invalid service handle"});
  EXPECT_THROW(service.Detach(), EDbEngineError);
  EXPECT_FALSE(service.Active());
  EXPECT_EQ(fake.recorded("detach_handle"), "77");
}

// Outside loading, SetActive attaches and detaches at once. Between BeginLoading and Loaded it is
// only remembered: the attach count stays 1 until Loaded performs the attach.
TEST_F(ServiceTest, ActiveAttachesAndDetachesAndIsOnlyRememberedWhileLoading) {
  TDbBackupService service;
  configure(service);
  service.SetActive(true);
  EXPECT_TRUE(service.Active());
  service.SetActive(false);
  EXPECT_FALSE(service.Active());

  service.BeginLoading();
  service.SetActive(true);
  EXPECT_EQ(fake.calls("attach"), 1);
  service.Loaded();
  EXPECT_TRUE(service.Active());
  EXPECT_EQ(fake.calls("attach"), 2);
}

// Destroying an attached component calls the client's detach. If the armed failure escaped the
// implicitly noexcept destructor, the program would terminate, so reaching the next check shows it
// is swallowed.
TEST_F(ServiceTest, DestroyingAnAttachedComponentDetachesIt) {
  {
    TDbBackupService service;
    configure(service);
    service.Attach();
  }
  EXPECT_EQ(fake.calls("detach"), 1);
  {
    TDbBackupService service;
    configure(service);
    service.Attach();
    fake.fail("detach", 335544326, -901, {"invalid service handle"});
  }  // a failing detach is not raised out of the destructor
  EXPECT_EQ(fake.calls("detach"), 2);
}

// The handler receives the component itself, already active, and runs once per successful attach.
TEST_F(ServiceTest, OnAttachRunsAfterASuccessfulAttach) {
  TDbBackupService service;
  configure(service);
  int attached = 0;
  service.OnAttach = [&](TDbCustomService& sender) {
    EXPECT_EQ(&sender, &service);
    EXPECT_TRUE(sender.Active());
    ++attached;
  };
  service.Attach();
  EXPECT_EQ(attached, 1);
}

// ---- the login step ----

TEST_F(ServiceTest, WithoutALoginHandlerOrDialogTheLoginIsCancelled) {
  // With the prompt on, no OnLogin handler and no dialog hook installed, the attach is cancelled
  // with 10 before anything is sent.
  TDbBackupService service;
  configure(service);
  service.SetLoginPrompt(true);
  EXPECT_EQ(clientErrorOf([&] { service.Attach(); }), 10);
  EXPECT_EQ(fake.calls("attach"), 0);
}

// The handler edits the list in place: Put(1, ...) replaces the second line. The change stays in
// Params() and the buffer carries "other" with length 5.
TEST_F(ServiceTest, OnLoginEditsTheParamsThatAreSent) {
  TDbBackupService service;
  configure(service);
  service.SetLoginPrompt(true);
  service.OnLogin = [&](TDbCustomService& database, TDbStringList& loginParams) {
    EXPECT_EQ(&database, &service);
    loginParams.Put(1, "password=other");
  };
  service.Attach();
  EXPECT_EQ(service.Params()[1], "password=other");
  EXPECT_EQ(showBytes(fake.recorded("spb")),
            showBytes((Bytes() << 2 << 2 << 28 << 6 << "SYSDBA" << 29 << 5 << "other").value));
}

// The dialog sees the server name, the user with its "isc_spb_" prefix removed, and an empty
// password because none was given. Returning true writes both values back as plain "user_name="
// and "password=" lines.
TEST_F(ServiceTest, TheLoginDialogSeesAndReplacesTheAccount) {
  TDbBackupService service;
  configure(service, "srv");
  service.SetParams({"isc_spb_user_name=SYSDBA"});
  service.SetLoginPrompt(true);
  std::string seen;
  SetDbLoginDialogHook([&](const std::string& server, std::string& user, std::string& password) {
    seen = server + "|" + user + "|" + password;
    user = "ADMIN";
    password = "secret";
    return true;
  });
  service.Attach();
  // The hook is process-wide and this lambda captures the local `seen`, so it is removed before
  // the test goes on.
  SetDbLoginDialogHook(nullptr);
  EXPECT_EQ(seen, "srv|SYSDBA|");
  EXPECT_EQ(service.Params().Lines(), (std::vector<std::string>{"user_name=ADMIN", "password=secret"}));

  service.Detach();
  // A dialog that returns false cancels the attach with the same code 10 as having no dialog at
  // all.
  SetDbLoginDialogHook([](const std::string&, std::string&, std::string&) { return false; });
  EXPECT_EQ(clientErrorOf([&] { service.Attach(); }), 10);
  SetDbLoginDialogHook(nullptr);
}

// ---- trace ----

TEST_F(ServiceTest, TraceNoticesAreWrittenOnlyForComponentsThatAskForThem) {
  // The trace channel belongs to a process-wide singleton. With no trace flags, nothing is written
  // even though a channel is set. With tfService, each of attach, start and detach writes "name:
  // [Step]". The channel is cleared before the check so it does not outlive `trace`.
  std::vector<std::string> trace;
  TDbTraceHook::Instance().SetChannel([&](const std::string& text) { trace.push_back(text); });
  TDbBackupService service;
  service.SetName("dbBackup");
  configure(service);
  service.SetDatabaseName("/data/x.fdb");
  service.Attach();
  service.ServiceStart();
  service.Detach();
  EXPECT_TRUE(trace.empty());

  service.SetTraceFlags({tfService});
  service.Attach();
  service.ServiceStart();
  service.Detach();
  TDbTraceHook::Instance().SetChannel(nullptr);
  EXPECT_EQ(trace, (std::vector<std::string>{"dbBackup: [Attach]", "dbBackup: [Start]", "dbBackup: [Detach]"}));
}

// Runs `action` on a thread of its own; a deadlock there ends the test
// program with a failure instead of hanging the run.
void runOrReportDeadlock(const std::function<void()>& action, const char* what) {
  // If the action does not finish within 20 seconds, _Exit ends the process without destructors.
  // Returning instead would destroy a still-joinable std::thread, which calls terminate, and would
  // leave the thread using the captured `action` and promise.
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread runner([&] {
    action();
    done.set_value();
  });
  if (finished.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fprintf(stderr, "deadlock: %s\n", what);
    std::_Exit(1);
  }
  runner.join();
}

// The channel reads Enabled() and Flags() and replaces itself from inside its own call; the hook
// must allow this without blocking. The detach notice therefore reaches the replacement channel
// without the " (enabled)" suffix.
TEST_F(ServiceTest, AChannelMayUseTheHookItIsCalledFrom) {
  TDbTraceHook& hook = TDbTraceHook::Instance();
  std::vector<std::string> trace;
  hook.SetChannel([&](const std::string& text) {
    // Reads the hook's settings and replaces the channel from inside a call.
    trace.push_back(text + (hook.Enabled() && hook.Flags().Contains(tfService) ? " (enabled)" : ""));
    hook.SetChannel([&](const std::string& later) { trace.push_back(later); });
  });
  TDbBackupService service;
  service.SetName("dbBackup");
  service.SetTraceFlags({tfService});
  configure(service);
  runOrReportDeadlock(
      [&] {
        service.Attach();
        service.Detach();
      },
      "a channel calling its hook");
  hook.SetChannel(nullptr);
  EXPECT_EQ(trace, (std::vector<std::string>{"dbBackup: [Attach] (enabled)", "dbBackup: [Detach]"}));
}

// SetChannel(nullptr) must block until a call running on another thread returns. Waiting on
// `entered` makes sure the call has begun first, and `finished` is atomic because the worker
// writes it while the main thread reads it.
TEST_F(ServiceTest, ReplacingTheChannelWaitsForACallStillRunningOnAnotherThread) {
  TDbTraceHook& hook = TDbTraceHook::Instance();
  std::promise<void> entered;
  std::atomic<bool> finished{false};
  hook.SetChannel([&](const std::string&) {
    // The promise can be set only once; a second trace call into this channel would throw, but the
    // channel is replaced before the detach.
    entered.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    finished = true;
  });
  TDbBackupService service;
  service.SetTraceFlags({tfService});
  configure(service);
  std::thread worker([&] { service.Attach(); });
  entered.get_future().wait();
  hook.SetChannel(nullptr);
  // Whatever the old channel used may be freed now: it has finished.
  EXPECT_TRUE(finished);
  worker.join();
  service.Detach();
}

// ---- the backup request ----

struct ActionCase {
  // One row of backup settings; only the bytes after the database name item are listed, since that
  // item is the same in every row.
  const char* name;
  TBackupOptions options;
  bool verbose;
  std::int32_t blockingFactor;
  std::vector<std::string> backupFile;
  std::string expectedAfterName;  // the bytes after the database name item
};

void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

class BackupActionTest : public ServiceTest, public ::testing::WithParamInterface<ActionCase> {};

const std::string kDatabase = "/data/x.fdb";  // 11 bytes
const std::string kFile = "/b/x.gbk";         // 8 bytes

TEST_P(BackupActionTest, TheActionBufferCarriesEverySetting) {
  const ActionCase& c = GetParam();
  TDbBackupService service;
  configure(service);
  service.Attach();
  service.SetDatabaseName(kDatabase);
  service.SetOptions(c.options);
  service.SetVerbose(c.verbose);
  service.SetBlockingFactor(c.blockingFactor);
  for (const std::string& line : c.backupFile) service.BackupFile().Add(line);
  service.ServiceStart();
  // The request opens with 1, which Action() must also report, then item 106 with the two-byte
  // length 11, 0 and the database path.
  const std::string head = (Bytes() << 1 << 106 << 11 << 0 << kDatabase).value;
  EXPECT_EQ(showBytes(fake.recorded("action")), showBytes(head + c.expectedAfterName));
  // The reserved argument of the client's start is null, the handle is the one from attach, and
  // StartParams() is left empty after a successful start.
  EXPECT_EQ(fake.recorded("start_reserved"), "null");
  EXPECT_EQ(fake.recorded("start_handle"), "77");
  EXPECT_TRUE(service.Active());
  EXPECT_EQ(service.Action(), 1);
  EXPECT_TRUE(service.StartParams().empty());
}

// Item 108 is always followed by four option bytes, low first. Each option is one bit, so two
// options give 6 and all seven give 127. 107 appears only when verbose, and a blocking factor of 0
// or less is left out. Each file is item 5 with a two-byte length, and a limit after '=' becomes
// item 7 with four bytes. For example, 2048 is 0, 8, 0, 0, and 300 characters are 44, 1. In the
// first row, 15 head bytes plus 5, 1 and 11 make 32.
INSTANTIATE_TEST_SUITE_P(
    Cases, BackupActionTest,
    ::testing::Values(
        // The program's own request: 32 bytes in all.
        ActionCase{"AsTheProgramSendsIt", {}, true, 0, {kFile},
                   (Bytes() << 108 << 0 << 0 << 0 << 0 << 107 << 5 << 8 << 0 << kFile).value},
        ActionCase{"NotVerbose", {}, false, 0, {kFile}, (Bytes() << 108 << 0 << 0 << 0 << 0 << 5 << 8 << 0 << kFile).value},
        ActionCase{"Options", {IgnoreLimbo, MetadataOnly}, false, 0, {},
                   (Bytes() << 108 << 6 << 0 << 0 << 0).value},
        ActionCase{"AllOptions",
                   {IgnoreChecksums, IgnoreLimbo, MetadataOnly, NoGarbageCollection, OldMetadataDesc,
                    NonTransportable, ConvertExtTables},
                   false, 0, {}, (Bytes() << 108 << 127 << 0 << 0 << 0).value},
        ActionCase{"BlockingFactor", {}, false, 64, {}, (Bytes() << 108 << 0 << 0 << 0 << 0 << 6 << 64 << 0 << 0 << 0).value},
        ActionCase{"NegativeBlockingFactorLeftOut", {}, false, -5, {}, (Bytes() << 108 << 0 << 0 << 0 << 0).value},
        ActionCase{"FileWithALengthLimit", {}, false, 0, {kFile + "=2048"},
                   (Bytes() << 108 << 0 << 0 << 0 << 0 << 5 << 8 << 0 << kFile << 7 << 0 << 8 << 0 << 0).value},
        ActionCase{"BlankLinesSkippedLeadingBlanksKept", {}, false, 0, {"", " \t ", "  " + kFile},
                   (Bytes() << 108 << 0 << 0 << 0 << 0 << 5 << 10 << 0 << "  " + kFile).value},
        ActionCase{"TwoFilesInOrder", {}, false, 0, {kFile + "=100", "/b/y.gbk"},
                   (Bytes() << 108 << 0 << 0 << 0 << 0 << 5 << 8 << 0 << kFile << 7 << 100 << 0 << 0 << 0 << 5 << 8
                            << 0 << "/b/y.gbk")
                       .value},
        ActionCase{"ALongPathHasATwoByteLength", {}, false, 0, {"/" + std::string(299, 'f')},
                   (Bytes() << 108 << 0 << 0 << 0 << 0 << 5 << 44 << 1 << "/" + std::string(299, 'f')).value}),
    [](const auto& info) { return std::string(info.param.name); });

// The text after the first '=' must be an integer: "1=2", "abc" and an empty value each raise
// EConvertError naming it. Since "/b/x.gbk=" is 9 characters, substr(9) is that text. Nothing is
// started and the service stays attached.
TEST_F(ServiceTest, ALengthLimitThatIsNoIntegerIsAConvertError) {
  TDbBackupService service;
  configure(service);
  service.Attach();
  service.SetDatabaseName(kDatabase);
  for (const char* line : {"/b/x.gbk=1=2", "/b/x.gbk=abc", "/b/x.gbk="}) {
    service.SetBackupFile({line});
    std::string value = std::string(line).substr(9);
    try {
      service.ServiceStart();
      ADD_FAILURE() << line << " was sent";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + value + "' is not a valid integer value");
    }
  }
  EXPECT_EQ(fake.calls("start"), 0);
  EXPECT_TRUE(service.Active());
}

// Starting while detached gives 90 and starting with no database name gives 94. A control service,
// which builds no action, also gives 94; none of them reaches the client's start.
TEST_F(ServiceTest, StartingNeedsAnAttachedServiceAndADatabase) {
  TDbBackupService service;
  configure(service);
  service.SetDatabaseName(kDatabase);
  EXPECT_EQ(clientErrorOf([&] { service.ServiceStart(); }), 90);

  service.Attach();
  service.SetDatabaseName("");
  EXPECT_EQ(clientErrorOf([&] { service.ServiceStart(); }), 94);
  EXPECT_TRUE(service.Active());
  EXPECT_EQ(fake.calls("start"), 0);

  TDbControlService bare;  // builds no action at all
  configure(bare);
  bare.Attach();
  EXPECT_EQ(clientErrorOf([&] { bare.ServiceStart(); }), 94);
  EXPECT_EQ(fake.calls("start"), 0);
}

// A 65536-byte path exceeds its own length field. A 65535-byte database name fits its field but
// not the whole request, and both give 94.
TEST_F(ServiceTest, TextsTooLongForTheirLengthFieldAreRefusedBeforeSending) {
  TDbBackupService service;
  configure(service);
  service.Attach();
  service.SetDatabaseName(kDatabase);
  service.SetBackupFile({"/" + std::string(65535, 'f')});  // 65536 bytes
  EXPECT_EQ(clientErrorOf([&] { service.ServiceStart(); }), 94);

  service.SetDatabaseName("/" + std::string(65534, 'd'));  // fits alone, not with the rest
  service.SetBackupFile({kFile});
  EXPECT_EQ(clientErrorOf([&] { service.ServiceStart(); }), 94);
  // The refusal leaves no half-built request and keeps the service attached, so a valid start
  // right after goes through.
  EXPECT_TRUE(service.StartParams().empty());
  EXPECT_EQ(fake.calls("start"), 0);
  EXPECT_TRUE(service.Active());

  service.SetDatabaseName(kDatabase);
  service.ServiceStart();
  EXPECT_EQ(fake.calls("start"), 1);
}

// The start's engine error is reported, with its trailing '.' dropped and its code kept, even
// though the detach that follows also fails.
TEST_F(ServiceTest, AFailedStartReleasesTheConnectionAndReportsTheStartsError) {
  TDbBackupService service;
  configure(service);
  service.Attach();
  service.SetDatabaseName(kDatabase);
  fake.fail("start", 335544344, -902, {"service is busy."});
  // The release after the refusal must not overwrite the error to report.
  fake.fail("detach", 335544326, -901, {"invalid service handle"});
  try {
    service.ServiceStart();
    FAIL() << "the failed start was not raised";
  } catch (const EDbEngineError& e) {
    EXPECT_EQ(e.Message(), "service is busy");
    EXPECT_EQ(e.EngineErrorCode(), 335544344);
  }
  // The connection was released, with a status vector other than the one
  // holding the error.
  EXPECT_EQ(fake.calls("detach"), 1);
  EXPECT_EQ(fake.recorded("detach_handle"), "77");
  // The detach must use a status vector other than the thread's, so the start's error is still
  // there to report.
  EXPECT_NE(fake.vectorOf("detach"), static_cast<const void*>(ThreadStatusVector()));
  // Visible state as before: detached, nothing left to detach.
  EXPECT_FALSE(service.Active());
  EXPECT_TRUE(service.StartParams().empty());
  EXPECT_EQ(clientErrorOf([&] { service.Detach(); }), 90);
  EXPECT_EQ(fake.calls("detach"), 1);
}

// Building the request twice from the same settings gives identical bytes: 32, as traced in the
// first backup row.
TEST_F(ServiceTest, StartingAgainWithTheSameSettingsSendsTheSameBytes) {
  TDbBackupService service;
  configure(service);
  service.Attach();
  service.SetDatabaseName(kDatabase);
  service.SetBackupFile({kFile});
  service.SetVerbose(true);
  service.ServiceStart();
  const std::string first = fake.recorded("action");
  service.ServiceStart();
  EXPECT_EQ(fake.recorded("action"), first);
  EXPECT_EQ(first.size(), 32u);
}

// ---- reading the service's output ----

TEST_F(ServiceTest, ReadOutputToEndReturnsEveryLineAndStopsAtTheEnd) {
  // Each query asks for one line item (62) into a 32000-byte buffer, and a 5000-character line
  // comes back whole. Once the end is seen, a further call returns nothing without asking the fake
  // again. A new start clears the end flag and reads with the new 1000-byte buffer.
  TDbBackupService service;
  configure(service);
  service.Attach();
  service.SetDatabaseName(kDatabase);
  service.SetBackupFile({kFile});
  service.ServiceStart();
  EXPECT_FALSE(service.OutputEof());
  fake.setOutput({"gbak:readied database for backup", std::string(5000, 'l'), "gbak:closing file"});

  std::vector<std::string> lines = service.ReadOutputToEnd();
  EXPECT_EQ(lines, (std::vector<std::string>{"gbak:readied database for backup", std::string(5000, 'l'),
                                             "gbak:closing file"}));
  EXPECT_TRUE(service.OutputEof());
  EXPECT_EQ(fake.recorded("query_request"), std::string(1, 62));  // one line item
  EXPECT_EQ(fake.recorded("query_buffer_length"), "32000");
  EXPECT_EQ(fake.calls("query_at_end"), 1);
  EXPECT_TRUE(service.ReadOutputToEnd().empty());  // nothing more is asked
  EXPECT_EQ(fake.calls("query_at_end"), 1);
  EXPECT_TRUE(service.Active());

  service.SetBufferSize(1000);
  service.ServiceStart();  // a new action reads its own output
  EXPECT_TRUE(service.ReadOutputToEnd().empty());
  EXPECT_EQ(fake.recorded("query_buffer_length"), "1000");
}

// A query failure is raised with its message lines joined by "\r\n" and the last line's '.'
// dropped. The service is then detached with one detach call, even though that detach also fails,
// so a later read gives 90.
TEST_F(ServiceTest, AFailureReportedInTheOutputIsRaisedAndReleasesTheService) {
  TDbBackupService service;
  configure(service);
  service.Attach();
  service.SetDatabaseName(kDatabase);
  service.SetBackupFile({"/missing/x.gbk"});
  service.ServiceStart();
  fake.setOutput({"gbak:readied database for backup"});
  fake.fail("query", 335544734, -901, {"cannot open backup file /missing/x.gbk", "Exiting before completion."});
  // The release after the failure must not overwrite the error to report.
  fake.fail("detach", 335544326, -901, {"invalid service handle"});
  try {
    service.ReadOutputToEnd();
    FAIL() << "the failure in the output was not raised";
  } catch (const EDbEngineError& e) {
    EXPECT_EQ(e.Message(), "cannot open backup file /missing/x.gbk\r\nExiting before completion");
    EXPECT_EQ(e.EngineErrorCode(), 335544734);
  }
  EXPECT_FALSE(service.Active());
  EXPECT_EQ(fake.calls("detach"), 1);
  EXPECT_EQ(clientErrorOf([&] { service.ReadOutputToEnd(); }), 90);
}

}  // namespace

}  // namespace orvella

// "Säkerhetskopiera" against a scripted database client library, on either
// toolkit: what the window asks of the server's service manager, that it
// reads the service's output to its end before the report, and how each
// failure is reported. BackupPosix_test.cpp runs it against a real server.
#include "OperationsTestSupport.h"

#include "platform/Files.h"
#include "tests/dbservice/FakeClient.h"

namespace orvella {

namespace {

const std::string kDone = "Databasen är kopierad till: ";
const std::string kFailed = "Fel har uppstått! Databasen kunde inte säkerhetskopieras.";
const std::string kDatabase = "C:\\Orvella\\Data\\orvella.fdb";

class ScriptedBackupTest : public OperationsTest {
 protected:
  // The window, with the database on "dbserver" and the backup folder set.
  TfmUppgradering& open() { return openForBackup("dbserver:" + kDatabase, backupFolder()); }

  static void expectIdle(TfmUppgradering& w) {
    EXPECT_TRUE(w.btInternkopia->isEnabled());
    EXPECT_TRUE(w.btExternkopia->isEnabled());
    EXPECT_EQ(ScreenCursor(), kDefaultCursor);
    EXPECT_FALSE(w.tiVisaTabla->enabled());
  }

  std::string backupFolder() const { return (workDir / "backup").string(); }

  // Bound by the window when it is created, and released with it.
  FakeClient client;
};

TEST_F(ScriptedBackupTest, TheServersOutputIsReadToItsEndAndTheReportIsGreen) {
  client.setOutput({"gbak:readied database " + kDatabase + " for backup", "gbak:closing file, committing, and finishing"});
  TfmUppgradering& w = open();
  Click(w.btInternkopia);

  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().Text);
  ASSERT_TRUE(reported(w));
  EXPECT_EQ(w.shStatus->color(), kLampSuccess);
  EXPECT_EQ(w.edDatabasText->text(), kDone + backupFolder());
  expectIdle(w);
  EXPECT_EQ(client.recorded("service_name"), "dbserver:service_mgr");
  // The request names the database and the day's file in the backup folder,
  // joined with this system's separator.
  const std::string action = client.recorded("action");
  EXPECT_NE(action.find(kDatabase), std::string::npos) << showBytes(action);
  const std::string file = backupFolder() + kPathSeparator + "Orvella_" + todaysStamp() + ".gbk";
  EXPECT_NE(action.find(file), std::string::npos) << showBytes(action);
  EXPECT_GE(client.calls("query_at_end"), 1) << "read to the end of the output";
  EXPECT_EQ(client.recorded("detach_handle"), "77") << "the service is detached";
  EXPECT_EQ(w.btInternkopia->hint(), "Servernamn: dbserver  Databas: " + kDatabase);
}

// The server accepts a request and then reports a failure, or refuses it at
// the start: the report is red, and no box is shown.
struct ScriptedFailure {
  const char* name;
  const char* call;
};

void PrintTo(const ScriptedFailure& failure, std::ostream* out) { *out << failure.name; }

class ScriptedBackupFailure : public ScriptedBackupTest, public ::testing::WithParamInterface<ScriptedFailure> {};

TEST_P(ScriptedBackupFailure, IsReportedRed) {
  client.setOutput({"gbak:readied database for backup"});
  client.fail(GetParam().call, 335544344, -902, {"I/O error during \"open\" operation"});
  TfmUppgradering& w = open();
  Click(w.btInternkopia);

  ASSERT_TRUE(reported(w));
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().Text);
  EXPECT_EQ(w.shStatus->color(), kLampFailure);
  EXPECT_EQ(w.edDatabasText->text(), kFailed);
  expectIdle(w);
  EXPECT_EQ(client.recorded("detach_handle"), "77") << "the service is detached";
}

INSTANTIATE_TEST_SUITE_P(Calls, ScriptedBackupFailure,
                         ::testing::Values(ScriptedFailure{"OutputEndsInAnError", "query"},
                                           ScriptedFailure{"StartRefused", "start"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The request cannot be made: the reason in the general error box, and then
// the backup's failure text and the red lamp at once, never a "pågår" that
// no report ends.
struct UnmadeRequest {
  const char* name;
  std::string location;
  bool attachRefused;
  const char* reason;
};

void PrintTo(const UnmadeRequest& c, std::ostream* out) { *out << c.name; }

class UnmadeRequestTest : public ScriptedBackupTest, public ::testing::WithParamInterface<UnmadeRequest> {};

TEST_P(UnmadeRequestTest, ShowsTheErrorAndThenTheFailure) {
  if (GetParam().attachRefused)
    client.fail("attach", 335544721, -902, {"Unable to complete network request to host \"dbserver\"."});
  TfmUppgradering& w = openForBackup(GetParam().location, backupFolder());
  Click(w.btInternkopia);
  finish(w);

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Icon, TMessageIcon::Stop);
  EXPECT_NE(boxes[0].Text.find(GetParam().reason), std::string::npos) << boxes[0].Text;
  expectIdle(w);
  EXPECT_EQ(w.shStatus->color(), kLampFailure);
  EXPECT_EQ(w.edDatabasText->text(), kFailed);
  settle();
  EXPECT_EQ(w.edDatabasText->text(), kFailed) << "no later report";
}

INSTANTIATE_TEST_SUITE_P(
    Requests, UnmadeRequestTest,
    ::testing::Values(UnmadeRequest{"ConnectionRefused", "dbserver:" + kDatabase, true,
                                    "Unable to complete network request"},
                      UnmadeRequest{"NoDatabaseLocation", "", false, "Server Name Missing"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace orvella

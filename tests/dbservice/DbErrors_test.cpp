// Errors built from a failed library call's status vector, and client errors
// from the table of texts.
#include "dbservice/DbErrors.h"

#include <gtest/gtest.h>

#include "dbservice/DbServices.h"
#include "tests/dbservice/FakeClient.h"

namespace orvella {

namespace {

// One scripted attach failure: the messages the fake returns, the SQL code, the text the error
// must show, and whether a role error is expected.
struct EngineCase {
  const char* name;
  std::vector<std::string> messages;
  int sqlCode;
  std::string expected;
  bool roleError;
};

void PrintTo(const EngineCase& c, std::ostream* os) { *os << c.name; }

class EngineErrorTest : public ::testing::TestWithParam<EngineCase> {};

TEST_P(EngineErrorTest, MessagesAreJoinedAndTheClassFollowsTheSqlCode) {
  const EngineCase& c = GetParam();
  FakeClient fake;
  // The engine code stays the same for every case; only the messages and the SQL code vary.
  fake.fail("attach", 335544472, c.sqlCode, c.messages);
  TDbBackupService service;
  service.SetServerName("localhost");
  service.SetLoginPrompt(false);
  try {
    service.Attach();
    FAIL() << "the scripted failure was not raised";
  } catch (const EDbError& e) {
    EXPECT_EQ(e.Message(), c.expected);
    EXPECT_EQ(e.SqlErrorCode(), c.sqlCode);
    EXPECT_EQ(e.EngineErrorCode(), 335544472);
    // Exactly one of the two casts succeeds. A role error is therefore not an EDbEngineError,
    // though both are caught as EDbError.
    EXPECT_EQ(dynamic_cast<const EDbEngineRoleError*>(&e) != nullptr, c.roleError);
    EXPECT_EQ(dynamic_cast<const EDbEngineError*>(&e) != nullptr, !c.roleError);
  }
  // A failed attach leaves the service inactive with a zero handle.
  EXPECT_FALSE(service.Active());
  EXPECT_EQ(service.ServiceHandle(), 0u);
}

// Messages are joined with CR LF, except after one that already ends in a line feed. An empty
// first message adds no separator. Only one final full stop of the whole text is removed. No
// messages give an empty text, and only SQL code -551 makes a role error.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineErrorTest,
    ::testing::Values(
        EngineCase{"TwoMessagesJoinedByCrLfLastFullStopRemoved",
                   {"Your user name and password are not defined", "Ask your administrator."}, -902,
                   "Your user name and password are not defined\r\nAsk your administrator", false},
        EngineCase{"NoCrLfAfterALineFeed", {"first line\n", "second"}, -902, "first line\nsecond", false},
        EngineCase{"OnlyOneOfTwoFullStopsRemoved", {"ends twice.."}, -902, "ends twice.", false},
        EngineCase{"AFullStopInsideStays", {"a.", "b"}, -902, "a.\r\nb", false},
        EngineCase{"AnEmptyFirstMessageAddsNoSeparator", {"", "only this."}, -902, "only this", false},
        EngineCase{"NoMessagesGiveAnEmptyText", {}, -902, "", false},
        EngineCase{"SqlCode551IsARoleError", {"no permission for access."}, -551, "no permission for access",
                   true},
        EngineCase{"SqlCode552IsNot", {"other"}, -552, "other", false},
        EngineCase{"LongMessageKeptWhole", {std::string(20000, 'x')}, -902, std::string(20000, 'x'), false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ClientCase {
  int code;
  std::vector<std::string> args;
  std::string expected;
};

void PrintTo(const ClientCase& c, std::ostream* os) { *os << "code " << c.code; }

class ClientErrorTest : public ::testing::TestWithParam<ClientCase> {};

// The code selects the table text, and the arguments fill its placeholders. The engine code is
// always 0.
TEST_P(ClientErrorTest, TextOfTheCodeWithItsPlaceholdersFilled) {
  const ClientCase& c = GetParam();
  try {
    // Picks the overload by how many arguments the case gives; no case gives more than two.
    switch (c.args.size()) {
      case 0: RaiseClientError(c.code);
      case 1: RaiseClientError(c.code, {c.args[0]});
      default: RaiseClientError(c.code, {c.args[0], c.args[1]});
    }
  } catch (const EDbClientError& e) {
    EXPECT_EQ(e.Message(), c.expected);
    EXPECT_EQ(e.SqlErrorCode(), c.code);
    EXPECT_EQ(e.EngineErrorCode(), 0);
  }
}

// Codes 88 and 89 take an argument but show none of it. Codes 10 and 90 to 94 take no argument.
INSTANTIATE_TEST_SUITE_P(
    Table, ClientErrorTest,
    ::testing::Values(
        ClientCase{1, {"libfbclient.so.2"},
                   "Database client library libfbclient.so.2 not found in the path. Please install the database "
                   "client to use this functionality"},
        ClientCase{3, {"isc_service_start"},
                   "isc_service_start is a version 6 client function. Please upgrade the database client to version "
                   "6 to use this functonality"},
        ClientCase{10, {}, "Operation cancelled at user's request"},
        ClientCase{88, {"verbose"}, "SPB Constant Not supported"},  // the name is passed and dropped
        ClientCase{89, {" user_name"}, "SPB Constant Unknown"},
        ClientCase{90, {}, "Cannot perform operation -- service is not attached"},
        ClientCase{91, {}, "Cannot perform operation -- service is attached"},
        ClientCase{92, {}, "Server Name Missing"},
        ClientCase{94, {}, "start Parameters missing or incorrect"}));

}  // namespace

}  // namespace orvella

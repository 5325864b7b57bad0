// The database location that the database application keeps in the registry
// store: split at its first colon, and read afresh from the store each time.
#include "WindowTestSupport.h"

#include "app/Settings.h"
#include "platform/Exceptions.h"

namespace orvella {

struct LocationCase {
  const char* location;
  const char* server;
  const char* path;
};

class DatabaseLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(DatabaseLocation, SplitsAtTheFirstColon) {
  // Each case is traced through the split. "C:\\Orvella..." gives server "C" and path
  // "\\Orvella...", so a drive letter counts as a server. A location with no colon gives an empty
  // server and keeps the whole text as the path. "dbserver:" gives an empty path, ":path" gives an
  // empty server, and an empty location gives both empty.
  TDatabaseLocation split = SplitDatabaseLocation(GetParam().location);
  EXPECT_EQ(split.Server, GetParam().server);
  EXPECT_EQ(split.Path, GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Locations, DatabaseLocation,
    ::testing::Values(LocationCase{"dbserver:C:\\Orvella\\Data\\orvella.fdb", "dbserver", "C:\\Orvella\\Data\\orvella.fdb"},
                      LocationCase{"C:\\Orvella\\Data\\orvella.fdb", "C", "\\Orvella\\Data\\orvella.fdb"},
                      LocationCase{"localhost:/var/lib/orvella/orvella.fdb", "localhost", "/var/lib/orvella/orvella.fdb"},
                      LocationCase{"/var/lib/orvella/orvella.fdb", "", "/var/lib/orvella/orvella.fdb"},
                      LocationCase{"dbserver:", "dbserver", ""},
                      LocationCase{":path", "", "path"},
                      LocationCase{"", "", ""}));

TEST_F(WindowTest, TheDatabaseLocationIsReadAfreshEachTime) {
  // Nothing has been stored yet, so the read yields an empty server and path. The check below
  // shows that this read leaves the key in place with no value written.
  EXPECT_EQ(ReadDatabaseLocation().Server, "");
  EXPECT_EQ(ReadDatabaseLocation().Path, "");
  EXPECT_EQ(stored(kCompanyKey, kDatabaseLocationValue), "(no value)") << "the key is created, no value written";

  // The string is 28 bytes: the 27 characters of "localhost:/data/orvella.fdb" and a closing NUL.
  // The expected Path has no NUL, so the read drops the terminator.
  store(kCompanyKey, kDatabaseLocationValue, {TRegistryValueKind::String, std::string("localhost:/data/orvella.fdb\0", 28)});
  TDatabaseLocation location = ReadDatabaseLocation();
  EXPECT_EQ(location.Server, "localhost");
  EXPECT_EQ(location.Path, "/data/orvella.fdb");

  // Storing again under the same name changes what the next read sees, so the location is not kept
  // between reads. A DWord of four zero bytes is refused with ERegistryException instead of being
  // read as a location.
  store(kCompanyKey, kDatabaseLocationValue, {TRegistryValueKind::DWord, std::string(4, '\0')});
  try {
    ReadDatabaseLocation();
    ADD_FAILURE() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Invalid data type for 'SokvagDatabas'");
  }
}

}  // namespace orvella

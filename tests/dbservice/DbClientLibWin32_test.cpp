// The client library's names on Windows: "gds32.dll" first, and where that
// is missing the server's current client name "fbclient.dll"; the error still
// names "gds32.dll".
#include "dbservice/DbClientLib.h"

#include <windows.h>
#undef FreeModule
#include <gtest/gtest.h>

#include <string>

#include "dbservice/DbServices.h"
#include "tests/dbservice/FakeClient.h"

namespace orvella {

namespace {

// Puts a folder first on the library search path for the life of the object.
class SearchPathFirst {
 public:
  explicit SearchPathFirst(const std::string& folder) {
    char buffer[32768];
    const DWORD length = GetEnvironmentVariableA("PATH", buffer, sizeof buffer);
    FPrevious.assign(buffer, length < sizeof buffer ? length : 0);
    SetEnvironmentVariableA("PATH", (folder + ";" + FPrevious).c_str());
  }
  ~SearchPathFirst() { SetEnvironmentVariableA("PATH", FPrevious.c_str()); }

 private:
  std::string FPrevious;
};

TEST(WindowsClientLibrary, TheClassicNameComesFirst) {
  EXPECT_EQ(std::string(DefaultClientLibraryName()), "gds32.dll");
  EXPECT_EQ(std::string(DefaultOptionalLibraryName()), "dbxml.dll");
}

TEST(WindowsClientLibrary, WithoutEitherLibraryTheErrorNamesGds32) {
  BindingNames names;
  SetClientLibraryName("gds32.dll");
  SetOptionalLibraryName("orvella-no-optional-library.dll");
  try {
    TDbBackupService service;
    FAIL() << "constructed without a client library";
  } catch (const EDbClientError& e) {
    EXPECT_EQ(e.SqlErrorCode(), 1);
    EXPECT_EQ(e.Message(),
              "Database client library gds32.dll not found in the path. Please install the database client to use "
              "this functionality");
  }
}

TEST(WindowsClientLibrary, TheCurrentClientNameIsTriedWhereGds32IsMissing) {
  BindingNames names;
  SearchPathFirst path(std::string(ORV_FAKE_LIB_DIR) + "\\fallback");
  SetClientLibraryName("gds32.dll");
  SetOptionalLibraryName("orvella-no-optional-library.dll");
  ASSERT_TRUE(TryLoadClientLibrary());
  EXPECT_NE(GetModuleHandleA("fbclient.dll"), nullptr);
  EXPECT_EQ(ClientEntryPoint("isc_service_attach"),
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("fbclient.dll"), "isc_service_attach")));
  FreeClientLibrary();
  EXPECT_EQ(GetModuleHandleA("fbclient.dll"), nullptr);

  // Only the classic name falls back: a library named otherwise is that one or none.
  SetClientLibraryName("orvella-missing-client.dll");
  EXPECT_FALSE(TryLoadClientLibrary());
}

}  // namespace

}  // namespace orvella

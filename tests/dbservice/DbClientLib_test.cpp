// Loading the client library: a missing file, a library without a required
// function, an older library without the service functions, the optional
// second library, and the per-thread status vector.
#include "dbservice/DbClientLib.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#undef FreeModule
#else
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <thread>

#include "dbservice/DbServices.h"
#include "tests/dbservice/FakeClient.h"
#include "tests/support/TestFiles.h"

namespace orvella {

// A failed load is not remembered: each of the two constructions tries the library again and fails
// the same way.
TEST(ClientLibrary, AMissingLibraryFailsEveryConstructionUntilItCanBeLoaded) {
  BindingNames names;
  SetClientLibraryName("liborvella-missing-client.so.2");
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      TDbBackupService service;
      FAIL() << "constructed without a client library";
    } catch (const EDbClientError& e) {
      // Code 1 is the client-table entry for a missing library. Client errors carry engine code 0.
      EXPECT_EQ(e.SqlErrorCode(), 1);
      EXPECT_EQ(e.EngineErrorCode(), 0);
      EXPECT_EQ(e.Message(),
                "Database client library liborvella-missing-client.so.2 not found in the path. Please install the "
                "database client to use this functionality");
    }
    EXPECT_FALSE(ClientLibraryIsLoaded());
  }
  // The next construction loads again and succeeds once the library is there.
  SetClientLibraryName(fakeLibraryPath("fake_client"));
  SetOptionalLibraryName("liborvella-no-optional-library.so");
  TDbBackupService service;
  EXPECT_TRUE(ClientLibraryIsLoaded());
}

// The fake library loads but has no isc_add_user. Both attempts must raise EOSError.
TEST(ClientLibrary, ALibraryWithoutARequiredFunctionFailsWithTheSystemsText) {
  BindingNames names;
  SetClientLibraryName(fakeLibraryPath("fake_client_without_add_user"));
  SetOptionalLibraryName("liborvella-no-optional-library.so");
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      TDbBackupService service;
      FAIL() << "constructed with a library that lacks isc_add_user";
    } catch (const EOSError& e) {
#ifdef _WIN32
      // The system's code for a missing export, with its text.
      EXPECT_EQ(e.Message().rfind("System Error.  Code: 127.\r\n", 0), 0u) << e.Message();
      // Longer than the prefix means the system's own text follows the code.
      EXPECT_GT(e.Message().size(), std::string("System Error.  Code: 127.\r\n").size()) << "the system's text";
      EXPECT_EQ(e.ErrorCode(), 127);
#else
      // A symbol lookup sets no system error number: code 0 has its own text.
      EXPECT_EQ(e.Message(), "A call to an OS function failed");
      EXPECT_EQ(e.ErrorCode(), 0);
#endif
    }
    // Never left half bound: the next construction fails the same way
    // instead of calling through a missing entry point.
    EXPECT_FALSE(ClientLibraryIsLoaded());
  }
}

// The older fake binds its ordinary functions, such as isc_rollback_retaining. Only a service call
// reports that it is missing, as client error 3, and the service stays inactive.
TEST(ClientLibrary, AnOlderLibraryLoadsButItsServiceCallsRaiseClientError3) {
  FakeClient fake("fake_client_older");
  TDbBackupService service;
  EXPECT_NE(ClientEntryPoint("isc_rollback_retaining"), nullptr);
  service.SetServerName("localhost");
  service.SetLoginPrompt(false);
  try {
    service.Attach();
    FAIL() << "attached through an older library";
  } catch (const EDbClientError& e) {
    EXPECT_EQ(e.SqlErrorCode(), 3);
    EXPECT_EQ(e.Message(),
              "isc_service_attach is a version 6 client function. Please upgrade the database client to version 6 "
              "to use this functonality");
  }
  EXPECT_FALSE(service.Active());
}

// Each block has its own FakeClient. The second block points the optional name at the main fake,
// which loads but lacks the optional functions, so the whole binding must fail and stay unloaded.
TEST(ClientLibrary, TheOptionalLibraryIsBoundWhenPresentAndMustThenBeComplete) {
  {
    FakeClient fake;
    SetOptionalLibraryName(fakeLibraryPath("fake_xml"));
    ASSERT_TRUE(TryLoadClientLibrary());
    EXPECT_NE(ClientEntryPoint("isc_dsql_xml_fetch_all"), nullptr);
  }
  {
    FakeClient fake;
    // A library that loads but lacks the three functions.
    SetOptionalLibraryName(fakeLibraryPath("fake_client"));
    EXPECT_THROW(TryLoadClientLibrary(), EOSError);
    EXPECT_FALSE(ClientLibraryIsLoaded());
  }
}

// Whether the library file at `path` is still mapped into the process.
bool libraryIsMapped(const std::string& path) {
#ifdef _WIN32
  // GetModuleHandleW finds a module that is already loaded and adds no reference of its own.
  return GetModuleHandleW(std::filesystem::path(path).wstring().c_str()) != nullptr;
#else
  // RTLD_NOLOAD returns a handle only if the file is already mapped, and never loads it. The
  // dlclose below balances the reference this dlopen added.
  void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return false;
  ::dlclose(handle);
  return true;
#endif
}

// Three loads in a row must share one binding with the same entry points. A single free then
// unmaps both libraries, so repeated loads do not stack references.
TEST(ClientLibrary, LoadingTwiceKeepsOneLoadThatOneFreeReleases) {
  BindingNames names;
  // No reference of the test's own: only the binding holds the library.
  const std::string path = fakeLibraryPath("fake_client_older");
  const std::string optional = fakeLibraryPath("fake_xml");
  SetClientLibraryName(path);
  SetOptionalLibraryName(optional);
  LoadClientLibrary();
  void* first = ClientEntryPoint("isc_sqlcode");
  LoadClientLibrary();
  ASSERT_TRUE(TryLoadClientLibrary());
  EXPECT_EQ(ClientEntryPoint("isc_sqlcode"), first);
  FreeClientLibrary();
  EXPECT_FALSE(ClientLibraryIsLoaded());
  EXPECT_FALSE(libraryIsMapped(path)) << "an earlier load was leaked";
  EXPECT_FALSE(libraryIsMapped(optional)) << "an earlier load of the optional library was leaked";
}

TEST(ClientLibrary, IsReleasedWhenTheProcessEnds) {
  // The probe gets the fake library and a marker path in a fresh folder. Any nonzero exit fails
  // the test; the message explains status 3.
  testfiles::TemporaryFolder folder("orv-process-end");
  const std::string marker = (folder.path() / "unloaded").string();
#ifdef _WIN32
  std::wstring command = L"\"" + std::filesystem::path(std::string(ORV_FAKE_LIB_DIR) + "/DbProcessEndProbe.exe").wstring() +
                         L"\" \"" + std::filesystem::path(fakeLibraryPath("fake_client")).wstring() + L"\" \"" +
                         std::filesystem::path(marker).wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // command.data() is passed because CreateProcessW needs a writable command-line buffer.
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  WaitForSingleObject(process.hProcess, INFINITE);
  // Starts at 1 so that a failed GetExitCodeProcess is not read as success.
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(status, 0u) << "3: the library was still loaded when the process ended";
#else
  // Each path is single-quoted so that spaces survive the shell that std::system runs.
  const std::string command = std::string("'") + ORV_FAKE_LIB_DIR + "/DbProcessEndProbe' '" +
                              fakeLibraryPath("fake_client") + "' '" + marker + "'";
  const int status = std::system(command.c_str());
  // A probe killed by a signal has no exit status to read, so that case is ruled out first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: the library was still loaded when the process ended";
#endif
}

TEST(ClientLibrary, TheInstalledLibraryLoadsByItsBareName) {
#ifdef _WIN32
  GTEST_SKIP() << "no Windows client library of the database server is installed here";
#endif
  BindingNames names;
  SetClientLibraryName("libfbclient.so.2");
  ASSERT_TRUE(TryLoadClientLibrary());
  const TDbClientEntryPoints& client = DbClient();
  EXPECT_NE(client.isc_service_attach, nullptr);
  EXPECT_NE(client.isc_service_query, nullptr);
  EXPECT_NE(client.isc_interprete, nullptr);
  // A second load of the same bare name gets the same module, so the symbol addresses must match.
  // FreeModule then drops only this reference.
  ModuleHandle library = LoadModule("libfbclient.so.2");
  EXPECT_EQ(ClientEntryPoint("isc_service_start"), FindModuleSymbol(library, "isc_service_start"));
  FreeModule(library);
}

TEST(StatusVector, EachThreadPassesAndReadsItsOwnVector) {
  FakeClient fake;
  // Only the attach is scripted to fail, with an engine code, an SQL code and one message.
  fake.fail("attach", 335544344, -902, {"failed on the worker"});
  TDbBackupService service;
  service.SetServerName("localhost");
  service.SetLoginPrompt(false);

  // Taken on the main thread before the worker starts, for comparing addresses later.
  const TDbStatus* mainVector = ThreadStatusVector();
  std::string workerMessage;
  const void* workerVector = nullptr;
  std::thread worker([&] {
    workerVector = ThreadStatusVector();
    try {
      service.Attach();
    } catch (const EDbEngineError& e) {
      workerMessage = e.Message();
    }
  });
  worker.join();

  EXPECT_EQ(workerMessage, "failed on the worker");
  EXPECT_NE(workerVector, static_cast<const void*>(mainVector));
  // The fake records which vector the attach call received. It must be the worker's own vector.
  EXPECT_EQ(fake.vectorOf("attach"), workerVector);
  // The main thread's vector stays all zeros: the worker's failure never touched it.
  for (int i = 0; i < kDbStatusVectorLength; ++i) EXPECT_EQ(mainVector[i], 0) << "entry " << i;
}

}  // namespace orvella

// The run-time binding layer and the operating-system error text.
#include "platform/Exceptions.h"
#include "platform/Module.h"

#include <gtest/gtest.h>

namespace orvella {

namespace {

#ifdef _WIN32
// A library every system of the kind has, a function it exports, and a name no library has, so the
// tests need nothing installed.
const char kSystemLibrary[] = "kernel32.dll";
const char kExportedFunction[] = "GetTickCount";
const char kMissingLibrary[] = "does-not-exist9.dll";
#else
const char kSystemLibrary[] = "libc.so.6";
const char kExportedFunction[] = "socket";
const char kMissingLibrary[] = "libdoes-not-exist.so.9";
#endif

TEST(Module, LoadsALibraryAndFindsItsSymbols) {
  ModuleHandle library = LoadModule(kSystemLibrary);
  ASSERT_NE(library, nullptr) << LastModuleError();
  EXPECT_NE(FindModuleSymbol(library, kExportedFunction), nullptr);
  // A successful lookup clears the last error, text and code both.
  EXPECT_EQ(LastModuleError(), "");
  EXPECT_EQ(LastModuleErrorCode(), 0);

  // A failed lookup's text names the symbol it looked for.
  EXPECT_EQ(FindModuleSymbol(library, "no_such_function_here"), nullptr);
  EXPECT_NE(LastModuleError().find("no_such_function_here"), std::string::npos);
#ifdef _WIN32
  EXPECT_EQ(LastModuleErrorCode(), 127);  // ERROR_PROC_NOT_FOUND
#endif
  FreeModule(library);
}

TEST(Module, AMissingLibraryIsReportedWithTheSystemsText) {
  EXPECT_EQ(LoadModule(kMissingLibrary), nullptr);
  EXPECT_NE(LastModuleError().find(kMissingLibrary), std::string::npos);
#ifdef _WIN32
  EXPECT_EQ(LastModuleErrorCode(), 126);  // ERROR_MOD_NOT_FOUND
#endif
  FreeModule(nullptr);  // harmless
}

TEST(OSError, MessageCarriesCodeAndSystemText) {
  EOSError withText = MakeOSError(2, "No such file or directory");
  EXPECT_STREQ(withText.what(), "System Error.  Code: 2.\r\nNo such file or directory");
  EXPECT_EQ(withText.ErrorCode(), 2);
  // Code 0 gives a fixed generic text without the code line.
  EXPECT_STREQ(MakeOSError(0).what(), "A call to an OS function failed");
}

}  // namespace

}  // namespace orvella

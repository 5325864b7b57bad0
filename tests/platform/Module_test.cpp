// The run-time binding layer and the operating-system error text.
#include "platform/Exceptions.h"
#include "platform/Module.h"

#include <gtest/gtest.h>

TEST(Module, LoadsALibraryAndFindsItsSymbols) {
  ModuleHandle libc = LoadModule("libc.so.6");
  ASSERT_NE(libc, nullptr) << LastModuleError();
  EXPECT_NE(FindModuleSymbol(libc, "socket"), nullptr);
  EXPECT_EQ(LastModuleError(), "");

  EXPECT_EQ(FindModuleSymbol(libc, "no_such_function_here"), nullptr);
  EXPECT_NE(LastModuleError().find("no_such_function_here"), std::string::npos);
  FreeModule(libc);
}

TEST(Module, AMissingLibraryIsReportedWithTheSystemsText) {
  EXPECT_EQ(LoadModule("libdoes-not-exist.so.9"), nullptr);
  EXPECT_NE(LastModuleError().find("libdoes-not-exist.so.9"), std::string::npos);
  FreeModule(nullptr);  // harmless
}

TEST(OSError, MessageCarriesCodeAndSystemText) {
  EOSError withText = MakeOSError(2, "No such file or directory");
  EXPECT_STREQ(withText.what(), "System Error.  Code: 2.\r\nNo such file or directory");
  EXPECT_EQ(withText.ErrorCode(), 2);
  EXPECT_STREQ(MakeOSError(0).what(), "A call to an OS function failed");
}

// A program that loads the client library (a fake one, path as its argument)
// and ends normally. Its exit status says whether the library had been
// released by the time the process ended: 0 when it was, 3 when not.
//
// The check runs in a handler registered before the binding exists, so it
// runs after the binding's end-of-process release and before the system
// unloads what is left; the fake marks its unloading in FAKE_UNLOAD_MARKER.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dbservice/DbClientLib.h"

namespace orvella {

namespace {

std::string marker;

void checkReleased() { std::_Exit(std::filesystem::exists(marker) ? 0 : 3); }

}  // namespace

}  // namespace orvella

using namespace orvella;

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  marker = argv[2];
#ifdef _WIN32
  // In the C runtime's copy, which the library shares.
  _putenv_s("FAKE_UNLOAD_MARKER", marker.c_str());
#else
  ::setenv("FAKE_UNLOAD_MARKER", marker.c_str(), 1);
#endif
  std::atexit(checkReleased);
  SetClientLibraryName(argv[1]);
  SetOptionalLibraryName("liborvella-no-optional-library.so");
  RequireClientLibrary();
  return ClientLibraryIsLoaded() ? 0 : 4;
}
